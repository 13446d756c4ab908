// Game-screen speed: from the launch (progress loaded, game screen laid out, level 1 of world 1
// loaded with its textures and hill mesh) to the first frame drawn through the screen's frame
// loop and shown by the window, headless on a phone at 960x640; and one frame of the race.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "app/AppDelegate.h"
#include "gamecore/EAGLView.h"
#include "gamecore/screens/GameViewController.h"
#include "gamecore/game_state.h"
#include "platform/core/log.h"
#include "platform/device/device_profile.h"
#include "platform/host/device_screen.h"
#include "platform/host/headless_host.h"
#include "platform/storage/profile.h"
#include "platform/ui/window.h"

namespace {

struct TempProfile {
    std::filesystem::path pasta = std::filesystem::temp_directory_path() / "vantoro-bench-game-screen";
    TempProfile() {
        std::filesystem::remove_all(pasta);
        platform::Profile::setShared(pasta);
        platform::Profile::shared().ensureFolders();
        platform::DeviceProfile::setCurrent(platform::DeviceProfile::make(platform::DeviceKind::Phone));
        platform::setLogSink([](std::string_view) {});
    }
    ~TempProfile() { std::filesystem::remove_all(pasta); }
};

platform::HeadlessHost::Options opcoes() {
    platform::HeadlessHost::Options o;
    o.metrics = platform::screenMetricsFor(platform::DeviceProfile::current());
    return o;
}

void BM_LaunchToFirstDrawnFrame(benchmark::State& state) {
    TempProfile perfil;
    for (auto _ : state) {
        resetGameCore();
        AppDelegate::resetForTests();
        AppDelegate& delegate = AppDelegate::shared();
        delegate.setLaunchChoice(PlayChoice{1, 1, {}});
        auto host = platform::HeadlessHost::create(opcoes());
        host->launch(delegate);
        EAGLView* gl = delegate.controladorJogo->glView();
        while (gl->framesPresented() == 0 || host->framesDrawn() == 0) host->advance(1.0 / 240);
        benchmark::DoNotOptimize(host->framesDrawn());
        host.reset();
    }
}
BENCHMARK(BM_LaunchToFirstDrawnFrame)->Unit(benchmark::kMillisecond);

void BM_RaceFrame(benchmark::State& state) {
    TempProfile perfil;
    resetGameCore();
    AppDelegate::resetForTests();
    AppDelegate& delegate = AppDelegate::shared();
    delegate.setLaunchChoice(PlayChoice{1, 1, {}});
    auto host = platform::HeadlessHost::create(opcoes());
    host->launch(delegate);
    host->advance(0.05);  // the level starts once the progress is loaded
    host->touchDown(host->window().bounds().center());
    GameViewController& tela = *delegate.controladorJogo;
    host->advance(1.0);
    // One frame of a 60 Hz screen: a sixtieth of a second passes, the game screen takes its
    // step and draws, the window draws.
    for (auto _ : state) {
        host->clock().advance(1.0 / 60);
        tela.drawFrame();
        host->drawFrame();
    }
}
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMillisecond);

}  // namespace
