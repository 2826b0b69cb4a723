// The HTTP client against a local HTTPS server under a test authority.

#include "update/http_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "tests/http/http_support.h"

namespace halvorn::update {
namespace {

using testing::LocalUpdateServer;

class HttpClientTest : public ::testing::Test {
protected:
    // Each test starts with loopback exempt from proxies, so an environment proxy cannot catch
    // requests meant for the local server.
    void SetUp() override { testing::BypassProxiesForLoopback(); }

    // Points the client at the test authority's ca.pem, which it needs to accept the local
    // server's certificate.
    static HttpSettings Trusting() {
        HttpSettings settings;
        settings.extraCaFile = testing::TestCertificates() / "ca.pem";
        return settings;
    }

    static std::span<const std::byte> Bytes(const std::string& text) {
        return std::as_bytes(std::span(text));
    }

    // A failure length gives an empty string. For example, -1 yields "" and 5 yields the first
    // five bytes of the reply.
    static std::string Text(const std::vector<char>& reply, long length) {
        return std::string(reply.data(), static_cast<std::size_t>(std::max(0L, length)));
    }
};

TEST_F(HttpClientTest, PostSendsTheBodyWithItsLengthAndTheFixedHeaders) {
    LocalUpdateServer server;
    HALVORN_REQUIRE_UPDATE_SERVER(server);
    HttpClient client(Trusting());
    // 22 bytes with a trailing NUL. The explicit length keeps the NUL, so it must be sent and
    // counted in Content-Length.
    const std::string body("app_key=K&version=105\0", 22);
    std::vector<char> reply(4096, '\0');
    const long got = client.HttpRequest("POST", server.UpdatesUrl(), Bytes(body), reply);
    // A positive result is the number of reply bytes written.
    EXPECT_GT(got, 0);
    EXPECT_EQ(client.HttpLastError(), http_error::kNone);
    EXPECT_EQ(client.LastStatus(), 200);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/api/updates");
    EXPECT_EQ(requests[0].body, body);
    EXPECT_EQ(requests[0].Header("Content-Length"), "22");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].Header("Accept"), "application/prs.Cavrel.v1+json");
    EXPECT_EQ(requests[0].Header("User-Agent"), "WinHTTP Client/1.0");
}

TEST_F(HttpClientTest, MethodIsReadIgnoringCaseAndOnlyGetAndPostAreSent) {
    LocalUpdateServer server;
    HALVORN_REQUIRE_UPDATE_SERVER(server);
    HttpClient client(Trusting());
    std::vector<char> reply(4096, '\0');
    // The method is read ignoring case, so "get" goes out as GET.
    EXPECT_GT(client.HttpRequest("get", server.UpdatesUrl(), {}, reply), 0);
    // An unsupported method or an empty URL fails with -1 before any connection, so the server
    // records only the GET.
    EXPECT_EQ(client.HttpRequest("PUT", server.UpdatesUrl(), {}, reply), -1);
    EXPECT_EQ(client.HttpLastError(), http_error::kBadMethod);
    EXPECT_EQ(client.HttpRequest("POST", "", {}, reply), -1);
    EXPECT_EQ(client.HttpLastError(), http_error::kEmptyUrl);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // A GET without a body still sends Content-Length 0.
    EXPECT_EQ(requests[0].Header("Content-Length"), "0");
}

// Certificates are verified: neither a certificate nobody signed nor one of
// an authority that is not trusted gets a request through.
TEST_F(HttpClientTest, UntrustedCertificatesAreRefusedAsNoServer) {
    LocalUpdateServer selfSigned("selfsigned");
    LocalUpdateServer testAuthority("server");
    HALVORN_REQUIRE_UPDATE_SERVER(selfSigned);
    ASSERT_TRUE(testAuthority.Running());
    struct Case {
        const LocalUpdateServer* server;
        HttpSettings settings;
    };
    HttpSettings missingFile;
    missingFile.extraCaFile = testing::TestCertificates() / "no-such-ca.pem";
    // Three cases: a self-signed server even with the test authority trusted, a server of the test
    // authority with no extra CA, and a CA file that does not exist. Each returns 0 with
    // kSecureFailure, and no request reaches the server.
    for (const Case& c : {Case{&selfSigned, Trusting()}, Case{&testAuthority, HttpSettings{}},
                          Case{&testAuthority, missingFile}}) {
        HttpClient client(c.settings);
        std::vector<char> reply(4096, '\0');
        EXPECT_EQ(client.HttpRequest("POST", c.server->UpdatesUrl(), Bytes("a=1"), reply), 0);
        EXPECT_EQ(client.HttpLastError(), http_error::kSecureFailure);
        // When no server is reached, the reply buffer gets the kNoLinkServer text, read here as a
        // C string.
        EXPECT_EQ(std::string(reply.data()), kNoLinkServer);
        EXPECT_TRUE(c.server->Requests().empty());
    }
}

TEST_F(HttpClientTest, ServerDownLeavesNoLinkServer) {
    const int port = testing::ClosedPort();
    // A port of 0 means the helper could not set up the local server, so the test is skipped.
    if (port == 0) GTEST_SKIP() << "python3 or openssl missing: no local HTTPS server";
    HttpClient client(Trusting());
    std::vector<char> reply(4096, '\0');
    const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/api/updates";
    EXPECT_EQ(client.HttpRequest("POST", url, Bytes("a=1"), reply), 0);
    EXPECT_EQ(client.HttpLastError(), http_error::kCannotConnect);
    EXPECT_EQ(std::string(reply.data()), kNoLinkServer);
}

