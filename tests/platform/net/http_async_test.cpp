// The asynchronous path's promises: answers come on the main run loop's thread, each request is
// answered exactly once, a cancelled request never answers, and synchronous requests work from
// background queues.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "local_servers.h"
#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/core/serial_queue.h"
#include "platform/net/http_client.h"

namespace {

using platform::HttpRequest;
using platform::HttpResponse;

HttpRequest asyncGet(const std::string& url) {
    HttpRequest request;
    request.url = url;
    request.timeoutSeconds = 10;
    return request;
}

// A server whose /hold answer waits until the test lets it go.
class HttpAsync : public testing::Test {
protected:
    // Makes the thread that runs the tests the main loop's thread, once before the first test, so
    // that pumping here turns that loop and isCurrentThread() can hold inside a completion.
    static void SetUpTestSuite() { platform::RunLoop::main().adoptCurrentThread(); }

    // A test that stops early at a failed ASSERT may leave a handler blocked in /hold; letting it
    // go here, before the members are destroyed, frees it to return.
    void TearDown() override { release(); }

    // The flag is never lowered again, so within one test a /hold request that arrives after this
    // is answered at once.
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // True once the /hold handler has been entered, which proves the request reached the server
    // and is still unanswered as long as release() has not been called. It takes the lock because
    // the handler sets the flag on another thread.
    bool holdReached() {
        std::lock_guard<std::mutex> lock(mutex_);
        return holding_;
    }
    // Runs a request to the end through the client, as a marker that earlier posts had their turn.
    void runSentinel() {
        bool done = false;
        client->start(asyncGet(server.url("/hello")), [&](HttpResponse) { done = true; });
        ASSERT_TRUE(nettest::pumpMainLoopUntil([&] { return done; }));
        // The sentinel's own answer may not be the last post in the queue, so the loop turns until
        // a pass finds nothing to run.
        while (platform::RunLoop::main().runOnce() > 0) {
        }
    }

    // Declared before the server, whose handlers use them: members are destroyed in reverse order,
    // so client goes first, then server, then these.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    bool released_ = false;

    nettest::LocalHttpServer server{[this](httplib::Server& s) {
        s.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
            // The body echoes the n parameter, so a test can tell answers apart: /hello?n=1 gives
            // "hello 1", and plain /hello gives "hello " with nothing after the space.
            res.set_content("hello " + req.get_param_value("n"), "text/plain");
        });
        s.Get("/hold", [this](const auto&, auto& res) {
            std::unique_lock<std::mutex> lock(mutex_);
            holding_ = true;
            // Waiting gives up the mutex, so holdReached() and release() can take it meanwhile.
            // The predicate also covers a release that came before the wait began.
            changed_.wait(lock, [this] { return released_; });
            res.set_content("held", "text/plain");
        });
    }};
    std::unique_ptr<platform::HttpClient> client = std::make_unique<platform::HttpClient>();
};

TEST_F(HttpAsync, AnswerRunsOnTheMainLoopEvenWhenStartedFromAQueue) {
    const std::thread::id mainThread = std::this_thread::get_id();
    std::optional<std::thread::id> answeredOn;
    bool onMainLoop = false;
    std::shared_ptr<platform::HttpTask> task;

    platform::SerialQueue queue("net.starter");
    queue.sync([&] {
        task = client->start(asyncGet(server.url("/hello?n=1")), [&](HttpResponse response) {
            answeredOn = std::this_thread::get_id();
            onMainLoop = platform::RunLoop::main().isCurrentThread();
            EXPECT_EQ(response.body, "hello 1");
        });
    });
    // Nothing answers until the main loop turns.
    ASSERT_TRUE(nettest::pumpMainLoopUntil([&] { return answeredOn.has_value(); }));
    EXPECT_EQ(*answeredOn, mainThread);
    EXPECT_TRUE(onMainLoop);
}

TEST_F(HttpAsync, ManyRequestsInFlightAreEachAnsweredOnce) {
    constexpr int kCount = 24;
    std::map<int, int> answers;
    std::map<int, std::string> bodies;
    for (int n = 0; n < kCount; ++n) {
        // n is copied because the loop has moved on by the time a completion runs; the maps are
        // shared by reference and need no lock, since completions run on the main loop's thread.
        client->start(asyncGet(server.url("/hello?n=" + std::to_string(n))), [&, n](HttpResponse response) {
            ++answers[n];
            bodies[n] = response.body;
        });
    }
    // The map's size counts distinct requests, so a second answer to one of them would not show
    // here. The sentinel then gives late duplicates a turn before the counts are checked.
    ASSERT_TRUE(nettest::pumpMainLoopUntil([&] { return answers.size() == kCount; }));
    runSentinel();
    for (int n = 0; n < kCount; ++n) {
        EXPECT_EQ(answers[n], 1) << n;
        EXPECT_EQ(bodies[n], "hello " + std::to_string(n));
    }
}

