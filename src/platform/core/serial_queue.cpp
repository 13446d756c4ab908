#include "platform/core/serial_queue.h"

#include <future>

#include "platform/core/log.h"

namespace platform {

namespace {
thread_local SerialQueue* tCurrentQueue = nullptr;
}

SerialQueue::SerialQueue(std::string name) : name_(std::move(name)) {
    thread_ = std::thread([this] { loop(); });
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        suspended_ = false;
    }
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void SerialQueue::loop() {
    tCurrentQueue = this;
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return (!suspended_ && !items_.empty()) || (stopping_ && items_.empty()); });
            if (items_.empty()) break;  // stopping, nothing left
            work = std::move(items_.front());
            items_.pop_front();
            busy_ = true;
        }
        work();
        {
            std::lock_guard lock(mutex_);
            busy_ = false;
        }
        changed_.notify_all();
    }
}

void SerialQueue::async(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(work));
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
        if (suspended_) return;
    }
    sync([] {});
}

bool SerialQueue::isCurrent() const { return tCurrentQueue == this; }

SerialQueue* SerialQueue::current() { return tCurrentQueue; }

}  // namespace platform
