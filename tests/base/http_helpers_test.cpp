// The HTTP helpers against a real cpp-httplib server on 127.0.0.1: what AsyncronousConnection's
// delegate hears for 200 with an entity tag, 304, 302 with Location, 404, 503, a time-out and a
// refused port, how many sends each took, a second request while one runs, the JSON body of the
// POST, and a cancel timer that outlives its send; HTTPRequest's answers and retries.
#include <gtest/gtest.h>

#include <atomic>

#include "base/AsyncronousConnection.h"
#include "base/HTTPRequest.h"
#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/data/json.h"
#include "local_servers.h"
#include "support/wait_until.h"

namespace {

struct Heard : AsyncronousConnectionDelegate {
    std::vector<std::string> events;
    void dataReceived(const std::optional<std::string>& data) override { events.push_back("data " + data.value_or("nil")); }
    void eTagReceived(const std::string& tag) override { events.push_back("etag " + tag); }
    void responseLocationReceived(const std::string& location) override { events.push_back("location " + location); }
    void noInformationReturned() override { events.push_back("none"); }
};

class HttpHelpers : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::RunLoop::main().adoptCurrentThread(); }
    void SetUp() override {
        connection().requestTimeout = 60;
        connection().cancelDelay = 60;
    }
    // Nothing the server holds outlives the test, whatever became of it.
    void TearDown() override {
        release = true;
        slowAnswers = true;
    }
    static AsyncronousConnection& connection() { return AsyncronousConnection::sharedAsyncronousConnection(); }
    static bool idle() { return !connection().isUploading(); }
    int sendsTo(const std::string& path) const {
        int n = 0;
        for (const auto& r : server.requests()) n += r.path == path;
        return n;
    }

    std::atomic<bool> release{false};
    // /slow answers only once the test lets it: after the client has given up on it, however
    // slowly a busy machine runs the client.
    std::atomic<bool> slowAnswers{false};
    nettest::LocalHttpServer server{[this](httplib::Server& s) {
        s.Get("/config", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("ETag", "\"v7\"");
            if (req.get_header_value("If-None-Match") == "\"v7\"") {
                res.status = 304;
                return;
            }
            res.set_content("{\"rooms\":3,\"fish\":12}", "application/json");
        });
        s.Get("/ten", [](const auto&, auto& res) { res.set_content("0123456789", "text/plain"); });
        s.Get("/eleven", [](const auto&, auto& res) { res.set_content("0123456789A", "text/plain"); });
        s.Get("/two", [](const auto&, auto& res) { res.set_content("ab", "text/plain"); });
        s.Get("/three", [](const auto&, auto& res) { res.set_content("abc", "text/plain"); });
        s.Post("/short", [](const auto&, auto& res) {
            res.status = 302;
            res.set_header("Location", "http://127.0.0.1/s/Ab3");
        });
        s.Get("/missing", [](const auto&, auto& res) {
            res.status = 404;
            res.set_content("no such thing", "text/plain");
        });
        s.Get("/busy", [](const auto&, auto& res) {
            res.status = 503;
            res.set_content("later", "text/plain");
        });
        s.Get("/slow", [this](const auto&, auto& res) {
            testsupport::waitUntil([this] { return slowAnswers.load(); });
            res.set_content("finally here", "text/plain");
        });
        s.Get("/held", [this](const auto&, auto& res) {
            testsupport::waitUntil([this] { return release.load(); });
            res.set_content("held and answered", "text/plain");
        });
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + " " + req.body, "text/plain");
        });
    }};
};

