// How often something may happen for each of many keys (each client address its own): `burst`
// times at once, then once every `interval` seconds as the allowance comes back (a token
// bucket). A rate that many share fairly is a SharedRate (fair_share.h). Any thread.
#pragma once
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace cloud {

// Keys whose allowance came back whole are forgotten once many are known, so the keys a crowd
// makes up hold no memory for long.
class KeyedRateLimit {
public:
    KeyedRateLimit(double burst, double intervalSeconds) : burst_(burst), interval_(intervalSeconds) {}

    // Whether it may happen now for `key` (and then it counts).
    bool take(const std::string& key) {
        std::lock_guard guard(lock_);
        const auto now = Clock::now();
        Allowance& a = allowanceOf(key, now);
        if (a.left < 1) return false;
        a.left -= 1;
        return true;
    }
    // Gives back one that `key` took but did not use (another bound refused it).
    void giveBack(const std::string& key) {
        std::lock_guard guard(lock_);
        Allowance& a = allowanceOf(key, Clock::now());
        a.left = std::min(burst_, a.left + 1);
    }
    // How many `key` has taken of its allowance as it stands now (0 for a key it does not know).
    double taken(const std::string& key) {
        std::lock_guard guard(lock_);
        const auto found = keys_.find(key);
        return found == keys_.end() ? 0 : burst_ - leftAt(found->second, Clock::now());
    }
    double intervalSeconds() const { return interval_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Allowance {
        double left;
        Clock::time_point at;
    };
    static constexpr std::size_t kKeysKept = 4096;

    double leftAt(const Allowance& a, Clock::time_point now) const {
        return std::min(burst_, a.left + std::chrono::duration<double>(now - a.at).count() / interval_);
    }
    Allowance& allowanceOf(const std::string& key, Clock::time_point now) {
        if (keys_.size() >= kKeysKept && !keys_.count(key))
            std::erase_if(keys_, [&](const auto& entry) { return leftAt(entry.second, now) >= burst_; });
        Allowance& a = keys_.try_emplace(key, Allowance{burst_, now}).first->second;
        a = {leftAt(a, now), now};
        return a;
    }

    std::mutex lock_;
    double burst_, interval_;
    std::unordered_map<std::string, Allowance> keys_;
};

}  // namespace cloud
