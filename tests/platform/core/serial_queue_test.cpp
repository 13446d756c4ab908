// Named serial queues: order, sync, suspend/resume and drain; threads only while there is work.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/serial_queue.h"
#include "support/log_capture.h"
#include "support/wait_until.h"

using namespace platform;

TEST(SerialQueue, RunsItemsOneAtATimeInOrderOnItsOwnThread) {
    SerialQueue queue("GameSyncronizerThreadId");
    std::vector<int> order;
    std::atomic<int> running{0};
    bool overlapped = false;
    for (int i = 0; i < 50; ++i)
        queue.async([&, i] {
            if (running.fetch_add(1) != 0) overlapped = true;
            order.push_back(i);
            EXPECT_TRUE(queue.isCurrent());
            EXPECT_EQ(SerialQueue::current(), &queue);
            running.fetch_sub(1);
        });
    queue.drain();
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
    EXPECT_FALSE(overlapped);
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_EQ(queue.name(), "GameSyncronizerThreadId");
}

TEST(SerialQueue, SyncWaitsAndRunsInPlaceFromTheQueueItself) {
    SerialQueue queue("q");
    int value = 0;
    queue.sync([&] {
        value = 1;
        queue.sync([&] { value = 2; });  // nested sync must not deadlock
    });
    EXPECT_EQ(value, 2);
}

TEST(SerialQueue, SuspendHoldsItemsUntilResume) {
    SerialQueue queue("session-open");
    queue.suspend();
    std::atomic<int> ran{0};
    queue.async([&] { ran++; });
    queue.drain();  // returns at once on a suspended queue
    EXPECT_EQ(ran.load(), 0);
    EXPECT_TRUE(queue.isSuspended());
    queue.resume();
    queue.drain();
    EXPECT_EQ(ran.load(), 1);
}

TEST(SerialQueue, DestructorRunsWhatIsQueued) {
    std::atomic<int> ran{0};
    {
        SerialQueue queue("short-lived");
        queue.suspend();
        for (int i = 0; i < 5; ++i) queue.async([&] { ran++; });
    }
    EXPECT_EQ(ran.load(), 5);
}

TEST(SerialQueue, SyncOnASuspendedQueueIsRefusedWithALogLine) {
    SerialQueue queue("held");
    queue.suspend();
    testsupport::LogCapture log;
    bool ran = false;
    EXPECT_FALSE(queue.sync([&] { ran = true; }));  // would wait for a resume nobody can give
    EXPECT_FALSE(ran);
    EXPECT_TRUE(log.contains("held")) << log.all();
    queue.resume();
    EXPECT_TRUE(queue.sync([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

namespace {
// Waits until `queue` has ended its thread (on its own time: a real-time wait).
bool threadEnds(const SerialQueue& queue) {
    return testsupport::waitUntil([&] { return !queue.hasThread(); });
}
}  // namespace

TEST(SerialQueue, AnIdleQueueEndsItsThreadAndTheNextItemStartsOne) {
    SerialQueue queue("resting", std::chrono::milliseconds(20));
    EXPECT_FALSE(queue.hasThread());  // nothing asked yet
    queue.drain();                    // nothing to wait for starts no thread
    EXPECT_FALSE(queue.hasThread());
    std::vector<int> order;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 3; ++i) queue.async([&, round, i] { order.push_back(round * 3 + i); });
        EXPECT_TRUE(queue.sync([&] { EXPECT_TRUE(queue.isCurrent()); }));
        EXPECT_TRUE(threadEnds(queue)) << "round " << round;
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(SerialQueue, HeldItemsKeepTheirThreadAndRunOnResume) {
    SerialQueue queue("held while idle", std::chrono::milliseconds(20));
    queue.suspend();
    std::atomic<int> ran{0};
    queue.async([&] { ran++; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // several idle periods pass
    EXPECT_EQ(ran.load(), 0);
    queue.resume();
    queue.drain();
    EXPECT_EQ(ran.load(), 1);
    EXPECT_TRUE(threadEnds(queue));
}

// A queue that lives as long as the program (the stores' writers do) and has rested: the thread
// that ended on its own is not left behind unjoined at exit (ThreadSanitizer reports one).
TEST(SerialQueue, AQueueKeptToTheEndLeavesNoFinishedThreadBehind) {
    static auto* forever = new SerialQueue("kept to the end", std::chrono::milliseconds(20));
    std::atomic<int> ran{0};
    forever->async([&] { ran++; });
    EXPECT_TRUE(threadEnds(*forever));
    forever->async([&] { ran++; });  // a new thread after the first one let go of itself
    forever->drain();
    EXPECT_EQ(ran.load(), 2);
    EXPECT_TRUE(threadEnds(*forever));
}
