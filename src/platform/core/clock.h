// Time as the game reads it: seconds since 2001-01-01 00:00:00 UTC, as a double.
// The system clock is monotonic within a run, anchored to the wall clock at start;
// ManualClock is moved by hand (tests, the headless host).
#pragma once
#include <atomic>

namespace platform {

// Seconds from 1970-01-01 (Unix time) to 2001-01-01 (the game's reference date).
inline constexpr double kReferenceDateUnixSeconds = 978307200.0;

class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    // The date as the calendar has it: what the profile keeps about days (the daily streak, the
    // install time, reminders) and the dates sent away. The same as now(), except on a clock
    // that runs a headless race on virtual time, which takes the date from the clock it stands
    // in for.
    virtual double calendarNow() const { return now(); }
    // The time from `from` to `to`, two times this clock gave: to - from. A clock that moves in
    // fixed steps counts it in its steps instead (see FrameTimeline), since the difference of two
    // times far from zero carries their rounding, which differs with where on the clock they lie.
    virtual double between(double from, double to) const { return to - from; }

    // The clock every part of the program reads; the system clock unless one was installed.
    static Clock& shared();
    // Installs `clock` as the shared clock (nullptr restores the system clock). Not owned.
    static void setShared(Clock* clock);
};

class SystemClock final : public Clock {
public:
    SystemClock();
    double now() const override;

private:
    double anchorReference_;  // wall time at construction, reference seconds
    double anchorMonotonic_;  // steady clock at construction, seconds
};

// Read from any thread while the main thread moves it: background work stamps what it does
// with the time the main thread last set.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double start = 0.0) : now_(start) {}
    double now() const override { return now_.load(std::memory_order_acquire); }
    // Its own time, unless it takes the date from another clock (see setCalendar).
    double calendarNow() const override { return calendar_ ? calendar_->calendarNow() : now(); }
    void set(double t) { now_.store(t, std::memory_order_release); }
    void advance(double seconds) { now_.fetch_add(seconds, std::memory_order_acq_rel); }
    // Virtual time for the race, the real date for the calendar: `calendar` (not owned, it must
    // outlive this clock) answers calendarNow(). nullptr: this clock's own time.
    void setCalendar(const Clock* calendar) { calendar_ = calendar; }

private:
    std::atomic<double> now_;
    const Clock* calendar_ = nullptr;
};

// Clock::shared().calendarNow(): today's date and time as the calendar has it.
inline double calendarNow() { return Clock::shared().calendarNow(); }

}  // namespace platform
