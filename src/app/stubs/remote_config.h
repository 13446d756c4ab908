// Least form of the remote configuration, until remote configuration, ads and analytics land:
// the built-in default of each switch and value the screens read, nothing downloaded. Tests
// may change the values; the real RemoteConfig replaces this file.
#pragma once
#include <string>

namespace app_stubs {

class RemoteConfig {
public:
    static RemoteConfig& sharedInstance() {
        static auto* instance = new RemoteConfig();
        return *instance;
    }
    bool useViewControllerPresentManager = false;
    bool displayMultiplayerButtonAtLevelClearedScreen = true;
    bool displayMultiplayerButtonAtPauseScreen = true;
    bool isRecommendedPenguinEnabled = true;
    std::string admobId;
    int ratingAttemptToShow = 5;  // least number of plays before the rating prompt
    bool multiplayerEnabled = true;             // "multiplayer_enabled_"
    bool multiplayerEnabledForNewUsers = true;  // "multiplayer_enabled_for_new_users"
    bool useSeparateAchievementsLayout = false; // "use_separate_achievements_layout"

    // Back to the built-in defaults (tests).
    static void resetForTests() { sharedInstance() = RemoteConfig(); }
};

}  // namespace app_stubs

using app_stubs::RemoteConfig;
