#include "gamecore/game_core_host.h"

#include <utility>

#include "gamecore/game_logic.h"

namespace {
GameCoreHost& coreHost() {
    static auto* host = new GameCoreHost();
    return *host;
}
MultiplayerRaceHandOver& raceHandOver() {
    static auto* handOver = new MultiplayerRaceHandOver();
    return *handOver;
}
}  // namespace

void GameLogic::setHost(GameCoreHost host) { coreHost() = std::move(host); }

const GameCoreHost& GameLogic::host() { return coreHost(); }

void GameLogic::setMultiplayerHandOver(MultiplayerRaceHandOver handOver) { raceHandOver() = std::move(handOver); }

const MultiplayerRaceHandOver& GameLogic::multiplayerHandOver() { return raceHandOver(); }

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
