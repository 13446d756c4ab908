// Least forms of the multiplayer pieces the shell calls, until multiplayer lands: the games manager (push registration and the token hand-over as the real one does
// them; no games, no synchronisation) and the flow (keeps the links it is handed, and shows the
// one-button pop-ups the cloud client manager asks for). Each records its calls.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/User.h"
#include "app/stubs/stand_in_calls.h"
#include "gamecore/race_frame.h"
#include "platform/ui/view_controller.h"

namespace app_stubs {

class GameLevelManager {
public:
    static GameLevelManager& sharedGameLevelManager();
    // First time: registers for alert, badge and sound and records that it asked; later: hands
    // the known token over again.
    void registerPushNotifications();
    void sendPushNotificationToken(const std::optional<std::string>& token);
    void trySyncAllGames();
    const std::vector<std::string>& gameList() const { return gameList_; }
    void setCurrentUser(const User& user) { currentUser = user; }
    std::optional<User> currentUser;
    std::vector<std::string> tokensSent;  // what reached the cloud user record
    static void resetForTests() { sharedGameLevelManager() = GameLevelManager(); }

private:
    std::vector<std::string> gameList_;
};

// The flow keeps what it is given in memory: the links it is handed, the last finished run with
// its time and penguin, and how often a replay or a result was left. It stores no turn, sends
// nothing and shows no screen.
class MultiplayerFlowManager {
public:
    static MultiplayerFlowManager& sharedFlowManager();
    void handleUrl(const std::string& url);
    // A one-button alert; kept in popUps (title, message). Main thread.
    void showPopUpWithTitle(const std::string& title, const std::string& message, bool UseOkForCancellingPopup);
    // Starting the flow: 0 started, 2 the game is too old for multiplayer; the flow cannot start
    // before multiplayer lands (1).
    int tryToStartMultiplayer(bool asGuest) {
        recordCall(std::string("MultiplayerFlowManager.tryToStartMultiplayer ") + (asGuest ? "YES" : "NO"));
        return 1;
    }
    // The loading overlay: raised with a text, lowered one level at a time (none is drawn yet).
    void showLoading(const std::string& text) {
        ++loadingCounter;
        loadingTexts.push_back(text);
    }
    void dismissLoading() {
        if (loadingCounter > 0) --loadingCounter;
    }
    int loadingCounter = 0;
    std::vector<std::string> loadingTexts;
    // Back to the multiplayer home screen (none yet).
    void callMainController() { recordCall("MultiplayerFlowManager.callMainController"); }
    // The flow's screens (none yet).
    std::shared_ptr<platform::ViewController> navigationController;
    void logout() { recordCall("MultiplayerFlowManager.logout"); }
    std::vector<std::string> handledUrls;
    std::vector<std::pair<std::string, std::string>> popUps;

    // A finished multiplayer race: the player's time (negative for a failed run), the recorded
    // run (at most 1200 frames of it are read) and its meaningful length, the penguin.
    void finishedRaceWithBestTime(float tempo, const RaceFrame* corrida, int vectorSize, int moto,
                                  const std::string* userComments, bool replaceLast);
    // A replay has ended.
    void finishedShowingRace() { ++replaysTerminados; }
    // The player left the result overlay.
    void finishedViewingResults() { ++resultadosVistos; }

    struct CorridaEntregue {
        float tempo = 0.0f;
        std::vector<RaceFrame> corrida;  // the meaningful frames
        int moto = 0;
    };
    std::optional<CorridaEntregue> ultimaCorrida;
    int corridasEntregues = 0;
    int replaysTerminados = 0;
    int resultadosVistos = 0;
    void limpaParaTestes() { *this = MultiplayerFlowManager(); }
    static void resetForTests() { sharedFlowManager() = MultiplayerFlowManager(); }
};

}  // namespace app_stubs

using app_stubs::GameLevelManager;
using app_stubs::MultiplayerFlowManager;
