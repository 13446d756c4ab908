// Opening a match to the first race frame against the opponent's ghost (aim: under 50 ms apart
// from the level load): the multiplayer flow started as a guest on a launched game, then each
// round opens a match whose opponent raced a 60-second run, the flow copies the run into the
// ghost buffer, pushes the game screen and starts the race, and the game screen and the window
// draw the first frame. The level load alone is measured beside it, to read the rest.
#include <benchmark/benchmark.h>

#include <memory>

#include "Multiplayer/GameLevelManager.h"
#include "app/MainMenuViewController.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "Multiplayer/screens/MultiplayerInitialViewController.h"
#include "Multiplayer/screens/RankingViewController.h"
#include "Multiplayer/screens/ZulFacebookUsersListViewController.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "gamecore/screens/GameViewController.h"
#include "gamecore/game_logic.h"
#include "headless_game.h"

namespace {

std::shared_ptr<MultiplayerGame> jogoComFantasma() {
    auto turno = std::make_shared<GameTurn>(1, 2, 1, 60.0f, 0.0f, "7", 2, 0);
    for (int i = 0; i < 600; ++i)
        turno->creatorPoints.emplace_back(static_cast<float>(i) * 4.0f, 2.0f, 40.0f, -1.0f, 10.0f, i % 4);
    return std::make_shared<MultiplayerGame>(MultiplayerUtils::getTableItemKey("1", "7"), User("7", "Rui Costa"),
                                             User("1", "Ana Lima"), turno, nullptr, false, 2, 1, true, 1, 1);
}

void BM_OpenGameToFirstGhostFrame(benchmark::State& state) {
    BenchProfile perfil("vantoro-bench-multiplayer-flow");
    auto host = launchedOnTheMainMenu();
    MultiplayerFlowManager& fluxo = MultiplayerFlowManager::sharedFlowManager();
    GameLevelManager& jogos = GameLevelManager::sharedGameLevelManager();
    if (fluxo.tryToStartMultiplayer(GameLevelManager::kLoginGuest) != 0) {
        state.SkipWithError("multiplayer did not start");
        return;
    }
    AppDelegate::shared().controladorMainMenu->presentModalViewController(fluxo.navigationController, false);
    host->advance(0.5);
    GameViewController& tela = *AppDelegate::shared().controladorJogo;
    for (auto _ : state) {
        state.PauseTiming();
        fluxo.callMainController();
        host->advance(0.5);
        jogos.setCurrentGame(jogoComFantasma());
        state.ResumeTiming();
        fluxo.callNextControllerForCurrentGame();
        tela.drawFrame();
        host->drawFrame();
    }
    state.counters["ghost"] = gameCore().temFantasma ? 1 : 0;
}
BENCHMARK(BM_OpenGameToFirstGhostFrame)->Unit(benchmark::kMillisecond);

// The same level's load on its own.
void BM_LevelLoadAlone(benchmark::State& state) {
    BenchProfile perfil("vantoro-bench-multiplayer-level");
    auto host = launchedOnTheMainMenu();
    for (auto _ : state) benchmark::DoNotOptimize(GameLogic::carregaFase(2, 1));
}
BENCHMARK(BM_LevelLoadAlone)->Unit(benchmark::kMillisecond);

}  // namespace
