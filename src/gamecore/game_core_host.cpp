#include "gamecore/game_core_host.h"

#include <utility>

#include "app/util/SharedHook.h"
#include "gamecore/game_logic.h"

namespace {
const GameCoreHost& coreHost() { return hookSlot<GameCoreHost>(); }
}  // namespace

void GameLogic::setHost(GameCoreHost host) { hookSlot<GameCoreHost>() = std::move(host); }

void GameLogic::setMultiplayerHandOver(MultiplayerRaceHandOver handOver) {
    hookSlot<MultiplayerRaceHandOver>() = std::move(handOver);
}

const MultiplayerRaceHandOver& GameLogic::multiplayerHandOver() { return hookSlot<MultiplayerRaceHandOver>(); }

namespace gamecorehost {
GameScreenState* controladorJogo() { return coreHost().controladorJogo ? coreHost().controladorJogo() : nullptr; }

const WorldInfoManager* worldInfoManager() {
    return coreHost().worldInfoManager ? coreHost().worldInfoManager() : nullptr;
}

bool playMusic() { return coreHost().playMusic ? coreHost().playMusic() : true; }

bool playSoundFX() { return coreHost().playSoundFX ? coreHost().playSoundFX() : true; }

bool useEnhancedGraphics() { return coreHost().useEnhancedGraphics ? coreHost().useEnhancedGraphics() : false; }

bool showBonusRoundOnTopOfController(GameScreenState* tela, int fase, int mundo) {
    const auto& mostra = coreHost().showBonusRoundOnTopOfController;
    return mostra ? mostra(tela, fase, mundo) : false;
}
}  // namespace gamecorehost
