// Named serial queues: order, sync, suspend/resume and drain.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/core/serial_queue.h"
#include "support/log_capture.h"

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
