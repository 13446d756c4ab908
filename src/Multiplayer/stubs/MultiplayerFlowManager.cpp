// Least form of the multiplayer flow (see MultiplayerFlowManager.h).
#include "Multiplayer/stubs/MultiplayerFlowManager.h"

#include <algorithm>

#include "Multiplayer/GameLevelManager.h"
#include "Multiplayer/MultiplayerConfiguration.h"
#include "platform/core/log.h"
#include "platform/ui/alert.h"

namespace multiplayer_stubs {

// Created on first use and never deleted, so references to it stay valid until the process ends.
MultiplayerFlowManager& MultiplayerFlowManager::sharedFlowManager() {
    static auto* flow = new MultiplayerFlowManager();
    return *flow;
}

// A required version of 1 passes and gives 1; a required version of 2 gives 2. The call is
// recorded either way.
int MultiplayerFlowManager::tryToStartMultiplayer(int loginType) {
    app_stubs::recordCall(std::string("MultiplayerFlowManager.tryToStartMultiplayer ") + (loginType == 1 ? "YES" : "NO"));
    if (MultiplayerConfiguration::sharedMultiplayerConfiguration().minMultiplayerVersion() > 1) return 2;
    return 1;
}

void MultiplayerFlowManager::leaveMultiplayer() {
    app_stubs::recordCall("MultiplayerFlowManager.leaveMultiplayer");
    isInMultiplayerMode = false;
}

// One entry is held at a time: a second call replaces the title and delegate of the first without
// answering it. The delegate is a raw pointer, so it must outlive its use here.
void MultiplayerFlowManager::showPopUpToEnterTextTitle(const std::string& title, EnterTextPopUpDelegate* delegate) {
    app_stubs::recordCall("MultiplayerFlowManager.showPopUpToEnterTextTitle");
    textEntryTitle = title;
    textEntryDelegate = delegate;
}

// The link is kept in order of arrival; the log line leaves its text out.
void MultiplayerFlowManager::handleUrl(const std::string& url) {
    app_stubs::recordCall("MultiplayerFlowManager.handleUrl");
    platform::logLine("multiplayer: a game link reached the multiplayer flow");
    handledUrls.push_back(url);
}

void MultiplayerFlowManager::showPopUpWithTitle(const std::string& title, const std::string& message,
                                                bool UseOkForCancellingPopup, bool ForceGamePause) {
    app_stubs::recordCall("MultiplayerFlowManager.showPopUpWithTitle");
    popUps.emplace_back(title, message);
    platform::Alert::make(title, message, nullptr, "Ok")->show();
}

void MultiplayerFlowManager::showLoading(const std::string& text) {
    ++loadingCounter;
    loadingTexts.push_back(text);
}

// Stops at zero so that a surplus dismissal cannot cancel out a later showLoading: show, dismiss,
// dismiss, show ends at 1, not 0.
void MultiplayerFlowManager::dismissLoading() { loadingCounter = std::max(0, loadingCounter - 1); }

void MultiplayerFlowManager::callMainController() {
    app_stubs::recordCall("MultiplayerFlowManager.callMainController");
    GameLevelManager::sharedGameLevelManager().setCurrentGame(nullptr);
}

// Counts games, not distinct friends: two games against the same friend give 2. Null entries in
// the list are skipped, and a count of zero is turned into -1, so callers cannot tell it from an
// unknown friends list.
int MultiplayerFlowManager::numberOfFriendsPlayingWith() const {
    if (!friendsDictionary) return -1;
    int jogos = 0;
    for (const auto& jogo : GameLevelManager::sharedGameLevelManager().gameList())
        if (jogo && friendsDictionary->count(jogo->getOtherUser().getUserId())) ++jogos;
    return jogos == 0 ? -1 : jogos;
}

void MultiplayerFlowManager::finishedRaceWithBestTime(float tempo, const RaceFrame* corrida, int vectorSize, int moto,
                                                      const std::string*, bool) {
    CorridaEntregue entregue;
    entregue.tempo = tempo;
    entregue.moto = moto;
    // Bounds the copy below: with a limit of 1200, a size of 1500 reads 1200 frames and a size of
    // -5 reads none. A null run also gives 0, which leaves the vector empty. The frames are
    // copied, so the caller keeps its own buffer.
    const int quadros = corrida ? std::clamp(vectorSize, 0, kTamanhoDaCorrida) : 0;
    entregue.corrida.assign(corrida, corrida + quadros);
    ultimaCorrida = std::move(entregue);
    ++corridasEntregues;
}

}  // namespace multiplayer_stubs
