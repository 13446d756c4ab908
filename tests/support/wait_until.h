// Waiting in tests for something that happens in real time: another process (vantoro-cloud, a
// game window, the opener stand-in and the `vantoro open` it runs), a thread of the game (a
// network answer, a background queue), a socket, a file that another process writes.
//
// Such a wait ends on the event itself, with a deadline on the wall clock, generous on purpose
// (kRealTimeLimit, minutes): the event comes after real work, and the slowest machine the tests
// must pass on (a two-core sanitizer build whose cores are busy with other work) needs many
// times what a quiet machine needs. The deadline only keeps a broken build from hanging; no
// test leans on how soon the event comes. Two ways of waiting that fail on a busy machine are
// never used for such events:
//   - a budget of virtual time: the manual clock runs as fast as the test turns it, so a loaded
//     machine spends the budget long before the real work is done;
//   - a short fixed sleep (or a count of short sleeps): what is enough on one machine is not on
//     another.
// The game's own timers still need virtual time while it waits (a retry, a request given up
// after so many seconds): advanceUntil moves the virtual clock alongside the real time that
// passes, never ahead of it, so the game sees the awaited work take the real time it takes.
//
//   ASSERT_TRUE(testsupport::waitUntil([&] { return std::filesystem::exists(socket); }));
//   ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return answer.has_value(); }));
//   ASSERT_TRUE(testsupport::advanceUntil(app, [&] { return jogos().currentUser().has_value(); }));
#pragma once
#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/core/run_loop.h"

namespace testsupport {

// How long a test waits at most for a real event.
inline constexpr std::chrono::seconds kRealTimeLimit{300};

using WaitClock = std::chrono::steady_clock;

// Looks at `done` until it holds or `limit` of real time has passed, sleeping between looks
// (a millisecond at first, growing to 20 ms: a long wait costs no core). For what other threads
// and processes do on their own. Returns done().
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kRealTimeLimit) {
    const auto until = WaitClock::now() + limit;
    auto pause = std::chrono::milliseconds(1);
    while (!done()) {
        if (WaitClock::now() >= until) return done();
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    return true;
}

// Runs `loop` until `done` holds or `limit` has passed: answers of asynchronous requests
// arrive on it. Under a manual clock only what is due runs; the clock stays. Returns done().
inline bool pumpLoopUntil(platform::RunLoop& loop, const std::function<bool()>& done,
                          std::chrono::milliseconds limit = kRealTimeLimit) {
    const auto until = WaitClock::now() + limit;
    auto pause = std::chrono::milliseconds(1);
    while (!done()) {
        if (WaitClock::now() >= until) return done();
        if (loop.runOnce() > 0) {
            pause = std::chrono::milliseconds(1);
            continue;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(8));
    }
    return true;
}

// The same for the main run loop.
inline bool pumpMainLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = kRealTimeLimit) {
    return pumpLoopUntil(platform::RunLoop::main(), done, limit);
}

// Waits for `done` while the game's virtual time runs: `advance(seconds)` moves it (a harness's,
// host's or run loop's advance), `step` virtual seconds at a time, never further than the real
// time that has passed since the wait began. Returns done() once it holds or `limit` has passed.
inline bool advanceUntil(const std::function<bool()>& done, const std::function<void(double seconds)>& advance,
                         double step = 0.05, std::chrono::milliseconds limit = kRealTimeLimit) {
    const auto start = WaitClock::now();
    const auto until = start + limit;
    double advanced = 0;
    while (!done()) {
        const auto now = WaitClock::now();
        if (now >= until) return done();
        const auto due = start + std::chrono::duration_cast<WaitClock::duration>(std::chrono::duration<double>(advanced + step));
        if (now < due) std::this_thread::sleep_until(due);
        advance(step);
        advanced += step;
    }
    return true;
}

// The same for anything with advance(seconds): an AppHarness, a HeadlessHost, a RunLoop.
template <class Host>
bool advanceUntil(Host& host, const std::function<bool()>& done, double step = 0.05,
                  std::chrono::milliseconds limit = kRealTimeLimit) {
    return advanceUntil(done, [&host](double seconds) { host.advance(seconds); }, step, limit);
}

}  // namespace testsupport
