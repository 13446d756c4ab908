// MultiplayerFlowManager: the controller of the multiplayer screens and of the hand-over of a
// turn between a match and the game core. It builds the multiplayer screen stack on the first
// start (the home screen at the root of the multiplayer navigation controller, the loading
// overlay), enters and leaves the multiplayer mode, opens the screens that create games (the
// random-or-friend pop-up, the friends list, the game-link screen), hands the selected game's
// turn to the game core as a race against the opponent's ghost or as a replay of a finished
// turn, takes the player's run back as samples, shows the loading overlay and the multiplayer
// alerts, and opens game links.
//
//   MultiplayerFlowManager& flow = MultiplayerFlowManager::sharedFlowManager();
//   if (flow.tryToStartMultiplayer(GameLevelManager::kLoginGuest) == 0)
//       menu.presentModalViewController(flow.navigationController, true);
//
// One instance for the run, on the main thread; the games manager and the social facade hand
// their answers to the main thread before they call it.
// Depends on: the games manager, the social facade and guest account, the random-opponent manager,
// the multiplayer configuration and utilities, the game core (GameLogic, the game screen, as the
// game screen's host finds it), the shop screen, analytics, achievements, platform ui.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "social/ZulFacebookManagerEventListener.h"
#include "Multiplayer/MultiplayerFlowHook.h"
#include "Multiplayer/RandomGameManager.h"
#include "gamecore/race_frame.h"
#include "platform/ui/alert.h"

namespace platform {
class NavigationController;
class ViewController;
struct Notification;
}  // namespace platform
class EnterTextPopUpDelegate;
class LinkToCreateGameViewController;
class LoadingViewController;
class MultiplayerInitialViewController;
class MultiplayerInterfaceViewController;
class RandomFacebookOptionPopUpViewController;
class RotavoViewController;
class ZulFacebookUsersListViewController;
class MultiplayerGame;