TEST_F(HttpHelpers, AnswersReachTheDelegateAsTheirKindSays) {
    struct Case {
        const char* name;
        std::string path;
        std::optional<std::string> tag;
        std::vector<std::string> heard;
        int sends;
    };
    const Case cases[] = {
        {"200 with an entity tag", "/config", std::nullopt, {"etag \"v7\"", "data {\"rooms\":3,\"fish\":12}"}, 1},
        {"304 for the saved tag", "/config", "\"v7\"", {"etag \"v7\"", "data nil"}, 1},
        {"10 bytes are nothing", "/ten", std::nullopt, {"data nil"}, 1},
        {"11 bytes are data", "/eleven", std::nullopt, {"data 0123456789A"}, 1},
        {"404: four sends, then nothing", "/missing", std::nullopt, {"none"}, 4},
        {"503: four sends, then nothing", "/busy", std::nullopt, {"none"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = sendsTo(c.path);
        Heard heard;
        connection().httpRequest(server.url(c.path), c.tag, &heard);
        ASSERT_TRUE(nettest::pumpMainLoopUntil(idle));
        EXPECT_EQ(heard.events, c.heard);
        EXPECT_EQ(sendsTo(c.path) - before, c.sends);
    }
}

TEST_F(HttpHelpers, APostIsAJsonObjectAndALocationIsAllTheDelegateHears) {
    Heard heard;
    const std::string value = "http://127.0.0.1/x?a=\"1\"&b=\\n";
    connection().httpRequestPost(server.url("/short"), value, &heard);
    ASSERT_TRUE(nettest::pumpMainLoopUntil(idle));
    EXPECT_EQ(heard.events, std::vector<std::string>{"location http://127.0.0.1/s/Ab3"});
    const auto sent = server.requests().back();
    EXPECT_EQ(sent.headers.find("Content-Type")->second, "application/json");
    auto body = platform::parseJson(sent.body);
    ASSERT_TRUE(body) << sent.body;
    EXPECT_EQ(*body, (platform::Json{{"url", value}}));
    // The next answer without Location is heard as usual.
    Heard next;
    connection().httpRequest(server.url("/eleven"), std::nullopt, &next);
    ASSERT_TRUE(nettest::pumpMainLoopUntil(idle));
    EXPECT_EQ(next.events, std::vector<std::string>{"data 0123456789A"});
}

TEST_F(HttpHelpers, TimeOutsAndARefusedPortEndInNothingAfterFourSends) {
    connection().requestTimeout = 0.2;
    Heard slow;
    connection().httpRequest(server.url("/slow"), std::nullopt, &slow);
    ASSERT_TRUE(nettest::pumpMainLoopUntil(idle));
    EXPECT_EQ(slow.events, std::vector<std::string>{"none"});
    // The server logs a request when its (slow) answer is written, after the client gave up.
    slowAnswers = true;
    EXPECT_TRUE(nettest::pumpMainLoopUntil([&] { return sendsTo("/slow") >= 4; }));
    EXPECT_EQ(sendsTo("/slow"), 4);

    Heard refused;
    connection().httpRequest("http://127.0.0.1:" + std::to_string(nettest::closedPort()) + "/x", std::nullopt, &refused);
    ASSERT_TRUE(nettest::pumpMainLoopUntil(idle));
    EXPECT_EQ(refused.events, std::vector<std::string>{"none"});
    EXPECT_EQ(connection().requestAttempt(), 3);

    Heard notHttp;
    connection().httpRequest("file:///etc/passwd", std::nullopt, &notHttp);
    EXPECT_EQ(notHttp.events, std::vector<std::string>{"none"});
    EXPECT_TRUE(idle());
}

TEST_F(HttpHelpers, ASecondRequestWhileOneRunsIsRefusedAndTheFirstCompletes) {
    release = false;
    Heard first, second;
    connection().httpRequest(server.url("/held"), std::nullopt, &first);
    connection().httpRequest(server.url("/eleven"), std::nullopt, &second);
    EXPECT_EQ(second.events, std::vector<std::string>{"none"});
    release = true;
    ASSERT_TRUE(nettest::pumpMainLoopUntil(idle));
    EXPECT_EQ(first.events, std::vector<std::string>{"data held and answered"});
    EXPECT_EQ(sendsTo("/eleven"), 0);
}

TEST_F(HttpHelpers, ACancelTimerCancelsOnlyTheSendItWasMadeFor) {
    // The first request ends long before its cancel timer; the next one is held past the time
    // that timer was set for. Only a stale timer would cancel it and make it send again.
    connection().cancelDelay = 0.3;
    Heard quick;
    connection().httpRequest(server.url("/eleven"), std::nullopt, &quick);
    // Due just after the first send's cancel timer: once it has fired, so would that timer have.
    bool staleTimerDue = false;
    auto marker = platform::RunLoop::main().after(0.3, [&] { staleTimerDue = true; });
    ASSERT_TRUE(nettest::pumpMainLoopUntil(idle));
    connection().cancelDelay = 60;
    release = false;
    Heard held;
    connection().httpRequest(server.url("/held"), std::nullopt, &held);
    // Let go once the stale timer is due, before any check can end the test.
    const bool due = nettest::pumpMainLoopUntil([&] { return staleTimerDue; });
    release = true;
    ASSERT_TRUE(due);
    ASSERT_TRUE(nettest::pumpMainLoopUntil(idle));
    EXPECT_EQ(held.events, std::vector<std::string>{"data held and answered"});
    EXPECT_EQ(sendsTo("/held"), 1);
}

// --- HTTPRequest ---------------------------------------------------------------------------------

struct Answer {
    int calls = 0;
    std::optional<std::string> data;
    std::optional<HTTPRequestError> error;
};

Answer get(const std::string& url, double timeout = 60) {
    auto answer = std::make_shared<Answer>();
    auto request = std::make_shared<HTTPRequest>();
    request->requestTimeout = timeout;
    request->httpRequest(url, [answer](const auto& data, const auto& error) {
        ++answer->calls;
        answer->data = data;
        answer->error = error;
    });
    std::weak_ptr<HTTPRequest> alive = request;
    request.reset();  // it keeps itself alive until it has answered
    // The answer, then the request's end (its sends and timers let go of it): once it is gone,
    // nothing more can come.
    EXPECT_TRUE(nettest::pumpMainLoopUntil([&] { return answer->calls > 0 && alive.expired(); }));
    return *answer;
}

TEST_F(HttpHelpers, AOneShotGetAnswersOnceWithItsDataOrItsError) {
    const std::string retries = "Exceeded the max number of retries";
    struct Case {
        const char* name;
        std::string path;
        std::optional<std::string> data;
        std::optional<std::string> error;
        int sends;
    };
    const Case cases[] = {
        {"3 bytes are data", "/three", "abc", std::nullopt, 1},
        {"2 bytes are nothing", "/two", std::nullopt, std::nullopt, 1},
        {"404 at once, with its body", "/missing", "no such thing", retries, 1},
        {"503 on every send", "/busy", "later", retries, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = sendsTo(c.path);
        Answer a = get(server.url(c.path));
        EXPECT_EQ(a.calls, 1);
        EXPECT_EQ(a.data, c.data);
        EXPECT_EQ(a.error ? std::optional<std::string>(a.error->domain) : std::nullopt, c.error);
        if (a.error) {
            EXPECT_EQ(a.error->code, 1);
        }
        EXPECT_EQ(sendsTo(c.path) - before, c.sends);
    }
    Answer refused = get("http://127.0.0.1:" + std::to_string(nettest::closedPort()) + "/x");
    EXPECT_EQ(refused.calls, 1);
    EXPECT_EQ(refused.error->domain, retries);
    Answer timedOut = get(server.url("/slow"), 0.2);
    EXPECT_EQ(timedOut.error->domain, retries);
    slowAnswers = true;
    EXPECT_TRUE(nettest::pumpMainLoopUntil([&] { return sendsTo("/slow") >= 4; }));
    EXPECT_EQ(sendsTo("/slow"), 4);
    Answer noConnection = get("ftp://127.0.0.1/x");
    EXPECT_FALSE(noConnection.data);
    EXPECT_EQ(noConnection.error->domain, "Problem connection");
}

// A send withdrawn unanswered (its run loop closed before the answer came) lets go of the
// request and everything it holds.
TEST_F(HttpHelpers, ARequestWithdrawnUnansweredIsLetGo) {
    std::weak_ptr<HTTPRequest> alive;
    bool called = false;
    platform::RunLoop& previous = platform::RunLoop::main();
    {
        platform::RunLoop closing{platform::Clock::shared()};
        platform::RunLoop::setMain(&closing);
        closing.adoptCurrentThread();
        auto request = std::make_shared<HTTPRequest>();
        request->httpRequest(server.url("/held"), [&](const auto&, const auto&) { called = true; });
        alive = request;
        platform::RunLoop::setMain(&previous);
    }
    release = true;
    EXPECT_TRUE(nettest::pumpMainLoopUntil([&] { return alive.expired(); }));
    EXPECT_FALSE(called);
}

TEST(HTTPRequestEscape, AddsEscapesForWhatAUrlCannotCarry) {
    EXPECT_EQ(HTTPRequest::escape("http://h/p?a=1&b=x y\"ç"), "http://h/p?a=1&b=x%20y%22%C3%A7");
}

}  // namespace
