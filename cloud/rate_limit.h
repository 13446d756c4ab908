// How often something may happen: `burst` times at once, then once every `interval` seconds as
// the allowance comes back (a token bucket). Any thread.
#pragma once
#include <algorithm>
#include <chrono>
#include <mutex>

namespace cloud {

class RateLimit {
public:
    RateLimit(double burst, double intervalSeconds) : burst_(burst), interval_(intervalSeconds), left_(burst) {}

    // Whether it may happen now (and then it counts).
    bool take() {
        std::lock_guard guard(lock_);
        const auto now = std::chrono::steady_clock::now();
        left_ = std::min(burst_, left_ + std::chrono::duration<double>(now - last_).count() / interval_);
        last_ = now;
        if (left_ < 1) return false;
        left_ -= 1;
        return true;
    }
    // How long the allowance of one takes to come back.
    double intervalSeconds() const { return interval_; }

private:
    std::mutex lock_;
    double burst_, interval_, left_;
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

}  // namespace cloud
