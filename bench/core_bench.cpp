// Run-loop timer dispatch under the manual clock: scheduling and firing one-shot timers,
// and a repeating display-link-like timer.
#include <benchmark/benchmark.h>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"

using namespace platform;

static void BM_OneShotTimers(benchmark::State& state) {
    ManualClock clock(0.0);
    RunLoop loop(clock);
    const int count = static_cast<int>(state.range(0));
    int fired = 0;
    for (auto _ : state) {
        // Delays cycle through 0 to 16 ms, so the 0.1 s advance below passes every due time; with
        // 100 timers, i = 0, 17, 34 share a delay, while 10 timers all differ.
        for (int i = 0; i < count; ++i) loop.after(0.001 * (i % 17), [&fired] { ++fired; });
        loop.advance(0.1);
    }
    benchmark::DoNotOptimize(fired);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_OneShotTimers)->Arg(10)->Arg(100);

static void BM_RepeatingTimerTicks(benchmark::State& state) {
    ManualClock clock(0.0);
    RunLoop loop(clock);
    int ticks = 0;
    // Created once, before timing starts, so iterations measure repeated firing without the cost
    // of scheduling the timer.
    auto timer = loop.every(1.0 / 60.0, [&ticks] { ++ticks; });
    for (auto _ : state) loop.advance(1.0);  // 60 ticks
    timer->invalidate();
    benchmark::DoNotOptimize(ticks);
    // Uses the nominal 60 per simulated second (1.0 / (1/60)), not the counted ticks.
    state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_RepeatingTimerTicks);

static void BM_Post(benchmark::State& state) {
    ManualClock clock(0.0);
    RunLoop loop(clock);
    int ran = 0;
    for (auto _ : state) {
        // Queueing is timed together with runOnce, so the item rate covers both.
        for (int i = 0; i < 100; ++i) loop.post([&ran] { ++ran; });
        loop.runOnce();
    }
    benchmark::DoNotOptimize(ran);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_Post);
