/*
 * Performs one blocking HTTP request with libcurl and records its outcome as the client's last
 * error and status. Each HttpRequest builds a fresh easy handle, collects the reply through
 * ReplySink into the caller's fixed buffer and polls the stop token from the progress callback.
 * Afterwards the sink's overflow flag, the curl result and the HTTP status are turned into one
 * return value and one http_error code.
 */
#include "update/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/trace/trace.h"

namespace halvorn::update {
namespace {

void GlobalInitOnce() {
    static std::once_flag once;
    // curl_global_init is not thread-safe, so std::call_once keeps concurrent first requests from
    // running it twice.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Setting bit 0x20 lowercases ASCII letters, which is all that matching "GET" and
               // "POST" needs.
               return (x | 0x20) == (y | 0x20);
           });
}

// Where the reply goes while it arrives: the caller's buffer, never past it.
struct ReplySink {
    std::span<char> buffer;
    std::size_t used = 0;
    bool tooLarge = false;
    std::stop_token stop;
};

size_t WriteReply(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<ReplySink*>(user);
    const std::size_t bytes = size * count;
    // used never exceeds buffer.size(), so the subtraction cannot wrap; with 4096 bytes, 4000 used
    // and a 200-byte chunk, 200 > 96 and the transfer stops with CURLE_WRITE_ERROR instead of
    // keeping a cut reply.
    if (bytes > sink->buffer.size() - sink->used) {
        sink->tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    std::memcpy(sink->buffer.data() + sink->used, data, bytes);
    sink->used += bytes;
    return bytes;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which ErrorOf reports
    // as kCancelled; it is only called because CURLOPT_NOPROGRESS is turned off below.
    return static_cast<ReplySink*>(user)->stop.stop_requested() ? 1 : 0;
}

uint32_t ErrorOf(CURLcode code) {
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
            return http_error::kUnknownScheme;
        case CURLE_URL_MALFORMAT:
            return http_error::kBadUrl;
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return http_error::kNameNotResolved;
        case CURLE_COULDNT_CONNECT:
            return http_error::kCannotConnect;
        case CURLE_OPERATION_TIMEDOUT:
            return http_error::kTimeout;
        case CURLE_ABORTED_BY_CALLBACK:
            return http_error::kCancelled;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return http_error::kSecureFailure;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
            return http_error::kConnectionError;
        default:
            return http_error::kOther;
    }
}

// Failures after which the server may have seen the request: the others mean
// that nothing reached it.
bool RequestWasSent(CURLcode code) {
    // CURLE_WRITE_ERROR counts as sent because WriteReply only refuses bytes once the reply has
    // started to arrive.
    return code == CURLE_OK || code == CURLE_WRITE_ERROR || code == CURLE_RECV_ERROR ||
           code == CURLE_GOT_NOTHING || code == CURLE_HTTP_RETURNED_ERROR ||
           code == CURLE_PARTIAL_FILE;
}

}  // namespace

HttpClient::HttpClient(HttpSettings settings) : settings_(std::move(settings)) {}

void HttpClient::HttpClientInit(HttpSettings settings) {
    settings_ = std::move(settings);
    lastError_ = http_error::kNone;
    lastStatus_ = 0;
}

