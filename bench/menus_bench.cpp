// Menu speed, headless: from the main menu to the first frame of a race by taps (play, world 1,
// level 1, the help's play, the first touch), each screen change run to its end on virtual time
// with the window drawn at 60 frames a second; the level's load alone, to tell the menus' share
// from it; and one frame of the world screen (every view drawn) at 1136x640 and 2048x1536.
#include <benchmark/benchmark.h>

#include <string>

#include "app/AppDelegate.h"
#include "gamecore/EAGLView.h"
#include "gamecore/screens/GameViewController.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "headless_game.h"
#include "platform/gfx/gl_context.h"
#include "platform/ui/window.h"

namespace {

// Taps `outlet` and runs the screen change until `done` (or a second of virtual time).
template <class Done> void tapUntil(platform::HeadlessHost& host, const char* outlet, Done done) {
    host.tap(outlet);
    for (int i = 0; i < 60 && !done(); ++i) host.advance(1.0 / 60);
}

void BM_MainMenuToFirstRaceFrame(benchmark::State& state) {
    BenchProfile profile("vantoro-bench-menus");
    for (auto _ : state) {
        state.PauseTiming();
        auto host = launchedOnTheMainMenu();
        AppDelegate& delegate = AppDelegate::shared();
        platform::Window& window = host->window();
        state.ResumeTiming();
        platform::ViewController* menu = window.topViewController();
        tapUntil(*host, "playButton", [&] { return window.topViewController() != menu; });
        platform::ViewController* worlds = window.topViewController();
        tapUntil(*host, "world1Button", [&] { return window.topViewController() != worlds; });
        tapUntil(*host, "fase1Button", [&] { return host->findView("helpPlayButton") != nullptr; });
        tapUntil(*host, "helpPlayButton", [&] { return gameCore().gameState == kGameStateEsperando; });
        host->touchDown(window.bounds().center());
        EAGLView* gl = delegate.controladorJogo->glView();
        const int presented = gl->framesPresented();
        while (gameCore().gameState != kGameStateRodando || gl->framesPresented() == presented) host->advance(1.0 / 60);
        benchmark::DoNotOptimize(gl->framesPresented());
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MainMenuToFirstRaceFrame)->Unit(benchmark::kMillisecond);

// The level's load alone (hills, star times, textures), the share of the road above that is
// not the menus'.
void BM_LevelLoad(benchmark::State& state) {
    BenchProfile profile("vantoro-bench-menus");
    auto host = launchedOnTheMainMenu();
    for (auto _ : state) benchmark::DoNotOptimize(GameLogic::carregaFase(1, 1));
}
BENCHMARK(BM_LevelLoad)->Unit(benchmark::kMillisecond);

// One frame of the world screen: backgrounds, eight level buttons with their stars and locks,
// the outlined titles.
void BM_WorldScreenFrame(benchmark::State& state) {
    BenchProfile profile("vantoro-bench-menus", static_cast<platform::DeviceKind>(state.range(0)));
    auto host = launchedOnTheMainMenu(2);
    host->tap("playButton");
    host->advance(0.5);
    host->tap("world1Button");
    host->advance(0.5);
    for (auto _ : state) host->drawFrame();
    state.SetLabel(std::to_string(host->context().pixelWidth()) + "x" + std::to_string(host->context().pixelHeight()));
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WorldScreenFrame)
    ->Arg(static_cast<int>(platform::DeviceKind::Phone4))
    ->Arg(static_cast<int>(platform::DeviceKind::Pad))
    ->Unit(benchmark::kMillisecond);

}  // namespace
