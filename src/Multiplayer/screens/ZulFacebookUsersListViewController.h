// ZulFacebookUsersListViewController: the friends list from which the player starts a new
// multiplayer game. Normally it lists the friends who play the game, each with a play button; in
// invite mode (the side button, which first opens the social network's request dialog) it lists
// the friends who do not, each with a button that invites him on his wall. It also offers a
// random opponent. More than 20 friends are grouped in letter sections with an index. The
// multiplayer flow makes one per use, pushes it and hears the outcome through the parent:
// 0 random opponent, 1 back (Esc too), 2 friend chosen, 3 logout.
//
// Letter sections group by the initial letter regardless of case ("alice" and "Anna" under A),
// one section a letter however the names sort, names of one character included; a friend
// without a name goes under "#".
//
// Main thread; the friends' answer is moved to the main run loop before the list is rebuilt. A
// friends request that gets no answer within 60 s ends the loading with the empty list.
// Depends on: the social facade, the dialog manager, RandomGameManager (random pick and the
// parent protocol), MultiplayerConfiguration (invitations sent), platform ui.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "social/ZulFacebookDialogManager.h"
#include "social/ZulFacebookManagerEventListener.h"
#include "social/ZulFacebookUserAccountViewController.h"
#include "Multiplayer/screens/ZulFacebookUserCell.h"
#include "Multiplayer/RandomGameManager.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

namespace platform {
class Timer;
}
class ZulFacebookListenerRelay;

class ZulFacebookUsersListViewController : public platform::ViewController,
                                           public platform::TableDataSource,
                                           public platform::TableDelegate,
                                           public ZulFacebookManagerEventListener,
                                           public ZulFacebookUserCellEventListener,
                                           public ZulFacebookDialogManagerEventListener,
                                           public ZulFacebookManagerDialogRequestEventListener,
                                           public ZulFacebookUserAccountViewControllerParentEventListener {
public:
    static constexpr const char* kLayoutName = "ZulFacebookUsersListViewController";
    static constexpr int kResultRandom = 0;
    static constexpr int kResultBack = 1;
    static constexpr int kResultFriend = 2;
    static constexpr int kResultLogout = 3;
    static constexpr size_t kMaxUsersWithoutSections = 20;
    static constexpr double kFriendsTimeOut = 60;
    static constexpr const char* kGeneralRequestMessage = "Let's play Vantoro - by Kivora together.";

    // initWithNibName:bundle:CurrentUserName: (the platform picks the variant by device).
    explicit ZulFacebookUsersListViewController(std::optional<std::string> CurrentUserName);
    ~ZulFacebookUsersListViewController() override;

    bool shouldAutorotateToInterfaceOrientation(int orientation) const { return orientation == 3 || orientation == 4; }
    void registerParent(ZulFacebookUsersListViewControllerParent* parent);
    void deregisterParent() { parentEventListener = nullptr; }
    void setUsersThatMustNotBeDisplayed(const std::optional<std::vector<std::string>>& ids);
    void setFacebooksIdsNotAllowedDuringRandomSelection(const std::optional<std::vector<std::string>>& ids,
                                                        const std::string& ByUserId);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool handleBackAction() override;

    void reloadMyFriends();
    void reloadAllMyFriends();
    void handleReceivedCurrentUserFriends(const ZulFacebookUsers& friends) override;
    void handleReceivedPicture(const ZulFacebookUser::Picture& picture, const std::string& ForUser) override;
    // Buttons: the side button (invite mode), the random opponent, back.
    void checkAccountInformation();
    void getRandomFacebookAppUser();
    void goBack();
    void handleActionButtonWasPressed(const std::string& userId) override;
    void sendReadyToBeDismissedEventToParentWithSelectedUserId(const std::string& userId, int AndResult);
    void sendReadyToBeDismissedEventToParentWithSelectedUser(const std::optional<ZulFacebookUser>& user, int AndResult);
    void handleFinishedDialogActionWithStatus(int status) override;
    void handleDialogExhibitionFinishedWithSuccessAndCompletedAction(bool completed) override;
    void handleDialogExhibitionFailed() override {}
    void clearAllLists();
    // Answers the game never sends the list (a random pick answers the parent itself).
    void handleReceivedRandomFacebookAppUserInformation(const std::optional<ZulFacebookUser>& user) override;
    void handlePerformLogout() override { sendReadyToBeDismissedEventToParentWithSelectedUser(std::nullopt, kResultLogout); }
    void handleCancelAccountInformationExhibition() override {}

    // Table.
    int numberOfSections(platform::TableView& table) override;
    int numberOfRows(platform::TableView& table, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, platform::IndexPath path) override;
    std::string titleForHeader(platform::TableView& table, int section) override;
    std::shared_ptr<platform::View> viewForHeader(platform::TableView& table, int section) override;
    std::vector<std::string> sectionIndexTitles(platform::TableView& table) override;
    int sectionForIndexTitle(platform::TableView& table, const std::string& title, int index) override { return index; }
    void didSelectRow(platform::TableView& table, platform::IndexPath path) override;

    // The section letter of a name: its first character, letters in upper case; "#" for none.
    static std::string initialLetter(const std::optional<std::string>& name);

    // What the list holds (read by tests).
    bool isInInviteMode() const { return isOnInviteMode; }
    bool loading() const { return isLoading; }
    const std::vector<std::string>& sortedIds() const { return usersFacebookSortedIds; }
    const std::vector<std::string>& sectionLetters() const { return friendsInitialLetter; }
    const std::map<std::string, std::vector<ZulFacebookUser>>& sections() const { return friendsByInitialLetter; }
    static bool hasInvited(const std::string& userId);

    // Outlets.
    platform::TableView* usersTable = nullptr;
    platform::View* noUsersViewToBeDisplayed = nullptr;
    platform::Label* noUsersTextLabel = nullptr;
    platform::Label* facebookSideLabel = nullptr;

private:
    void prepareListOfFriendsByInitialLetter();
    void startedLoading();
    void friendsTimedOut();
    void showEmptyPanel(bool receivedFriends);
    // Whether the list is long enough to show letter sections.
    bool inSections() const { return usersFacebookSortedIds.size() > kMaxUsersWithoutSections; }
    std::optional<std::string> userIdAt(platform::IndexPath path) const;

    std::optional<std::vector<std::string>> usersFacebookIdsThatMustNotBeDisplayed;
    ZulFacebookUsers usersFacebookInfo;
    std::optional<std::string> friendToInvite;
    std::vector<std::string> usersFacebookSortedIds;
    std::map<std::string, std::weak_ptr<ZulFacebookUserCell>> usersCells;
    ZulFacebookUsersListViewControllerParent* parentEventListener = nullptr;  // the flow, which lives for the run
    std::optional<std::vector<std::string>> usersFacebookIdsNotAllowedDuringRandomSelection;
    bool isOnInviteMode = false;
    bool isLoading = false;
    std::optional<std::string> currentUserName;
    std::string currentUserId;
    std::vector<std::string> friendsInitialLetter;
    std::map<std::string, std::vector<ZulFacebookUser>> friendsByInitialLetter;
    std::recursive_mutex lock_;  // the rows and the pictures
    std::shared_ptr<platform::Timer> friendsTimer_;
    ZulFacebookListenerRelay* relay_;
};
