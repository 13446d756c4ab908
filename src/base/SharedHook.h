// The hooks through which a lower library reaches what lies above it. A hook is a struct of
// functions owned by the library that calls through it; the application delegate sets every
// hook once, when it is made (src/app/AppDelegate_connections.cpp), and the owning library reads
// it through its own wrappers, which answer for an unset field as a delegate just made would.
//
// setHook(hook): keeps the program's one hook of that type (each hook has a type of its own,
// which names its slot), replacing the one before. readHook<Hook>(): the hook as it is now, to
// call outside the lock; unset, every field is empty. The slots are made on first use and never
// destroyed (other threads may still read them while the program ends). Any thread.
#pragma once
#include <memory>
#include <mutex>
#include <utility>

template <class Hook>
class SharedHook {
public:
    void set(Hook hook) {
        auto made = std::make_shared<const Hook>(std::move(hook));
        std::lock_guard guard(lock_);
        hook_ = std::move(made);
    }
    std::shared_ptr<const Hook> get() const {
        std::lock_guard guard(lock_);
        return hook_;
    }

private:
    mutable std::mutex lock_;
    std::shared_ptr<const Hook> hook_ = std::make_shared<const Hook>();
};

template <class Hook>
SharedHook<Hook>& hookSlot() {
    static auto* slot = new SharedHook<Hook>();
    return *slot;
}

template <class Hook>
void setHook(Hook hook) {
    hookSlot<Hook>().set(std::move(hook));
}

template <class Hook>
std::shared_ptr<const Hook> readHook() {
    return hookSlot<Hook>().get();
}
