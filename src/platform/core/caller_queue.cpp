/*
 * Captures where the calling thread takes its work, so that an answer can be posted there later.
 * The serial queue is used if set, then the function declared for the thread, and the main loop's
 * handle when both are empty.
 */
#include "platform/core/caller_queue.h"

#include "platform/core/serial_queue.h"

namespace platform {

namespace {
thread_local CallerQueue::Enqueue tDeclared;
}

CallerQueue CallerQueue::main() {
    CallerQueue queue;
    queue.mainLoop_ = RunLoop::main().handle();
    return queue;
}

CallerQueue CallerQueue::current() {
    // The main thread is tested first, so a declaration made on it has no effect here.
    if (!RunLoop::main().isCurrentThread()) {
        if (SerialQueue* serial = SerialQueue::current()) {
            CallerQueue queue;
            queue.serial_ = serial;
            return queue;
        }
        if (tDeclared) {
            CallerQueue queue;
            queue.declared_ = tDeclared;
            return queue;
        }
    }
    return main();
}

void CallerQueue::run(std::function<void()> work) const {
    if (serial_) {
        serial_->async(std::move(work));
    } else if (declared_) {
        declared_(std::move(work));
    } else {
        mainLoop_.post(std::move(work));
    }
}

void CallerQueue::declareThreadQueue(Enqueue enqueue) {
    tDeclared = std::move(enqueue);
}

}  // namespace platform
