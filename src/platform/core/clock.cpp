/*
 * Keeps the installed clock in an atomic pointer and falls back to a system clock built on first
 * use. That clock reads the wall time once and then adds elapsed steady time, so later changes to
 * the wall clock do not move it.
 */
#include "platform/core/clock.h"

#include <atomic>
#include <chrono>

namespace platform {

namespace {
std::atomic<Clock*> gInstalled{nullptr};

SystemClock& systemClock() {
    static auto* clock = new SystemClock();
    return *clock;
}
}  // namespace

Clock& Clock::shared() {
    Clock* installed = gInstalled.load(std::memory_order_acquire);
    return installed ? *installed : systemClock();
}

void Clock::setShared(Clock* clock) { gInstalled.store(clock, std::memory_order_release); }

SystemClock::SystemClock() {
    using namespace std::chrono;
    anchorReference_ = duration<double>(system_clock::now().time_since_epoch()).count() - kReferenceDateUnixSeconds;
    anchorMonotonic_ = duration<double>(steady_clock::now().time_since_epoch()).count();
}

double SystemClock::now() const {
    using namespace std::chrono;
    double monotonic = duration<double>(steady_clock::now().time_since_epoch()).count();
    // Anchors of 800 and 50 with a steady reading of 53 give 803.
    return anchorReference_ + (monotonic - anchorMonotonic_);
}

}  // namespace platform
