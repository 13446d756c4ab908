// The game core's speed: the frame step without drawing over whole races, and the level start
// with its hill mesh for the largest level. Both run on a manual clock with a seeded random
// source, as the headless race runner does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/AppDelegate.h"
#include "app/util/ZulFileSaver.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "platform/core/clock.h"
#include "platform/core/random.h"
#include "platform/core/run_loop.h"
#include "platform/storage/profile.h"
#include "platform/storage/user_defaults.h"
#include "progression/ShopViewController.h"

namespace {

struct Ambiente {
    // Finished levels save the progress file: into a profile of the benchmark's own.
    std::filesystem::path perfilAnterior = platform::Profile::shared().root();
    std::filesystem::path perfil = std::filesystem::temp_directory_path() /
                                   ("vantoro-bench-" + std::to_string(::getpid()));
    platform::UserDefaults preferencias{perfil / "Library" / "Preferences" / "defaults.plist"};
    platform::ManualClock relogio{400000000.0};
    platform::RunLoop loop{relogio};
    platform::Random aleatorio{7};
    Ambiente() {
        platform::Profile::setShared(perfil);
        ZulFileSaver::setUserDefaults(&preferencias);
        platform::Clock::setShared(&relogio);
        platform::RunLoop::setMain(&loop);
        GameLogic::setRandom(&aleatorio);
        resetGameCore();
        AppDelegate::resetForTests();
        AppDelegate::shared().playMusic = false;
    }
    ~Ambiente() {
        GameLogic::setRandom(nullptr);
        platform::RunLoop::setMain(nullptr);
        platform::Clock::setShared(nullptr);
        ZulFileSaver::setUserDefaults(nullptr);
        platform::Profile::setShared(perfilAnterior);
        std::error_code ec;
        std::filesystem::remove_all(perfil, ec);
    }
    // Starts the level with the finger held down from the first frame.
    void comeca(int mundo, int fase) {
        GameLogic::carregaFase(fase, mundo);
        GameLogic::touchesBegan();
    }
};

// One iteration is one frame step at 60 frames a second, the finger held; a level that
// ends (finish or game over) starts again outside the timing.
void BM_FrameStep(benchmark::State& state) {
    const int mundo = static_cast<int>(state.range(0));
    const int fase = static_cast<int>(state.range(1));
    Ambiente ambiente;
    ambiente.comeca(mundo, fase);
    GameCoreState& s = gameCore();
    for (auto _ : state) {
        ambiente.relogio.advance(1.0 / 60.0);
        GameLogic::drawFrame(nullptr);
        if (s.chegouNoFimDaFase || s.gameState == kGameStateTerminado) {
            state.PauseTiming();
            ambiente.comeca(mundo, fase);
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(s.sPinguim);
}
BENCHMARK(BM_FrameStep)
    ->ArgNames({"world", "level"})
    ->Args({1, 1})
    ->Args({5, 6})
    ->Args({6, 8})
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The whole level start of the largest level (world 6, level 2: 90 hills and nine floating
// mountains): level table, hill mesh, the mountains' meshes, particle seeds.
void BM_LevelStartLargest(benchmark::State& state) {
    Ambiente ambiente;
    for (auto _ : state) {
        GameLogic::carregaFase(2, 6);
        benchmark::DoNotOptimize(gameCore().montanhasVertices[0]);
    }
    state.counters["hills"] = gameCore().numeroDeMontanhas;
}
BENCHMARK(BM_LevelStartLargest)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