TEST_F(HttpAsync, CancelInFlightNeverAnswersAndReleasesTheCompletion) {
    int calls = 0;
    auto captured = std::make_shared<int>(0);
    auto task = client->start(asyncGet(server.url("/hold")), [&calls, captured](HttpResponse) { ++calls; });
    ASSERT_TRUE(nettest::pumpMainLoopUntil([&] { return holdReached(); }));

    task->cancel();
    EXPECT_TRUE(task->isCancelled());
    // Checked before the loop turns again, so cancel() itself must destroy the completion: its
    // copy made the count 2, and only the local pointer is left.
    EXPECT_EQ(captured.use_count(), 1);  // the completion and what it held are gone
    release();
    runSentinel();
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(task->isFinished());
}

TEST_F(HttpAsync, CancelAfterTheAnswerIsQueuedButBeforeItRunsStillSilencesIt) {
    platform::RunLoop& loop = platform::RunLoop::main();
    // Empties the queue first, so that the pending post awaited below can be taken for this
    // request's answer.
    while (loop.runOnce() > 0) {
    }
    int calls = 0;
    auto task = client->start(asyncGet(server.url("/hello")), [&](HttpResponse) { ++calls; });
    // Wait, without turning the loop, until the answer sits in the loop's queue.
    ASSERT_TRUE(testsupport::waitUntil([&] { return loop.pendingPosts() > 0; }));

    task->cancel();
    while (loop.runOnce() > 0) {
    }
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpAsync, CancelAfterTheAnswerChangesNothing) {
    int calls = 0;
    auto task = client->start(asyncGet(server.url("/hello")), [&](HttpResponse) { ++calls; });
    ASSERT_TRUE(nettest::pumpMainLoopUntil([&] { return calls == 1; }));
    task->cancel();
    EXPECT_FALSE(task->isCancelled());
    EXPECT_TRUE(task->isFinished());
}

TEST_F(HttpAsync, ClientGoneWithRequestsInFlightNeverAnswers) {
    int calls = 0;
    auto task = client->start(asyncGet(server.url("/hold")), [&](HttpResponse) { ++calls; });
    ASSERT_TRUE(nettest::pumpMainLoopUntil([&] { return holdReached(); }));
    // The client goes while the server still holds the request, so no answer can have been sent
    // yet. The task is held separately and can still be asked for its state.
    client.reset();
    release();
    EXPECT_TRUE(task->isCancelled());
    // The sentinel needs a client, which is gone, so the loop is simply drained.
    while (platform::RunLoop::main().runOnce() > 0) {
    }
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpAsync, AnAnswerThatComesAfterItsRunLoopIsGoneIsDropped) {
    // A host's loop is the main loop while the request starts, and is destroyed (the host
    // closes) before the answer comes back.
    platform::ManualClock clock(0.0);
    auto hostLoop = std::make_unique<platform::RunLoop>(clock);
    platform::RunLoop& previous = platform::RunLoop::main();
    platform::RunLoop::setMain(hostLoop.get());
    int calls = 0;
    auto captured = std::make_shared<int>(0);
    std::weak_ptr<int> watch = captured;
    auto task = client->start(asyncGet(server.url("/hold")), [&calls, captured](HttpResponse) { ++calls; });
    // Leaves the completion as the only owner, so the weak pointer expires exactly when the
    // completion is destroyed.
    captured.reset();
    // The request was started under the host's loop; the earlier loop must be main again before
    // pumping, because hostLoop is about to be destroyed.
    platform::RunLoop::setMain(&previous);
    ASSERT_TRUE(nettest::pumpMainLoopUntil([&] { return holdReached(); }));
    hostLoop.reset();
    release();

    // A dropped answer shows up as a cancelled task, though nobody called cancel().
    ASSERT_TRUE(nettest::pumpMainLoopUntil([&] { return task->isCancelled(); }));
    EXPECT_TRUE(watch.expired()) << "the completion outlived its dropped answer";
    EXPECT_FALSE(task->isFinished());
    runSentinel();
    EXPECT_EQ(calls, 0);
}

TEST_F(HttpAsync, SynchronousRequestsFromBackgroundQueues) {
    platform::SerialQueue first("net.sync.1");
    platform::SerialQueue second("net.sync.2");
    std::vector<HttpResponse> fromFirst, fromSecond;
    for (int n = 0; n < 3; ++n) {
        // The main loop is not turned in this test, so perform() has to finish without it. Each
        // vector is filled by one serial queue alone, which keeps the answers in order of n.
        first.async([&, n] { fromFirst.push_back(client->perform(asyncGet(server.url("/hello?n=" + std::to_string(n))))); });
        second.async([&, n] { fromSecond.push_back(client->perform(asyncGet(server.url("/hello?n=x" + std::to_string(n))))); });
    }
    // Both queues must be empty before the vectors are read here, as nothing else guards them.
    first.drain();
    second.drain();
    ASSERT_EQ(fromFirst.size(), 3u);
    ASSERT_EQ(fromSecond.size(), 3u);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(fromFirst[n].status, 200);
        EXPECT_EQ(fromFirst[n].body, "hello " + std::to_string(n));
        EXPECT_EQ(fromSecond[n].body, "hello x" + std::to_string(n));
    }
}

}  // namespace
