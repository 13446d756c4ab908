/*
 * Stores the two host structs with setHook and fetches them with readHook. The gamecorehost
 * functions forward to the stored fields and answer null or false when a field is empty.
 */
#include "gamecore/game_core_host.h"

#include <utility>

#include "app/util/SharedHook.h"
#include "gamecore/game_logic.h"

namespace {
std::shared_ptr<const GameCoreHost> coreHost() { return readHook<GameCoreHost>(); }
}  // namespace

void GameLogic::setHost(GameCoreHost host) { setHook(std::move(host)); }

void GameLogic::setMultiplayerHandOver(MultiplayerRaceHandOver handOver) {
    setHook(std::move(handOver));
}

std::shared_ptr<const MultiplayerRaceHandOver> GameLogic::multiplayerHandOver() { return readHook<MultiplayerRaceHandOver>(); }

namespace gamecorehost {
GameScreenState* controladorJogo() {
    // The local shared_ptr keeps this host alive while its function runs.
    const auto host = coreHost();
    return host->controladorJogo ? host->controladorJogo() : nullptr;
}

bool showBonusRoundOnTopOfController(GameScreenState* tela, int fase, int mundo) {
    const auto host = coreHost();
    return host->showBonusRoundOnTopOfController ? host->showBonusRoundOnTopOfController(tela, fase, mundo) : false;
}
}  // namespace gamecorehost
