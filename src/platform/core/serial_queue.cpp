#include "platform/core/serial_queue.h"

#include <future>

#include "platform/core/log.h"

namespace platform {

namespace {
thread_local SerialQueue* tCurrentQueue = nullptr;
}

SerialQueue::SerialQueue(std::string name, std::chrono::milliseconds idleEnd)
    : name_(std::move(name)), idleEnd_(idleEnd) {}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        suspended_ = false;
        if (!items_.empty()) startThread();
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SerialQueue::startThread() {
    if (running_) return;  // a thread that ended has let go of itself (loop)
    running_ = true;
    thread_ = std::thread([this] { loop(); });
}

void SerialQueue::loop() {
    tCurrentQueue = this;
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto ready = [this] { return (!suspended_ && !items_.empty()) || (stopping_ && items_.empty()); };
        if (!changed_.wait_for(lock, idleEnd_, ready) && items_.empty()) break;  // idle: the thread ends
        if (!ready()) continue;                                                 // held items wait for a resume
        if (items_.empty()) break;  // stopping, nothing left
        std::function<void()> work = std::move(items_.front());
        items_.pop_front();
        busy_ = true;
        lock.unlock();
        work();
        work = nullptr;  // what the item held goes before the next one runs
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
    running_ = false;
    // A thread that ends because the queue rests lets go of itself: a queue that lives as long as
    // the program would otherwise leave a finished thread nobody joins. It touches nothing of the
    // queue once the lock is released. A queue being destroyed joins its thread instead.
    if (!stopping_) thread_.detach();
}

void SerialQueue::async(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(work));
        startThread();
    }
    changed_.notify_all();
}

bool SerialQueue::sync(const std::function<void()>& work) {
    if (isCurrent()) {
        work();
        return true;
    }
    std::promise<void> done;
    auto finished = done.get_future();
    {
        std::lock_guard lock(mutex_);
        if (suspended_) {
            logf("queue %s is suspended: a synchronous call on it was refused", name_.c_str());
            return false;
        }
        items_.push_back([&] {
            work();
            done.set_value();
        });
        startThread();
    }
    changed_.notify_all();
    finished.wait();
    return true;
}

void SerialQueue::suspend() {
    std::lock_guard lock(mutex_);
    suspended_ = true;
}

void SerialQueue::resume() {
    {
        std::lock_guard lock(mutex_);
        suspended_ = false;
    }
    changed_.notify_all();
}

bool SerialQueue::isSuspended() const {
    std::lock_guard lock(mutex_);
    return suspended_;
}

void SerialQueue::drain() {
    if (isCurrent()) return;
    {
        std::lock_guard lock(mutex_);
        if (suspended_ || (items_.empty() && !busy_)) return;
    }
    sync([] {});
}

bool SerialQueue::isCurrent() const { return tCurrentQueue == this; }

SerialQueue* SerialQueue::current() { return tCurrentQueue; }

bool SerialQueue::hasThread() const {
    std::lock_guard lock(mutex_);
    return running_;
}

}  // namespace platform
