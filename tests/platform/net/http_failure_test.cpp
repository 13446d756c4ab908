// Requests that fail: each failure reaches the caller as a network error code on both the
// synchronous and the asynchronous path, never as a crash or a made-up success.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "fetch.h"
#include "local_servers.h"
#include "platform/core/run_loop.h"
#include "platform/net/curl_transfer.h"
#include "platform/net/reachability.h"

namespace {

using nettest::Mode;
using platform::HttpRequest;
using platform::HttpResponse;
namespace net_error = platform::net_error;

// The ten seconds only keep a stuck request from hanging the run; the timeout test passes its own
// short value.
HttpRequest get(const std::string& url, double timeout = 10) {
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = timeout;
    return request;
}

class HttpFailures : public testing::TestWithParam<Mode> {
protected:
    static void SetUpTestSuite() { platform::RunLoop::main().adoptCurrentThread(); }
    // Takes the mode from the test parameter, so each body below runs once per path. The request
    // comes by value, which lets callers pass a const one.
    HttpResponse fetch(HttpRequest request) { return nettest::fetch(GetParam(), client, std::move(request)); }
    platform::HttpClient client;
};

TEST_P(HttpFailures, RefusedPortCannotConnect) {
    HttpResponse response = fetch(get("http://127.0.0.1:" + std::to_string(nettest::closedPort()) + "/"));
    EXPECT_EQ(response.error, net_error::cannotConnectToHost);
    // No HTTP answer was received, so there is no status to report and it stays 0.
    EXPECT_EQ(response.status, 0);
    EXPECT_FALSE(response.errorText.empty());
}

TEST_P(HttpFailures, SlowServerTimesOut) {
    // The server holds its answer until the client has given up, however slowly the machine runs.
    std::mutex mutex;
    // These locals are declared before the server because its handler refers to them. Destruction
    // runs in reverse, so the server stops and joins its thread while they still exist.
    std::condition_variable changed;
    bool gaveUp = false;
    nettest::LocalHttpServer server([&](httplib::Server& s) {
        s.Get("/slow", [&](const auto&, auto& res) {
            std::unique_lock lock(mutex);
            // The predicate handles spurious wake-ups and a flag set before the wait began. The
            // limit frees the handler if the client never returns, as the server could not shut
            // down otherwise.
            changed.wait_for(lock, testsupport::kRealTimeLimit, [&] { return gaveUp; });
            res.set_content("too late", "text/plain");
        });
    });
    HttpResponse response = fetch(get(server.url("/slow"), 0.3));
    {
        // Setting the flag under the lock keeps the handler from missing it between testing the
        // predicate and going to sleep.
        std::lock_guard lock(mutex);
        gaveUp = true;
    }
    changed.notify_all();
    EXPECT_EQ(response.error, net_error::timedOut) << response.errorText;
    EXPECT_EQ(response.body, "");
}

// Broken answers written straight onto the socket.
struct BrokenAnswer {
    const char* name;
    std::string reply;
    int error;
};

TEST_P(HttpFailures, BrokenAnswersGiveErrorCodes) {
    // An answer cut short counts as a lost connection: the second row promises 100 bytes and
    // delivers 11. Replies whose opening cannot be read as HTTP give the unknown code. The size
    // "zz" is not hexadecimal, yet that row expects a lost connection.
    const BrokenAnswer answers[] = {
        {"closed without a word", "", net_error::connectionLost},
        {"closed mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly a part", net_error::connectionLost},
        {"not HTTP at all", "\x01\x02garbage garbage\r\n\r\n", net_error::unknown},
        {"bad status line", "HTTP/1.1 twohundred OK\r\n\r\n", net_error::unknown},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n",
         net_error::connectionLost},
    };
    for (const BrokenAnswer& answer : answers) {
        SCOPED_TRACE(answer.name);
        // The reply is fixed at construction, so each row gets a server of its own, gone at the
        // end of the iteration.
        nettest::ScriptedTcpServer server(answer.reply);
        HttpResponse response = fetch(get(server.url("/config")));
        EXPECT_EQ(response.error, answer.error) << response.errorText;
        EXPECT_FALSE(response.errorText.empty());
    }
}

TEST_P(HttpFailures, OfflineAnswersWithoutConnecting) {
    nettest::LocalHttpServer server([](httplib::Server& s) {
        s.Get("/hello", [](const auto&, auto& res) { res.set_content("hi", "text/plain"); });
    });
    platform::Reachability::shared().setReachable(false);
    HttpResponse offline = fetch(get(server.url("/hello")));
    // The reachability object is shared by the whole process. It is switched back before anything
    // is checked, so later requests do not start offline.
    platform::Reachability::shared().setReachable(true);
    HttpResponse online = fetch(get(server.url("/hello")));

    EXPECT_EQ(offline.error, net_error::notConnectedToInternet);
    EXPECT_EQ(online.error, 0);
    EXPECT_EQ(online.body, "hi");
    // The single entry is the online request, which shows that the offline one never reached the
    // server.
    EXPECT_EQ(server.requests().size(), 1u);
}

// Header text with line breaks would smuggle extra headers or a second request into the
// connection, and a URL from outside must not open a local file: such requests are refused
// before anything is sent.
TEST_P(HttpFailures, UnsafeRequestsAreRefusedBeforeSending) {
    nettest::LocalHttpServer server([](httplib::Server& s) {
        s.Get("/hello", [](const auto&, auto& res) { res.set_content("hi", "text/plain"); });
    });
    // The first three requests differ from a working one in a single field each, so a refusal can
    // only come from that field.
    HttpRequest badValue = get(server.url("/hello"));
    badValue.headers.add("If-None-Match", "\"v1\"\r\nX-Injected: yes");
    HttpRequest badName = get(server.url("/hello"));
    badName.headers.add("X-A: b\r\nX-C", "d");
    HttpRequest badMethod = get(server.url("/hello"));
    badMethod.method = "GET /other HTTP/1.1\r\n";

    HttpRequest fileUrl = get("file:///etc/hostname");
    HttpRequest noUrl = get("");

    for (const HttpRequest& request : {badValue, badName, badMethod, fileUrl, noUrl}) {
        HttpResponse response = fetch(request);
        EXPECT_EQ(response.error, net_error::unknown);
        EXPECT_FALSE(response.errorText.empty());
    }
    // This speaks for the three requests aimed at this server. The file address and the empty one
    // could not appear in its log, so for them the error code is the evidence.
    EXPECT_TRUE(server.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Both, HttpFailures, testing::Values(Mode::sync, Mode::async), nettest::modeName);

// Failures no local server can produce, checked at the mapping itself.
TEST(CurlErrorMapping, NamesTheFailuresCallersTellApart) {
    // Send and receive errors share one code, since to a caller both mean that an established
    // connection broke. A failed TLS handshake has no code of its own here and is expected as
    // unknown.
    const std::pair<CURLcode, int> table[] = {
        {CURLE_OK, 0},
        {CURLE_OPERATION_TIMEDOUT, net_error::timedOut},
        {CURLE_COULDNT_RESOLVE_HOST, net_error::cannotFindHost},
        {CURLE_COULDNT_CONNECT, net_error::cannotConnectToHost},
        {CURLE_RECV_ERROR, net_error::connectionLost},
        {CURLE_SEND_ERROR, net_error::connectionLost},
        {CURLE_SSL_CONNECT_ERROR, net_error::unknown},
    };
    for (const auto& [code, error] : table) EXPECT_EQ(platform::detail::netErrorForCurl(code), error) << code;
}

}  // namespace
