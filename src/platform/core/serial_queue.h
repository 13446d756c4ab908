// Named serial background queues: work runs one item at a time, in order, on the queue's own
// thread. `sync` waits for its item; `suspend` holds items not yet started until `resume` (a
// `sync` asked of a suspended queue is refused: it could only wait for a resume);
// `drain` waits until everything queued so far has run. Results go back to the main run loop
// with RunLoop::main().post(...).
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace platform {

class SerialQueue {
public:
    explicit SerialQueue(std::string name);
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

private:
    void loop();

    std::string name_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> items_;
    bool suspended_ = false;
    bool stopping_ = false;
    bool busy_ = false;
    std::thread thread_;
};

}  // namespace platform
