/*
 * Forwards the core's two requests to the GameCoreHook that readHook returns, answering null or
 * false for an empty field, since calling an empty std::function throws.
 */
#include "gamecore/game_core_hook.h"

#include "base/SharedHook.h"

namespace gamecorehook {
GameScreenState* controladorJogo() {
    const auto host = readHook<GameCoreHook>();
    return host->controladorJogo ? host->controladorJogo() : nullptr;
}

bool showBonusRoundOnTopOfController(GameScreenState* tela, int fase, int mundo) {
    const auto host = readHook<GameCoreHook>();
    return host->showBonusRoundOnTopOfController ? host->showBonusRoundOnTopOfController(tela, fase, mundo) : false;
}
}  // namespace gamecorehook
