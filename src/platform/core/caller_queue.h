// The queue a request came from, so that its answer can go back there: the main run loop when
// the request was made on its thread, the serial queue (or other operation queue that declared
// itself) whose thread made it, and the main run loop for a thread that belongs to no queue.
//
//   platform::CallerQueue caller = platform::CallerQueue::current();   // at the request
//   ... later, on any thread:  caller.run([=] { handler(result); });
//
// A serial queue must outlive the answers sent to it; the main run loop may go first (what is
// sent after it is gone is dropped). Any thread.
#pragma once
#include <functional>

#include "platform/core/run_loop.h"

namespace platform {

class SerialQueue;

class CallerQueue {
public:
    using Enqueue = std::function<void(std::function<void()>)>;

    static CallerQueue current();
    static CallerQueue main();
    // Queues `work` on that queue (never runs it in place).
    void run(std::function<void()> work) const;

    // Declares, for the calling thread, how work reaches the operation queue it runs (queues of
    // game code whose threads are not SerialQueues). An empty function removes the declaration.
    static void declareThreadQueue(Enqueue enqueue);

private:
    RunLoop::Handle mainLoop_;
    SerialQueue* serial_ = nullptr;
    Enqueue declared_;
};

}  // namespace platform