// Proxies come from the environment: with a proxy that is down, the request
// goes nowhere, and no_proxy sends it straight to the server again.
TEST_F(HttpClientTest, ProxyOfTheEnvironmentIsUsed) {
    LocalUpdateServer server;
    HALVORN_REQUIRE_UPDATE_SERVER(server);
    const std::string proxy = "http://127.0.0.1:" + std::to_string(testing::ClosedPort());
    // The proxy points at a closed port, and both no_proxy spellings are removed, so the first
    // request must go through the dead proxy.
    setenv("https_proxy", proxy.c_str(), 1);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    HttpClient client(Trusting());
    std::vector<char> reply(4096, '\0');
    const long throughProxy = client.HttpRequest("POST", server.UpdatesUrl(), Bytes("a=1"), reply);
    const uint32_t proxyError = client.HttpLastError();
    // Exempts loopback again, so the second request bypasses the still-set https_proxy and reaches
    // the server.
    testing::BypassProxiesForLoopback();
    std::fill(reply.begin(), reply.end(), '\0');
    const long direct = client.HttpRequest("POST", server.UpdatesUrl(), Bytes("a=1"), reply);
    // Cleared before the expectations, so the proxy variable does not carry over to later tests.
    unsetenv("https_proxy");

    EXPECT_EQ(throughProxy, 0);
    EXPECT_EQ(proxyError, http_error::kCannotConnect);
    EXPECT_GT(direct, 0);
    // Only the direct request reached the server.
    EXPECT_EQ(server.Requests().size(), 1u);
}

// A status other than 2xx is a failure: its body is not handed on as a reply.
TEST_F(HttpClientTest, ErrorStatusIsAFailureAndItsBodyIsDropped) {
    LocalUpdateServer server;
    HALVORN_REQUIRE_UPDATE_SERVER(server);
    HttpClient client(Trusting());
    std::vector<char> reply(4096, '\0');
    EXPECT_EQ(client.HttpRequest("POST", server.UpdatesUrl("/status500"), Bytes("a=1"), reply), 0);
    EXPECT_EQ(client.HttpLastError(), http_error::kBadStatus);
    EXPECT_EQ(client.LastStatus(), 500);
    // The whole buffer stays zero, so no part of the 500 body is copied into it.
    EXPECT_TRUE(std::all_of(reply.begin(), reply.end(), [](char c) { return c == '\0'; }));
}

// The buffer holds exactly 102400 bytes; one more is refused whole, and
// nothing is written past the buffer.
TEST_F(HttpClientTest, ReplyLargerThanTheBufferIsRefusedAndTheBufferKept) {
    LocalUpdateServer server;
    HALVORN_REQUIRE_UPDATE_SERVER(server);
    // 102400 usable bytes followed by 4096 guard bytes set to G. The client is given a span over
    // the usable part only, so any changed G means a write past the span.
    constexpr std::size_t kBuffer = 102400;
    constexpr std::size_t kGuard = 4096;
    struct Case {
        const char* prefix;
        long expected;
        uint32_t error;
    };
    // /exact serves exactly the buffer size and succeeds with 102400. /huge serves more and fails
    // with 0 and kReplyTooLarge.
    for (const Case& c : {Case{"/exact", static_cast<long>(kBuffer), http_error::kNone},
                          Case{"/huge", 0, http_error::kReplyTooLarge}}) {
        SCOPED_TRACE(c.prefix);
        std::vector<char> memory(kBuffer + kGuard, 'G');
        std::fill_n(memory.begin(), kBuffer, '\0');
        HttpClient client(Trusting());
        const long got = client.HttpRequest("POST", server.UpdatesUrl(c.prefix), Bytes("a=1"),
                                            std::span(memory.data(), kBuffer));
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(client.HttpLastError(), c.error);
        EXPECT_TRUE(
            std::all_of(memory.begin() + kBuffer, memory.end(), [](char ch) { return ch == 'G'; }));
        // On refusal the buffer must stay fully zero; no part of the oversized reply is kept.
        if (c.expected == 0) {
            EXPECT_TRUE(std::all_of(memory.begin(), memory.begin() + kBuffer,
                                    [](char ch) { return ch == '\0'; }));
        }
    }
}

// A stop ends a request that the server leaves hanging, instead of waiting
// for the server's time-outs.
TEST_F(HttpClientTest, StopEndsAHangingRequest) {
    LocalUpdateServer server;
    HALVORN_REQUIRE_UPDATE_SERVER(server);
    std::stop_source stop;
    // Another thread requests the stop after 300 ms, while /slow is still holding the request
    // open.
    std::jthread stopper([&stop] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop.request_stop();
    });
    HttpClient client(Trusting());
    std::vector<char> reply(4096, '\0');
    EXPECT_EQ(client.HttpRequest("POST", server.UpdatesUrl("/slow"), Bytes("a=1"), reply,
                                 stop.get_token()),
              0);
    // A stopped request returns 0 and reports kCancelled.
    EXPECT_EQ(client.HttpLastError(), http_error::kCancelled);
}

}  // namespace
}  // namespace halvorn::update
