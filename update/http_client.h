#pragma once

// A small synchronous HTTP client over libcurl for the update check: one GET
// or POST with a form body, the reply copied into the caller's buffer.
//
// Certificates are always verified, against the system's store and, when
// set, one extra authority file (see UpdateServerConfig::caFile). Proxies
// come from the environment (http_proxy, https_proxy, all_proxy, no_proxy),
// as every libcurl program reads them. A request waits at most the time-outs
// below, and a raised stop token ends it at once.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

namespace halvorn::update {

// Written to the start of the reply buffer when no request could be sent
// (no server, refused connection, a certificate not trusted, a time-out).
inline constexpr std::string_view kNoLinkServer = "NO_LINK_SERVER";

// HttpLastError values. The ones the caller may act on keep the numbers the
// update protocol's other clients use.
namespace http_error {
inline constexpr uint32_t kNone = 0;
inline constexpr uint32_t kEmptyUrl = 3;
inline constexpr uint32_t kBadMethod = 87;
inline constexpr uint32_t kTimeout = 12002;
inline constexpr uint32_t kBadUrl = 12005;
inline constexpr uint32_t kUnknownScheme = 12006;
inline constexpr uint32_t kNameNotResolved = 12007;
inline constexpr uint32_t kCancelled = 12017;
inline constexpr uint32_t kCannotConnect = 12029;
inline constexpr uint32_t kConnectionError = 12030;
inline constexpr uint32_t kBadStatus = 12152;  // a reply whose status is not 2xx
inline constexpr uint32_t kSecureFailure = 12175;
inline constexpr uint32_t kReplyTooLarge = 12183;
inline constexpr uint32_t kOther = 12004;
}  // namespace http_error

struct HttpSettings {
    std::string userAgent = "WinHTTP Client/1.0";
    long connectTimeoutMs = 60000;
    long sendTimeoutMs = 30000;     // longest stall while sending
    long receiveTimeoutMs = 30000;  // longest stall while receiving
    // An authority trusted besides the system's; empty for none. A file that
    // does not exist is left out (traced), so a stale setting does not refuse
    // every server.
    std::filesystem::path extraCaFile;
};

class HttpClient {
public:
    explicit HttpClient(HttpSettings settings = {});

    // Puts the settings back to `settings` and clears the last error.
    void HttpClientInit(HttpSettings settings = {});

    // Sends `method` ("GET" or "POST", any case) to `url` with `body` as a
    // form-encoded body, and copies the reply body into `reply`, which the
    // caller has zero-filled.
    //
    // Returns the number of bytes copied; 0 when nothing was received (the
    // buffer then starts with kNoLinkServer when no request could be sent,
    // and is left zero-filled when the server answered with a status other
    // than 2xx or a body larger than `reply`: such a reply is refused whole,
    // never cut or written past the buffer); -1 when the request could not
    // even be prepared (empty URL, unknown method). HttpLastError tells why.
    long HttpRequest(std::string_view method, std::string_view url, std::span<const std::byte> body,
                     std::span<char> reply, std::stop_token stop = {});

    // The reason the last request failed (http_error), 0 after a success.
    uint32_t HttpLastError() const { return lastError_; }
    // The HTTP status of the last reply; 0 when none arrived.
    long LastStatus() const { return lastStatus_; }

private:
    HttpSettings settings_;
    uint32_t lastError_ = http_error::kNone;
    long lastStatus_ = 0;
};

}  // namespace halvorn::update
