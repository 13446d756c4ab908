// The game core's speed: the frame step without drawing over whole races, and the level start
// with its hill mesh for the largest level. Both run on a manual clock with a seeded random
// source, as the headless race runner does.
#include <benchmark/benchmark.h>

#include "gamecore_environment.h"

namespace {

using Ambiente = AmbienteDoJogo;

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
