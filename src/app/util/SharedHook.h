// SharedHook: a hook (a struct of functions, or one function) that the main thread sets and other
// threads read: set() replaces it under a lock, get() hands out a copy to call outside the lock.
// Any thread.
#pragma once
#include <mutex>
#include <utility>

template <class Hook>
class SharedHook {
public:
    void set(Hook hook) {
        std::lock_guard trava(lock_);
        hook_ = std::move(hook);
    }
    Hook get() const {
        std::lock_guard trava(lock_);
        return hook_;
    }

private:
    mutable std::mutex lock_;
    Hook hook_{};
};
