// Least form of the multiplayer flow (the controller of the multiplayer screens), until the
// flow and its screens land: it has no screens, so multiplayer cannot be entered from the menus
// (a start answers 1); it keeps the links it is handed and the last run the game core handed
// back, shows its one-button alerts, and counts what the games manager asks of the screens
// (home-screen refreshes, loading overlays) so that tests can see them. Main thread.
// Depends on: the games manager (current game, list), platform ui (alerts), the game core's frames.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Multiplayer/Facebook/QVOFacebookModule/ZulFacebookManagerEventListener.h"
#include "app/stubs/stand_in_calls.h"
#include "gamecore/race_frame.h"
#include "platform/ui/view_controller.h"

namespace multiplayer_stubs {

// Who answers the text-entry pop-up: the text on OK or return (also an empty one), or the cancel.
class EnterTextPopUpDelegate {
public:
    virtual ~EnterTextPopUpDelegate() = default;
    virtual void handleText(const std::string& text) {}
    virtual void handleCancelPressed() {}
};

class MultiplayerFlowManager {
public:
    static MultiplayerFlowManager& sharedFlowManager();

    // 0 started, 2 the configuration asks for a newer client; without screens: 1, not started.
    // loginType: 0 Facebook, 1 guest.
    int tryToStartMultiplayer(int loginType);
    std::shared_ptr<platform::ViewController> navigationController;  // none: no screens yet
    bool isInMultiplayerMode = false;
    void logout() { app_stubs::recordCall("MultiplayerFlowManager.logout"); }
    // Out of multiplayer (the home screen's back button): only the mode flag, without screens.
    void leaveMultiplayer();
    // What the home and ranking screens lead to: without screens, only recorded.
    void createNewGame() { app_stubs::recordCall("MultiplayerFlowManager.createNewGame"); }
    void createNewFacebookGame() { app_stubs::recordCall("MultiplayerFlowManager.createNewFacebookGame"); }
    void showRanking() { app_stubs::recordCall("MultiplayerFlowManager.showRanking"); }
    void showShop() { app_stubs::recordCall("MultiplayerFlowManager.showShop"); }
    // The text-entry pop-up: without a pop-up, the title and the delegate are kept for whoever
    // answers in its place (tests).
    void showPopUpToEnterTextTitle(const std::string& title, EnterTextPopUpDelegate* delegate);
    std::string textEntryTitle;
    EnterTextPopUpDelegate* textEntryDelegate = nullptr;  // not retained
    void handleUrl(const std::string& url);

    // A one-button alert; kept in popUps (title, message). With `UseOkForCancellingPopup` NO its
    // button would also leave multiplayer.
    void showPopUpWithTitle(const std::string& title, const std::string& message, bool UseOkForCancellingPopup,
                            bool ForceGamePause = false);
    void showLoading(const std::string& text);
    void dismissLoading();
    // The home screen's refreshes and its "updated n of m" band.
    void shouldUpdateMainScreen(bool stillSyncing) { ++refreshesOfMainScreen; }
    void shouldShowLoadingOnMainScreen(int updated, int total) { lastLoadingOnMainScreen = {updated, total}; }
    // Back to the home screen: the games manager's current game is cleared.
    void callMainController();
    void callNextControllerForCurrentGame() { app_stubs::recordCall("MultiplayerFlowManager.callNextControllerForCurrentGame"); }
    void shouldCallGameController() { app_stubs::recordCall("MultiplayerFlowManager.shouldCallGameController"); }
    // Games against friends who have the game; -1 while the friends are not known or none.
    int numberOfFriendsPlayingWith() const;
    std::optional<ZulFacebookUsers> friendsDictionary;

    // What the game core hands back: a finished multiplayer race (time negative for a failed
    // run, at most 1200 frames of the run read), the end of a replay, the result panel left.
    void finishedRaceWithBestTime(float tempo, const RaceFrame* corrida, int vectorSize, int moto,
                                  const std::string* userComments, bool replaceLast);
    void finishedShowingRace() { ++replaysTerminados; }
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
    std::vector<std::string> handledUrls;
    std::vector<std::pair<std::string, std::string>> popUps;
    int loadingCounter = 0;
    std::vector<std::string> loadingTexts;
    int refreshesOfMainScreen = 0;
    std::pair<int, int> lastLoadingOnMainScreen{0, 0};

    void limpaParaTestes() { *this = MultiplayerFlowManager(); }
    static void resetForTests() { sharedFlowManager() = MultiplayerFlowManager(); }
};

}  // namespace multiplayer_stubs

using multiplayer_stubs::EnterTextPopUpDelegate;
using multiplayer_stubs::MultiplayerFlowManager;
