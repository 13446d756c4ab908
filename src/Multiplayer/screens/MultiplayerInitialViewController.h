// MultiplayerInitialViewController: the multiplayer home screen. It lists the player's games
// (one MultiplayerInitialCell a game, in the games manager's order) with the opponents' names
// and pictures from the social network, shows who is logged in and how (a guest may change the
// name shown), the progress of the background synchronisation ("Updated n of m"), and leads to
// new games, the ranking, the shop and the logout. It is the root of the multiplayer
// navigation controller (RotavoViewController); both are made once by the multiplayer flow.
// Esc leaves multiplayer, as the back button does.
//
// Main thread. The games list belongs to the games manager (read as a copy under its lock); the
// pictures are kept under a lock of their own.
// Depends on: the games manager and synchroniser, the multiplayer flow, the social facade and the
// guest account, MultiplayerUtils, analytics (time measures), platform ui.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "social/ZulFacebookManagerEventListener.h"
#include "Multiplayer/screens/MultiplayerInitialCell.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "Multiplayer/screens/MultiplayerPopUps.h"
#include "platform/ui/navigation_controller.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

class ZulFacebookListenerRelay;

// The multiplayer navigation controller, landscape only: Esc goes to the flow first (pop-ups
// over the front screen, then the front screen's own back).
class RotavoViewController : public platform::NavigationController {
public:
    using NavigationController::NavigationController;
    bool handleBackAction() override { return MultiplayerFlowManager::sharedFlowManager().backAction(); }
    bool shouldAutorotate() const { return true; }
    bool shouldAutorotateToInterfaceOrientation(int orientation) const { return orientation == 3 || orientation == 4; }
};

class MultiplayerInitialViewController : public platform::ViewController,
                                         public platform::TableDataSource,
                                         public platform::TableDelegate,
                                         public ZulFacebookManagerEventListener,
                                         public EnterTextPopUpDelegate {
public:
    static constexpr const char* kLayoutName = "MultiplayerInitialViewController";
    static constexpr int kLoginFacebook = 0;
    static constexpr int kLoginGuest = 1;

    // initWithNibName:bundle: (the platform picks the pad's and the four-inch phone's variant).
    MultiplayerInitialViewController();
    ~MultiplayerInitialViewController() override;

    bool shouldAutorotateToInterfaceOrientation(int orientation) const { return orientation == 3 || orientation == 4; }
    void setLoginType(int type) { loggedType = type; }
    int loginType() const { return loggedType; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool handleBackAction() override;

    // The synchronisation band.
    void showUpdatingGamesByGamesUpdated(int updated, int FromTotal);
    void hideUpdatingGames();
    // Tests: the band's message counter back to its start.
    static void resetBandCounterForTests();

    // Table.
    int numberOfSections(platform::TableView& table) override { return 1; }
    int numberOfRows(platform::TableView& table, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, platform::IndexPath path) override;
    void didSelectRow(platform::TableView& table, platform::IndexPath path) override {}

    // Buttons.
    void forceUpdate();
    void goBack();
    void createGame();
    void createFacebookGame();
    void goRanking();
    void goShop();
    void logout();
    void editUserName();

    void update();
    void updateTable();
    void getGameOponentsFacebookInfo();

    // Social answers.
    bool handleFinishedLogoutProcedureWithSuccess(bool success) override;
    void handleReceivedSeveralUsersInformation(const ZulFacebookUsers& users) override;
    void handleReceivedCurrentUserFriends(const ZulFacebookUsers& friends) override;
    void handleReceivedPicture(const ZulFacebookUser::Picture& picture, const std::string& ForUser) override;
    // The text-entry pop-up's answers (the guest's new name).
    void handleText(const std::string& text) override;
    void handleCancelPressed() override {}

    // Outlets.
    platform::Label* lblMyName = nullptr;
    platform::TableView* gameTable = nullptr;
    platform::View* loadingView = nullptr;
    platform::Label* lblUpdatingGames = nullptr;
    platform::View* createNewGameView = nullptr;
    platform::View* sideViewFacebookLogin = nullptr;
    platform::View* sideViewGuestLogin = nullptr;
    platform::Label* lblFacebookFirstLine = nullptr;
    platform::Label* lblFacebookSecondLine = nullptr;
    platform::Label* lblLoggedAs = nullptr;
    platform::View* viewTableFooter = nullptr;
    platform::Button* btnChangeUserName = nullptr;

    // What the screen has gathered (read by tests).
    const std::vector<std::shared_ptr<MultiplayerInitialCell>>& cells() const { return cellList; }
    const std::optional<ZulFacebookUsers>& friends() const { return friendsDictionary; }
    const ZulFacebookUsers& opponentsInfo() const { return gameOponentsFacebookInfo; }

private:
    // The alert of actions asked for before the first synchronisation.
    static void showUpdatingGamesAlert();
    ZulFacebookUser::Picture pictureFor(const std::string& facebookId);

    ZulFacebookUsers gameOponentsFacebookInfo;  // by user id; entries added, never removed
    std::map<std::string, std::weak_ptr<MultiplayerInitialCell>> oponentsAndCellsRelation;
    std::vector<std::shared_ptr<MultiplayerInitialCell>> cellList;
    std::optional<ZulFacebookUsers> friendsDictionary;
    std::mutex imageLock_;
    std::optional<std::map<std::string, ZulFacebookUser::Picture>> imageForId;  // made on the first picture
    std::set<std::string> fotosPedidas_;  // opponents whose pictures a guest has asked for
    int loggedType = kLoginGuest;
    ZulFacebookListenerRelay* relay_;
};
