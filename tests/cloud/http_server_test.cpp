// vantoro-cloud's HTTP server as a new service uses it: a route declares its own body bound where
// it is registered; answers given later hold no thread, so a server of two threads holds fifty
// of them and still answers others; an answer its client does not read is cut at its answer
// time (here 1 s); a body or an answer that falls behind the least rate is cut long before its
// route's time (here 300 s), while one that keeps it is read whole; an answer given later that
// does not reach its client (gone before it was written, or reset while it was) is reported to
// who gave it; an answer is sent only after the call every answer waits for (where the store
// makes the handler's writes durable).
#include "http/http_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "raw_http.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;

// Each test gets a server of its own, run by `serving`. Its `/events` handler only stores a
// Responder in `waiting`, so a test decides when, from which thread and with what body each of
// those requests is answered.
class Routes : public ::testing::Test {
protected:
    void SetUp() override {
        limits.threads = 2;
        limits.graceSeconds = 2;  // the least rate: 1024 bytes a second, 2 s behind it at most
        server = std::make_unique<cloud::HttpServer>(limits);
        // Both bounds lie far from what the tests send: 1 << 20 is 1048576 bytes against declared
        // bodies of at most 100000, and 300 s outlasts every wait of a test. A cut seen on this
        // route therefore comes from the least rate, not from size or read time.
        server->post("/upload", {.bodyBytes = 1 << 20, .readSeconds = 300}, cloud::plainRefusal,
                     [](const cloud::Request& request, cloud::Response& answer) {
                         answer.setContent("got " + std::to_string(request.body.size()) + " bytes", "text/plain");
                     });
        // Same body as `/large`, but with 300 s to answer instead of 1, so a cut within the 60 s a
        // test waits cannot be the answer time running out.
        server->get(
            "/huge",
            [](const cloud::Request&, cloud::Response& answer) { answer.setContent(std::string(kLarge, 'x'), "text/plain"); },
            {.answerSeconds = 300});
        server->post("/small", {.bodyBytes = 10}, cloud::plainRefusal,
                     [](const cloud::Request& request, cloud::Response& answer) {
                         answer.setContent("got " + request.body, "text/plain");
                     });
        // The handler returns without answering. The Responder's place in `waiting` is the order
        // in which handlers took the lock, and tests that hold one request at a time rely on it as
        // an index.
        server->getLater("/events", [this](const cloud::Request&, cloud::Responder answer) {
            std::lock_guard guard(lock);
            waiting.push_back(answer);
        });
        server->get("/news", [](const cloud::Request&, cloud::Response& answer) { answer.setContent("news", "text/plain"); });
        server->get(
            "/large",
            [](const cloud::Request&, cloud::Response& answer) { answer.setContent(std::string(kLarge, 'x'), "text/plain"); },
            {.answerSeconds = 1});
        // Port 0 lets the system pick a free one. Binding here, before the thread starts, means
        // `port` is set before any test connects.
        port = server->bindTo("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        serving = std::thread([this] { server->serve(); });
    }
    void TearDown() override {
        // The join can end only once `serve()` returns, so the shutdown comes first. Both must
        // happen before the members go, as destroying a thread that is still joinable ends the
        // process.
        server->shutdown();
        serving.join();
    }

    // Takes the lock because handlers append from the server's threads. Don't call it with `lock`
    // already held: the mutex is not recursive.
    size_t held() {
        std::lock_guard guard(lock);
        return waiting.size();
    }

    // 67108864 bytes, meant to be far more than socket buffers take in, so that writing it stalls
    // when the client does not read.
    static constexpr size_t kLarge = 64 << 20;
    cloud::ServerLimits limits;
    std::unique_ptr<cloud::HttpServer> server;
    std::thread serving;
    int port = 0;
    std::mutex lock;
    // Guarded by `lock`. Entries are never removed, so an index stays right for the whole test.
    std::vector<cloud::Responder> waiting;
};

TEST_F(Routes, ARouteTakesTheBodiesItDeclares) {
    const auto answer = [&](const std::string& body) {
        return cloudtest::rawExchange(port, "POST /small HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                                std::to_string(body.size()) + "\r\n\r\n" + body);
    };
    EXPECT_EQ(answer("0123456789")->body, "got 0123456789");
    EXPECT_EQ(answer("0123456789a")->status, 413);
}

TEST_F(Routes, AnswersGivenLaterHoldNoThread) {
    std::vector<cloudtest::RawConnection> events;
    for (int i = 0; i < 50; ++i) {
        events.emplace_back(port);
        ASSERT_TRUE(events.back().send("GET /events HTTP/1.1\r\nHost: x\r\n\r\n"));
    }
    // The wait also ends on a surplus; the check after it then insists on exactly fifty.
    testsupport::waitUntil([&] { return held() >= events.size(); });
    ASSERT_EQ(held(), events.size());
    const auto news = cloudtest::rawExchange(port, "GET /news HTTP/1.1\r\nHost: x\r\n\r\n", 60);
    ASSERT_TRUE(news) << "no answer while fifty answers wait";
    EXPECT_EQ(news->body, "news");

    std::thread answering([this] {
        std::lock_guard guard(lock);
        for (size_t i = 0; i < waiting.size(); ++i) {
            cloud::Response response;
            response.setContent("event " + std::to_string(i), "text/plain");
            waiting[i].answer(response);
            waiting[i].answer(cloud::Response());  // a second answer goes nowhere
        }
    });
    answering.join();
    for (auto& connection : events) {
        const auto answer = connection.answer(60);
        ASSERT_TRUE(answer);
        // Only the prefix is checked: two server threads may store the requests in another order
        // than they were sent, so the number need not match the connection's.
        EXPECT_TRUE(answer->body.starts_with("event ")) << answer->body;
    }
}

TEST_F(Routes, AnAnswerItsClientDoesNotReadIsCutAtItsAnswerTime) {
    cloudtest::RawConnection reader(port);
    ASSERT_TRUE(reader.send("GET /large HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
    std::this_thread::sleep_for(3s);  // three times the answer time without reading
    const std::string received = reader.untilClosed(60);
    EXPECT_TRUE(received.starts_with("HTTP/1.1 200")) << received.substr(0, 100);
    // `received` includes the head, so a whole answer would be longer than `kLarge`. Size has to
    // tell the two apart, since `Connection: close` would end the connection after a whole answer
    // too.
    EXPECT_LT(received.size(), kLarge) << "cut before its end";
}

TEST_F(Routes, ABodyOrAnAnswerBehindTheLeastRateIsCut) {
    const std::string head = "POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n";
    {
        SCOPED_TRACE("a body a byte every 0.5 s");
        cloudtest::RawConnection trickle(port);
        ASSERT_TRUE(trickle.send(head));
        // `closedWithin(0.5)` is both the check and the pause between bytes. Two bytes a second
        // against 1024 is 2 s behind after little more than 2 s, while 120 rounds allow a full
        // minute.
        int sent = 0;
        while (sent < 120 && trickle.send("x") && !trickle.closedWithin(0.5)) ++sent;
        EXPECT_LT(sent, 120) << "still read after a minute";
    }
    {
        SCOPED_TRACE("a body that stops half-way");
        cloudtest::RawConnection stopped(port);
        // Even if the burst counts in full towards the rate, 50000 bytes are worth 48.8 s at 1024
        // a second; with the 2 s of grace that makes about 51, still under the 60 waited.
        ASSERT_TRUE(stopped.send(head + std::string(50000, 'x')));
        EXPECT_TRUE(stopped.closedWithin(60));
    }
    {
        SCOPED_TRACE("an answer its client does not read");
        cloudtest::RawConnection stalled(port, "127.0.0.1", cloudtest::RawConnection::Window::small);
        ASSERT_TRUE(stalled.send("GET /huge HTTP/1.1\r\nHost: x\r\n\r\n"));
        EXPECT_TRUE(stalled.hungUpWithin(60)) << "the answer is still written";
    }
    {
        SCOPED_TRACE("a body that keeps the least rate, past its grace");
        cloudtest::RawConnection steady(port);
        ASSERT_TRUE(steady.send("POST /upload HTTP/1.1\r\nHost: x\r\nContent-Length: 16384\r\n\r\n"));
        // Sixteen pieces of 1024 make up exactly the 16384 declared. At four times the least rate
        // they take about twice the grace, so a server that cut every body after 2 s would fail
        // here.
        for (int i = 0; i < 16; ++i) {  // 4 KB a second for 4 s
            ASSERT_TRUE(steady.send(std::string(1024, 'x')));
            std::this_thread::sleep_for(250ms);
        }
        const auto answer = steady.answer(60);
        ASSERT_TRUE(answer) << "cut";
        EXPECT_EQ(answer->body, "got 16384 bytes");
    }
}

TEST_F(Routes, AnAnswerGivenLaterThatDoesNotReachItsClientIsReported) {
    // Counts across all three blocks: 1 after the first, 2 after the second, and still 2 after the
    // third. Atomic, as the report may come from a server thread.
    std::atomic<int> undelivered{0};
    // Returns once the request is in `waiting`, so the three clients, held one after another, get
    // the indexes 0, 1 and 2.
    const auto hold = [&](cloudtest::RawConnection& client) {
        const size_t before = held();
        ASSERT_TRUE(client.send("GET /events HTTP/1.1\r\nHost: x\r\n\r\n"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return held() > before; }));
    };
    const auto answer = [&](size_t which, size_t bytes) {
        cloud::Response response;
        response.setContent(std::string(bytes, 'e'), "text/plain");
        std::lock_guard guard(lock);
        // Called with `lock` held, so the callback must not take it; it touches only the atomic.
        waiting[which].answer(response, [&] { ++undelivered; });
    };
    // Hands out a copy, so `gone()` is polled without the lock and is unaffected if the vector
    // moves its entries.
    const auto responder = [&](size_t which) {
        std::lock_guard guard(lock);
        return waiting[which];
    };
    {
        SCOPED_TRACE("a client gone before its answer");
        auto gone = std::make_optional<cloudtest::RawConnection>(port);
        hold(*gone);
        EXPECT_FALSE(responder(0).gone());
        // This is the optional's reset, which destroys the connection. The wait that follows makes
        // sure the server knows of it before the answer is given.
        gone.reset();
        ASSERT_TRUE(testsupport::waitUntil([&] { return responder(0).gone(); }));
        answer(0, 10);
        EXPECT_TRUE(testsupport::waitUntil([&] { return undelivered == 1; }));
    }
    {
        SCOPED_TRACE("a client that resets while its answer is written");
        cloudtest::RawConnection resetting(port, "127.0.0.1", cloudtest::RawConnection::Window::small);
        hold(resetting);
        answer(1, kLarge);
        // Some bytes have arrived but the client reads none on, so most of the 64 MB is still
        // unwritten when the reset comes.
        ASSERT_TRUE(resetting.bytesWithin(60)) << "the answer's writing began";
        resetting.reset();
        EXPECT_TRUE(testsupport::waitUntil([&] { return undelivered == 2; }));
    }
    {
        SCOPED_TRACE("a client that takes its answer");
        cloudtest::RawConnection there(port);
        hold(there);
        EXPECT_FALSE(responder(2).gone());
        answer(2, 10);
        const auto got = there.answer(60);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->body, "eeeeeeeeee");
        // Its next request answered: the write of the first is long over.
        ASSERT_TRUE(there.send("GET /news HTTP/1.1\r\nHost: x\r\n\r\n"));
        ASSERT_TRUE(there.answer(60));
        EXPECT_EQ(undelivered, 2) << "a delivered answer is not reported";
    }
}

TEST(BeforeEachAnswer, AnAnswerIsSentOnlyAfterTheCallEveryAnswerWaitsFor) {
    cloud::HttpServer server;
    std::promise<void> entered, released;
    std::shared_future<void> release = released.get_future().share();
    // Both the test and the guard at its end call `letGo`, and a second `set_value` on the promise
    // would throw.
    std::once_flag once;
    const auto letGo = [&] { std::call_once(once, [&] { released.set_value(); }); };
    std::atomic<int> calls{0};
    server.post("/write", {}, cloud::plainRefusal,
                [](const cloud::Request&, cloud::Response& answer) { answer.setContent("written", "text/plain"); });
    server.beforeEachAnswer([&] {
        // Only the first call signals and blocks; later ones pass straight through, since
        // `entered` can be set just once.
        if (calls++ == 0) {
            entered.set_value();
            release.wait();
        }
    });
    const int port = server.bindTo("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    std::thread serving([&] { server.serve(); });
    // A guard for every way out, failed assertions included; the server's address merely serves as
    // a non-null pointer so that the deleter runs. The blocked call is released first, as a thread
    // stuck in it could keep the server from ending and the join from returning.
    const std::unique_ptr<void, std::function<void(void*)>> ending(&server, [&](void*) {
        letGo();
        server.shutdown();
        serving.join();
    });
    cloudtest::RawConnection connection(port);
    ASSERT_TRUE(connection.send("POST /write HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n"));
    // Without this wait, the silence checked next could simply mean that the request had not got
    // that far.
    ASSERT_EQ(entered.get_future().wait_for(120s), std::future_status::ready) << "the call was not made";
    EXPECT_FALSE(connection.answer(0.2)) << "answered before the call returned";
    letGo();
    const auto answer = connection.answer(60);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body, "written");
}

}  // namespace
