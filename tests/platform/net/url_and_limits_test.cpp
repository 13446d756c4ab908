// URL pieces (percent-encoding, queries, the rule that plain http is only for this machine), the
// largest answer a request accepts (a longer body, sent all at once or in pieces, fails with its
// own error on both paths instead of being read whole), and many requests started at once to one
// server waiting for a few connections.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "fetch.h"
#include "local_servers.h"
#include "platform/core/run_loop.h"
#include "platform/net/transfer_worker.h"
#include "platform/net/url.h"

namespace {

using nettest::Mode;

TEST(Url, QueriesAreEncodedAndReadBack) {
    EXPECT_EQ(platform::percentEncode("vantoro://authorize a~b"), "vantoro%3A%2F%2Fauthorize%20a~b");
    const auto items = platform::parseQuery("code=a%2Bb&state=x+y&to%5B0%5D=7&&flag");
    ASSERT_TRUE(items);
    EXPECT_EQ(*items, (platform::QueryItems{{"code", "a+b"}, {"state", "x y"}, {"to[0]", "7"}, {"flag", ""}}));
    EXPECT_EQ(platform::buildQuery(*items), "code=a%2Bb&state=x%20y&to%5B0%5D=7&flag=");
    EXPECT_EQ(platform::queryValue(*items, "to[0]"), "7");
    EXPECT_FALSE(platform::queryValue(*items, "missing"));
    for (const char* broken : {"a=%", "a=%4", "a=%zz"}) EXPECT_FALSE(platform::parseQuery(broken)) << broken;
    const auto parts = platform::splitUrl("vantoro://dialog/?state=s#x");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->scheme, "vantoro");
    EXPECT_EQ(parts->host, "dialog");
    EXPECT_EQ(parts->path, "/");
    EXPECT_EQ(parts->query, "state=s");
    EXPECT_FALSE(platform::splitUrl("no scheme here"));
}

TEST(Url, PlainHttpOnlyToThisMachine) {
    struct Case {
        const char* url;
        const char* secure;
    } cases[] = {
        {"http://127.0.0.1:8080/graph", "http://127.0.0.1:8080/graph"},
        {"http://localhost/x", "http://localhost/x"},
        {"http://[::1]:9/x", "http://[::1]:9/x"},
        {"http://example.org/graph", "https://example.org/graph"},
        {"http://127.0.0.1@example.org/", "https://127.0.0.1@example.org/"},
        {"https://example.org/", "https://example.org/"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::secureURL(c.url), c.secure) << c.url;
}

class AnswerLimits : public testing::TestWithParam<Mode> {
protected:
    static void SetUpTestSuite() { platform::RunLoop::main().adoptCurrentThread(); }
    nettest::LocalHttpServer server{[](httplib::Server& s) {
        s.Get("/whole", [](const auto&, auto& res) { res.set_content(std::string(5000, 'p'), "image/png"); });
        s.Get("/pieces", [](const auto&, auto& res) {
            res.set_chunked_content_provider("image/png", [](size_t, httplib::DataSink& sink) {
                for (int i = 0; i < 10; ++i) sink.write(std::string(1000, 'p').data(), 1000);
                sink.done();
                return true;
            });
        });
    }};
    platform::HttpClient client;
};

TEST_P(AnswerLimits, ALongerAnswerFailsAndOneWithinTheLimitArrives) {
    for (const char* path : {"/whole", "/pieces"}) {
        platform::HttpRequest request;
        request.url = server.url(path);
        request.maxBodyBytes = 4096;
        const platform::HttpResponse refused = nettest::fetch(GetParam(), client, request);
        EXPECT_EQ(refused.error, platform::net_error::dataLengthExceedsMaximum) << path;
        EXPECT_LE(refused.body.size(), 4096u);
        request.maxBodyBytes = 20000;
        const platform::HttpResponse taken = nettest::fetch(GetParam(), client, request);
        EXPECT_EQ(taken.error, 0) << path;
        EXPECT_GE(taken.body.size(), 5000u);
    }
}

// 24 requests started at once to one server (a friend list's pictures): every one is answered,
// and no more of them are in the server's hands at once than the client opens connections to one
// host. The server (with threads for all of them) holds each answer while more keep coming in:
// until all have come, or as many as the client may open to one host are in its hands, or none
// came for a long while (a client that opens fewer).
TEST(ConnectionLimit, ManyRequestsAtOnceWaitForAFewConnections) {
    platform::RunLoop::main().adoptCurrentThread();
    constexpr int kRequests = 24;
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0, inside = 0, peak = 0;
    nettest::LocalHttpServer server{[&](httplib::Server& s) {
        s.new_task_queue = [] { return new httplib::ThreadPool(kRequests + 8); };
        s.Get("/picture", [&](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex);
            ++arrived;
            peak = std::max(peak, ++inside);
            changed.notify_all();
            const auto full = [&] { return arrived >= kRequests || inside >= platform::detail::TransferWorker::kMaxConnectionsPerHost; };
            int seen = 0;
            do seen = arrived;
            while (!full() && changed.wait_for(lock, std::chrono::seconds(10), [&] { return arrived != seen || full(); }));
            --inside;
            res.set_content("p", "image/png");
        });
    }};
    platform::HttpClient client;
    std::vector<std::shared_ptr<platform::HttpTask>> tasks;
    int ok = 0, answered = 0;
    for (int i = 0; i < kRequests; ++i) {
        platform::HttpRequest request;
        request.url = server.url("/picture");
        request.timeoutSeconds = 60;
        tasks.push_back(client.start(request, [&](platform::HttpResponse response) {
            ++answered;
            if (response.error == 0 && response.status == 200) ++ok;
        }));
    }
    ASSERT_TRUE(nettest::pumpMainLoopUntil([&] { return answered == kRequests; }));
    EXPECT_EQ(ok, kRequests);
    std::lock_guard lock(mutex);
    EXPECT_GE(peak, 2) << "the requests overlap";
    EXPECT_LE(peak, platform::detail::TransferWorker::kMaxConnectionsPerHost);
}

INSTANTIATE_TEST_SUITE_P(Both, AnswerLimits, testing::Values(Mode::sync, Mode::async), nettest::modeName);

}  // namespace