class MultiplayerFlowManager : public MultiplayerFlowHook,
                               public platform::AlertDelegate,
                               public ZulFacebookManagerEventListener,
                               public ZulFacebookUsersListViewControllerParent {
public:
    // This client's multiplayer version; a configuration that asks for more refuses the start.
    static constexpr int kMultiplayerVersion = 1;
    // The highest level index (level + 8 x world - 9) this client races.
    static constexpr int kHighestLevelIndex = 39;

    static MultiplayerFlowManager& sharedFlowManager();
    // Tests: everything back to its first-use state (screens included).
    static void resetForTests();

    // --- Start and leave ------------------------------------------------------------------------
    // loginType: 0 Facebook, 1 guest. 0 started; 2 the configuration asks for a newer client
    // (nothing is built or changed).
    int tryToStartMultiplayer(int loginType);
    void leaveMultiplayer();
    void logout();

    // The screens, made on the first start.
    std::shared_ptr<RotavoViewController> navigationController;
    std::shared_ptr<LoadingViewController> loadingScreen;
    std::shared_ptr<MultiplayerInitialViewController> rootController;
    std::shared_ptr<RandomFacebookOptionPopUpViewController> randomFacebookSelectionViewController;
    int loadingCounter = 0;
    bool showingLoadingMainScreen = false;
    bool isInMultiplayerMode = false;
    // The player's friends who have the game, by id; none until the social facade answered.
    std::optional<ZulFacebookUsers> friendsDictionary;
    // A loading text held back while a race is the front screen.
    std::optional<std::string> pendingCallOfLoading;

    // --- Screens --------------------------------------------------------------------------------
    void showShop();
    void receivedShowShop(const platform::Notification& notification);
    void showRanking();
    void createNewGame();
    void createNewFacebookGame();
    void callShowLinkScreen();
    void callMainController() override;
    void showUpdatingGamesByGamesUpdated(int updated, int total);
    void dismissUpdatingGames();
    void shouldUpdateMainScreen(bool stillSyncing) override;
    void shouldShowLoadingOnMainScreen(int updated, int total) override;
    void showPopUpToEnterTextTitle(const std::string& title, EnterTextPopUpDelegate* delegate);
    // The screen on top of the multiplayer stack, or null before the first start.
    platform::ViewController* frontScreen() const;
    bool isGameScreenInFront() const;
    // The back button (Esc) over the multiplayer screens: closes the top pop-up, else backs out
    // of the front screen (the home screen leaves multiplayer). True when something took it.
    bool backAction();

    // --- Turn hand-over -------------------------------------------------------------------------
    void callNextControllerForCurrentGame() override;
    void shouldCallGameController() override;
    void callGameController();
    void callResultController();
    // The end of a multiplayer race: the time (negative for a failed race) and the run, of which
    // |vectorSize| frames (at most 1200) are handed to the games manager as samples; the turn
    // is sent at once, and the result overlay hears what became of it.
    void finishedRaceWithBestTime(float tempo, const RaceFrame* corrida, int vectorSize, int moto,
                                  const std::string* userComments, bool replaceLast);
    void finishedViewingResults();
    void finishedShowingRace();
    // The turn just raced against `opponentName` could not be stored for sending: the result
    // overlay says so, and the pop-up kTurnNotSavedTitle says it waits in memory (sent while
    // the game runs, lost if it ends first).
    void turnNotSaved(const std::string& opponentName) override;
    static constexpr const char* kTurnNotSavedTitle = "Turn not saved";

    // --- Loading overlay and alerts --------------------------------------------------------------
    void showLoading(const std::string& text) override;
    void dismissLoading() override;
    // UseOkForCancellingPopup YES: the button only closes the alert; NO: it also leaves
    // multiplayer. While a race is the front screen only a forced alert is shown (it pauses).
    // Whether it was shown. The one button reads kOkButton, as it always did on these alerts;
    // the alerts this build added (a match going on, a turn not saved) have kOKButton.
    bool showPopUpWithTitle(const std::string& title, const std::string& message, bool UseOkForCancellingPopup,
                            bool ForceGamePause = false) override;
    bool showPopUpWithTitle(const std::string& title, const std::string& message, bool UseOkForCancellingPopup,
                            bool ForceGamePause, const char* buttonTitle);
    void justShowPopUpWithTitle(const std::string& title, const std::string& message, bool UseOkForCancellingPopup,
                                const char* buttonTitle = kOkButton);
    static constexpr const char* kOkButton = "Ok";
    static constexpr const char* kOKButton = "OK";
    void alertButtonClicked(platform::Alert& alert, int buttonIndex) override;
    void popUpInternetConnection();
    void popUpGenericError();
    // The multiplayer alerts shown this run (title, message), in order: `vantoro match` reports them.
    std::vector<std::pair<std::string, std::string>> popUps;
    // The loading texts asked for this run, in order, and the synchronisation's last progress
    // and refreshes of the home screen it asked for (the home screen may not be in front).
    std::vector<std::string> loadingTexts;
    std::pair<int, int> lastLoadingOnMainScreen{0, 0};
    int refreshesOfMainScreen = 0;

    // --- Friends list and random pick ----------------------------------------------------------
    void handleZulFacebookUsersListViewControllerStartedActionThatRequiresLoading() override;
    void handleZulFacebookUsersListViewControllerFinishedActionThatRequiresLoading() override;
    void handleZulFacebookUsersListViewControllerIsReadyToBeDismissedWithSelectedUser(
        const std::optional<ZulFacebookUser>& user, int result) override;
    void handleZulFacebookUsersListViewControllerShowRankingList() override { showRanking(); }
    // type: 0 a friend, 1 a random opponent.
    void tryToCreateGameWith(const std::string& userId, const std::string& name, int type);
    void dismissRandomFacebookPopup();

    // --- Social facade answers ------------------------------------------------------------------
    void handleReceivedCurrentUserFriends(const ZulFacebookUsers& friends) override;
    bool handleFinishedLogoutProcedureWithSuccess(bool success) override;
    // The opponent's picture of the current match, asked for when a race or replay began without
    // it: the race's result shows it.
    void handleReceivedPicture(const ZulFacebookUser::Picture& picture, const std::string& ForUser) override;

    // --- Game links -----------------------------------------------------------------------------
    // Keeps the link (none: the "Invalid new game" alert) and opens it half a second later.
    void handleUrl(const std::optional<std::string>& url);
    void handleSavedUrl();
    const std::optional<std::string>& savedUrl() const { return savedUrl_; }
    // The title of the line that tells that a game link (or a friend picked) leads to a match
    // already going on, shown on the home screen.
    static constexpr const char* kMatchGoingOnTitle = "Match going on";

    // --- Achievements and counts ----------------------------------------------------------------
    void justCreatedGameByFacebook(bool byFacebook);
    // Games against friends who have the game; -1 while the friends are not known, or for none.
    int numberOfFriendsPlayingWith() const override;
    void requestUser();

    // What the game core handed back this run (the last run, how many of each), for the race
    // commands and the game core's own checks.
    struct DeliveredRace {
        float tempo = 0.0f;
        std::vector<RaceFrame> corrida;  // the frames handed over
        int moto = 0;
    };
    std::optional<DeliveredRace> ultimaCorrida;
    int corridasEntregues = 0;
    int replaysTerminados = 0;
    int resultadosVistos = 0;

private:
    MultiplayerFlowManager();
    void buildScreens();
    // Shows the overlay with `text` over the front screen, without counting a request.
    void presentLoading(const std::string& text);
    // Adds a pop-up's view over the front screen, on top; Esc closes the top one.
    void addOverlay(const std::shared_ptr<MultiplayerInterfaceViewController>& popUp);
    void openOrCreateGameWith(const ZulFacebookUser& user, int type);
    void matchAlreadyGoingOn(const std::string& userId, const std::string& name);
    // Behind the front screen's own views (the friends list or a random pick takes over).
    void sendRandomPopUpToBack();
    void pushGameScreen();
    // A level past this client's: home and the update alert (true); the race is not started.
    bool recusaNivelNovo(int fase, int mundo);
    // Asks the social network for the picture of `jogo`'s opponent, as the home list does (a
    // guest has none).
    void askForOpponentPicture(const MultiplayerGame& jogo);
    std::shared_ptr<ZulFacebookUsersListViewController> friendsList_;
    std::shared_ptr<LinkToCreateGameViewController> linkScreen_;  // one for the run (the games manager answers it)
    std::vector<std::shared_ptr<MultiplayerInterfaceViewController>> overlays_;
    std::optional<std::string> savedUrl_;
    std::uint64_t observerToken_ = 0;  // the shop notification's observer
};