long HttpClient::HttpRequest(std::string_view method, std::string_view url,
                             std::span<const std::byte> body, std::span<char> reply,
                             std::stop_token stop) {
    // Reset before any early return, so that a failure of this call never reports the previous
    // call's error or status.
    lastError_ = http_error::kNone;
    lastStatus_ = 0;
    if (url.empty()) {
        lastError_ = http_error::kEmptyUrl;
        return -1;
    }
    const bool post = EqualsNoCase(method, "POST");
    if (!post && !EqualsNoCase(method, "GET")) {
        lastError_ = http_error::kBadMethod;
        return -1;
    }
    GlobalInitOnce();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        lastError_ = http_error::kOther;
        return -1;
    }
    const std::string urlText(url);
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, urlText.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its time-outs, which matters when requests run on
    // worker threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, settings_.userAgent.c_str());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, settings_.connectTimeoutMs);
    // libcurl has no separate send and receive limits: a transfer that moves
    // nothing for the longer of them ends.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // In seconds and at least one: with both limits at 30000 ms the stall limit is 30 s, and a 500
    // ms setting still gives 1 s instead of 0, which would turn the check off.
    curl_easy_setopt(
        c, CURLOPT_LOW_SPEED_TIME,
        std::max(1L, std::max(settings_.sendTimeoutMs, settings_.receiveTimeoutMs) / 1000));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate's name to match the host; the same two checks apply to an HTTPS
    // proxy.
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    std::string caFile = settings_.extraCaFile.string();
    std::error_code ignored;
    if (!caFile.empty() && !std::filesystem::is_regular_file(caFile, ignored)) {
        Trace("update: no authority file " + caFile + "; only the system's are trusted");
        caFile.clear();
    }
    if (!caFile.empty()) {
        // The extra authority is trusted besides the system's own store: the
        // bundle file gives way to it, the hashed folder of the store stays.
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.c_str());
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        // Falls back to /etc/ssl/certs when this libcurl build reports no default certificate
        // folder.
        const char* systemFolder =
            info != nullptr && info->capath != nullptr ? info->capath : "/etc/ssl/certs";
        curl_easy_setopt(c, CURLOPT_CAPATH, systemFolder);
    }
    if (post) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
    } else if (!body.empty()) {
        // Setting the body alone would turn the request into a POST; the custom verb keeps "GET"
        // on the wire while the body is still sent.
        curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "GET");
    }
    if (post || !body.empty()) {
        // The size is set before the data so libcurl does not take the body's length with strlen;
        // the body is not copied, and the caller's span stays valid until curl_easy_perform
        // returns.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    }

    // Content-Length comes from the body's size; "Expect:" keeps libcurl from
    // waiting for a 100 Continue the server may never send.
    curl_slist* headers = nullptr;
    for (const char* line : {"Content-Type: application/x-www-form-urlencoded",
                             "Accept:application/prs.Cavrel.v1+json", "Expect:"}) {
        curl_slist* next = curl_slist_append(headers, line);
        if (next == nullptr) break;
        headers = next;
    }
    std::unique_ptr<curl_slist, HeaderListDeleter> headerList(headers);
    if (!post && body.empty()) {
        headerList.reset(curl_slist_append(headerList.release(), "Content-Length: 0"));
    }
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headerList.get());

    ReplySink sink{reply, 0, false, stop};
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &WriteReply);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &sink);

    const CURLcode code = curl_easy_perform(c);
    long status = 0;
    // Read even after a failure; it stays 0 when no status line arrived.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    lastStatus_ = status;

    // Only the bytes WriteReply stored are zeroed, which gives the caller back the zero-filled
    // buffer it passed.
    const auto clearReply = [&] { std::fill(reply.begin(), reply.begin() + sink.used, '\0'); };
    // Checked before the curl code, because an oversize reply also ends as CURLE_WRITE_ERROR,
    // which ErrorOf would report as kOther.
    if (sink.tooLarge) {
        clearReply();
        lastError_ = http_error::kReplyTooLarge;
        Trace("update: reply larger than " + std::to_string(reply.size()) + " bytes refused");
        return 0;
    }
    if (code != CURLE_OK) {
        clearReply();
        lastError_ = ErrorOf(code);
        Trace(std::string("update: request failed: ") + curl_easy_strerror(code));
        // The marker is written only when nothing could have reached the server and no status came
        // back, and it is cut to the buffer's length when the buffer is shorter.
        if (!RequestWasSent(code) && status == 0) {
            const std::size_t n = std::min(reply.size(), kNoLinkServer.size());
            std::copy_n(kNoLinkServer.begin(), n, reply.begin());
        }
        return 0;
    }
    // CURLOPT_FAILONERROR is not set, so error statuses arrive as CURLE_OK and are refused here.
    if (status < 200 || status > 299) {
        clearReply();
        lastError_ = http_error::kBadStatus;
        Trace("update: server answered with status " + std::to_string(status));
        return 0;
    }
    return static_cast<long>(sink.used);
}

}  // namespace halvorn::update
