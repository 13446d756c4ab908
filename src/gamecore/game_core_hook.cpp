#include "gamecore/game_core_hook.h"

#include <utility>

#include "app/util/SharedHook.h"
#include "gamecore/game_logic.h"

namespace {
std::shared_ptr<const GameCoreHook> coreHost() { return readHook<GameCoreHook>(); }
}  // namespace

void GameLogic::setHost(GameCoreHook host) { setHook(std::move(host)); }

void GameLogic::setMultiplayerHandOver(MultiplayerRaceHook handOver) {
    setHook(std::move(handOver));
}

std::shared_ptr<const MultiplayerRaceHook> GameLogic::multiplayerHandOver() { return readHook<MultiplayerRaceHook>(); }

namespace gamecorehook {
GameScreenState* controladorJogo() {
    const auto host = coreHost();
    return host->controladorJogo ? host->controladorJogo() : nullptr;
}

bool showBonusRoundOnTopOfController(GameScreenState* tela, int fase, int mundo) {
    const auto host = coreHost();
    return host->showBonusRoundOnTopOfController ? host->showBonusRoundOnTopOfController(tela, fase, mundo) : false;
}
}  // namespace gamecorehook
