// The hooks through which a lower library reaches what lies above it (a struct of functions, or
// one function), set by the application delegate when it is made.
//
// hookSlot<Hook>(): the program's one hook of type Hook, made empty on first use and never
// destroyed (other threads may still read it while the program ends). Each hook has a type of
// its own, which names its slot. A main-thread hook lives in it as it is; a hook other threads
// read lives in it as a SharedHook<Hook>.
//
// SharedHook: a hook that the main thread sets and other threads read: set() replaces it under a
// lock, get() hands out a copy to call outside the lock. Any thread.
#pragma once
#include <mutex>
#include <utility>

template <class Hook>
Hook& hookSlot() {
    static auto* hook = new Hook();
    return *hook;
}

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
