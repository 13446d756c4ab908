// The hooks through which a lower library reaches what lies above it. A hook is owned by the
// library that calls through it and is one of two kinds: a struct of functions, whose fields'
// default values are its answers while it is unset, or an interface (an abstract class) that the
// library above implements, whose functions' own bodies are its answers while it is unset. The
// application delegate sets every hook once, when it is made (src/app/AppDelegate_connections.cpp),
// and the owning library reads it one way, at the call: readHook<Hook>()->call(...), which always
// answers (a delegate just made's answer while the hook is unset).
//
// setHook(Hook{.field = ...}): keeps the program's one struct hook of that type (each hook has a
// type of its own, which names its slot), replacing the one before.
// setHook<Hook>(find): keeps the way to the object that implements the interface `Hook`, found at
// each read (so the singleton above is still made on first use); an empty `find` unsets it.
// readHook<Hook>(): the hook as it is now, to call outside the lock. The slots are made on first
// use and never destroyed (other threads may still read them while the program ends). Any thread.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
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

// An interface hook's slot: the way to its implementation, or the interface's own answers.
template <class Hook>
class SharedInterfaceHook {
public:
    using Find = std::function<Hook&()>;
    void set(Find find) {
        auto made = find ? std::make_shared<const Find>(std::move(find)) : nullptr;
        std::lock_guard guard(lock_);
        find_ = std::move(made);
    }
    Hook* get() const {
        std::shared_ptr<const Find> find;
        {
            std::lock_guard guard(lock_);
            find = find_;
        }
        if (find) return &(*find)();
        static auto* unset = new Unset();
        return unset;
    }

private:
    struct Unset final : Hook {};
    mutable std::mutex lock_;
    std::shared_ptr<const Find> find_;
};

template <class Hook>
using HookSlot = std::conditional_t<std::is_abstract_v<Hook>, SharedInterfaceHook<Hook>, SharedHook<Hook>>;

template <class Hook>
HookSlot<Hook>& hookSlot() {
    static auto* slot = new HookSlot<Hook>();
    return *slot;
}

template <class Hook>
    requires(!std::is_abstract_v<Hook>)
void setHook(Hook hook) {
    hookSlot<Hook>().set(std::move(hook));
}

template <class Hook>
    requires std::is_abstract_v<Hook>
void setHook(std::function<Hook&()> find) {
    hookSlot<Hook>().set(std::move(find));
}

template <class Hook>
auto readHook() {
    return hookSlot<Hook>().get();
}
