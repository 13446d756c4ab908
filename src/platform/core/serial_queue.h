// Named serial background queues: work runs one item at a time, in order, on the queue's own
// thread. `sync` waits for its item; `suspend` holds items not yet started until `resume` (a
// `sync` asked of a suspended queue is refused: it could only wait for a resume);
// `drain` waits until everything queued so far has run. Results go back to the main run loop
// with RunLoop::main().post(...).
//
// The thread starts with the first item and ends once the queue has been idle for a while
// (nothing queued, nothing held), so that a game that rests keeps no idle threads; the next
// item starts a new one.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class SerialQueue {
public:
    // How long an idle queue keeps its thread.
    static constexpr std::chrono::milliseconds kIdleEnd{5000};

    explicit SerialQueue(std::string name, std::chrono::milliseconds idleEnd = kIdleEnd);
    ~SerialQueue();  // runs what is queued, then joins (resumes a suspended queue first)
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& name() const { return name_; }
    void async(std::function<void()> work);
    // Runs `work` on the queue and waits for it. Called from the queue itself, runs it in place.
    // On a suspended queue `work` does not run: false and a log line. A queue suspended while
    // the item waits holds it, and this call, until it is resumed.
    bool sync(const std::function<void()>& work);
    void suspend();
    void resume();
    bool isSuspended() const;
    // Waits until every item queued before the call has run (does not wait on a suspended queue's
    // held items; resume first).
    void drain();
    bool isCurrent() const;  // true on the queue's own thread
    // The queue the calling thread belongs to, or nullptr.
    static SerialQueue* current();
    // Whether the queue has a thread now (it has none before its first item and once idle).
    bool hasThread() const;

private:
    void loop();
    void startThread();  // under mutex_

    std::string name_;
    std::chrono::milliseconds idleEnd_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> items_;
    bool suspended_ = false;
    bool stopping_ = false;
    bool busy_ = false;
    bool running_ = false;  // the thread runs its loop
    std::thread thread_;
};

}  // namespace platform
