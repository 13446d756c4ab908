// The game core's speed: the frame step without drawing over whole races (single player, and a
// multiplayer race recording the player's run), the recorder alone, and the level start with
// its hill mesh for the largest level. All run on a manual clock with a seeded random source,
// as the headless race runner does.
#include <benchmark/benchmark.h>

#include "gamecore_environment.h"

namespace {

using Environment = GameEnvironment;

// One iteration is one frame step at 60 frames a second, the finger held; a level that
// ends (finish or game over) starts again outside the timing.
void BM_FrameStep(benchmark::State& state) {
    const int mundo = static_cast<int>(state.range(0));
    const int fase = static_cast<int>(state.range(1));
    Environment ambiente;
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

// The same frame step in a multiplayer race on world 1 level 1, which records the player's
// run every frame: the difference to BM_FrameStep/world:1/level:1 is what recording adds.
void BM_FrameStepRecording(benchmark::State& state) {
    Environment ambiente;
    auto comeca = [] {
        GameLogic::termina();
        GameLogic::carregaMultiplayerFase(1, 1, false, nullptr, 0.0f, "Player", "Ghost", 0, nullptr, nullptr, 0, 0, "",
                                          "");
        GameLogic::touchesBegan();
    };
    comeca();
    GameCoreState& s = gameCore();
    for (auto _ : state) {
        ambiente.relogio.advance(1.0 / 60.0);
        GameLogic::drawFrame(nullptr);
        if (s.jaTerminou) {
            state.PauseTiming();
            comeca();
            state.ResumeTiming();
        }
    }
    benchmark::DoNotOptimize(s.corridaMinhaBest[1]);
}
BENCHMARK(BM_FrameStepRecording)->Repetitions(5)->ReportAggregatesOnly(true);

// The recorder alone, called as at 60 frames a second: six calls a tenth, the penguin moving.
void BM_RecordCurrentRace(benchmark::State& state) {
    Environment ambiente;
    GameCoreState& s = gameCore();
    s.gameState = kGameStateRodando;
    int chamada = 0;
    for (auto _ : state) {
        const int k = (chamada++ / 6) % 1199;
        s.sPinguim.x += 0.01f;
        s.vPinguim.y = 1.0f - 0.001f * static_cast<float>(chamada % 2000);
        GameLogic::recordCurrentRace(k, false);
    }
    benchmark::DoNotOptimize(s.corridaMinhaBest[5]);
}
BENCHMARK(BM_RecordCurrentRace)->Repetitions(5)->ReportAggregatesOnly(true);

// The whole level start of the largest level (world 6, level 2: 90 hills and nine floating
// mountains): level table, hill mesh, the mountains' meshes, particle seeds.
void BM_LevelStartLargest(benchmark::State& state) {
    Environment ambiente;
    for (auto _ : state) {
        GameLogic::carregaFase(2, 6);
        benchmark::DoNotOptimize(gameCore().montanhasVertices[0]);
    }
    state.counters["hills"] = gameCore().numeroDeMontanhas;
}
BENCHMARK(BM_LevelStartLargest)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
