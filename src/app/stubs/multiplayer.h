// Least forms of the multiplayer pieces the shell calls, until multiplayer lands: the games manager (push registration and the token hand-over as the real one does
// them; no games, no synchronisation) and the flow (keeps the links it is handed). Each
// records its calls.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/User.h"
#include "app/stubs/stand_in_calls.h"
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

class MultiplayerFlowManager {
public:
    static MultiplayerFlowManager& sharedFlowManager();
    void handleUrl(const std::string& url);
    // Starting the flow: 0 started, 2 the game is too old for multiplayer; the flow cannot start
    // before multiplayer lands (1).
    int tryToStartMultiplayer(bool asGuest) {
        recordCall(std::string("MultiplayerFlowManager.tryToStartMultiplayer ") + (asGuest ? "YES" : "NO"));
        return 1;
    }
    // The flow's screens (none yet).
    std::shared_ptr<platform::ViewController> navigationController;
    void logout() { recordCall("MultiplayerFlowManager.logout"); }
    std::vector<std::string> handledUrls;
    static void resetForTests() { sharedFlowManager() = MultiplayerFlowManager(); }
};

}  // namespace app_stubs

using app_stubs::GameLevelManager;
using app_stubs::MultiplayerFlowManager;
