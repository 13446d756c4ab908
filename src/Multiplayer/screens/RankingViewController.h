// RankingViewController: the multiplayer ranking: players with their pictures, names and win
// counts, the first three with trophies, in two tabs (type 0 the player's friends, type 1 the
// opponents of his games; RankingManager builds both). The screen asks for a list, waits behind
// its loading view until a non-empty one arrives, shows the rows, then fetches the players'
// pictures. The multiplayer flow pushes it (showRanking) for one visit; back (Esc too) returns
// to the home screen.
// Main thread; the list and the pictures are kept under locks of their own.
// Depends on: RankingManager, the games manager, the multiplayer flow, the social facade,
// MultiplayerUtils, platform ui.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "social/ZulFacebookManagerEventListener.h"
#include "Multiplayer/RankingManager.h"
#include "Multiplayer/screens/RankingViewCell.h"
#include "platform/ui/table_view.h"
#include "platform/ui/view_controller.h"

class ZulFacebookListenerRelay;

class RankingViewController : public platform::ViewController,
                              public platform::TableDataSource,
                              public ZulFacebookManagerEventListener,
                              public RankingManagerDelegate {
public:
    static constexpr const char* kLayoutName = "RankingViewController";

    // initWithNibName:bundle:UserId: (the platform picks the pad's variant).
    explicit RankingViewController(std::string UserId);
    ~RankingViewController() override;

    bool shouldAutorotateToInterfaceOrientation(int orientation) const { return orientation == 3 || orientation == 4; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool handleBackAction() override;

    int numberOfSections(platform::TableView& table) override { return 1; }
    int numberOfRows(platform::TableView& table, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table, platform::IndexPath path) override;

    void updateViews();
    void update();
    // Buttons.
    void back();
    void createNewGame();
    void goShop();
    void showFriendsRanking();
    void showGameFriendsRanking();
    void showGlobalLeaderboard() {}

    void handleReceiveGeneralRankingList(const std::vector<RankingUnit>& list) override;
    void getGameOponentsFacebookInfo();
    void handleReceivedSeveralUsersInformation(const ZulFacebookUsers& users) override;
    void handleReceivedPicture(const ZulFacebookUser::Picture& picture, const std::string& ForUser) override;

    bool isLoaded() const { return hasLoadedInformation; }
    int currentRankingType() const { return currentType; }
    std::vector<RankingUnit> rows() const;

    // Outlets.
    platform::View* loadingView = nullptr;
    platform::View* rankingView = nullptr;
    platform::ImageView* imgTabHeader = nullptr;
    platform::TableView* rankingTable = nullptr;

private:
    class RankingRelay;

    bool hasLoadedInformation = false;
    mutable std::mutex rankingLock_;
    std::vector<RankingUnit> rankingArray;
    std::string currentUserId;
    int currentType = 0;
    std::mutex infoLock_;
    ZulFacebookUsers gameOponentsFacebookInfo;
    std::mutex imageLock_;
    std::optional<std::map<std::string, ZulFacebookUser::Picture>> imageForId;  // made on the first picture
    ZulFacebookListenerRelay* relay_;
    RankingRelay* rankingRelay_;
};
