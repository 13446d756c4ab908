/*
 * Drives the ranking screen as a chain of requests and answers. update asks the ranking manager
 * for the current tab's list; the answer stores the rows and asks for the players' information,
 * and that answer in turn asks for their pictures. Answers come in through two relays, both
 * detached by the destructor. What arrives is stored under a lock and then shown by reloading the
 * table, whose callbacks read it back. hasLoadedInformation decides which of the two views is
 * visible and whether the table reports any rows.
 */
#include "Multiplayer/screens/RankingViewController.h"

#include <memory>
#include <vector>

#include "social/ZulFacebookListenerRelay.h"
#include "social/ZulFacebookManager.h"
#include "Multiplayer/GameLevelManager.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "base/screens/VantoroViewController.h"
#include "base/layout_types.h"

// Stands in for the screen as the ranking manager's requester, which may answer after the
// screen has gone; kept for the run (one small object per visit).
class RankingViewController::RankingRelay final : public RankingManagerDelegate {
public:
    static RankingRelay* make(RankingViewController* screen) {
        static auto* relays = new std::vector<std::unique_ptr<RankingRelay>>();
        // The returned raw pointer stays valid as the vector grows, because growth moves the
        // unique_ptrs and not the relays they own.
        relays->emplace_back(new RankingRelay(screen));
        return relays->back().get();
    }
    explicit RankingRelay(RankingViewController* screen) : screen_(screen) {}
    // After this a late answer finds a null screen_ and is dropped.
    void detach() { screen_ = nullptr; }
    void handleReceiveGeneralRankingList(const std::vector<RankingUnit>& list) override {
        if (screen_) screen_->handleReceiveGeneralRankingList(list);
    }

private:
    RankingViewController* screen_;
};

RankingViewController::RankingViewController(std::string userId)
    : ViewController(kLayoutName),
      currentUserId(std::move(userId)),
      relay_(ZulFacebookListenerRelay::make(this)),
      rankingRelay_(RankingRelay::make(this)) {
    RankingViewCell::registerLayoutType();
    // Its layout places the shell's labels and buttons by name.
    registerShellLayoutTypes();
    outlet("loadingView", &loadingView);
    outlet("rankingView", &rankingView);
    outlet("imgTabHeader", &imgTabHeader);
    outlet("rankingTable", &rankingTable);
    action("back", [this] { back(); });
    action("createNewGame", [this] { createNewGame(); });
    action("goShop", [this] { goShop(); });
    action("showFriendsRanking", [this] { showFriendsRanking(); });
    action("showGameFriendsRanking", [this] { showGameFriendsRanking(); });
}

RankingViewController::~RankingViewController() {
    relay_->detach();
    rankingRelay_->detach();
}

void RankingViewController::viewDidLoad() {
    // One layout for both phones: on the four-inch one the screen is centred.
    VantoroViewController::centreOnFourInchDisplay(view());
    if (rankingTable) {
        rankingTable->dataSource = this;
        rankingTable->setBackgroundColor(platform::Color::clear());
    }
    // The first visit starts on tab 0, and update makes the first request; the data source is
    // already set by then.
    currentType = 0;
    update();
}

void RankingViewController::viewWillAppear(bool) { updateViews(); }

bool RankingViewController::handleBackAction() {
    back();
    return true;
}

void RankingViewController::updateViews() {
    if (loadingView) loadingView->setHidden(hasLoadedInformation);
    if (rankingView) rankingView->setHidden(!hasLoadedInformation);
}

void RankingViewController::update() {
    // 1.
    hasLoadedInformation = false;
    if (imgTabHeader) imgTabHeader->setImageName(currentType == 1 ? "PDMulti_player-topoB.png" : "PDMulti_player-topoA.png");
    updateViews();
    // 2-3.
    RankingManager& ranking = RankingManager::sharedRankingManager();
    // The games are handed over before the request, so the manager has the current ones when it is
    // asked for the list.
    ranking.setAllUserPlayingGames(GameLevelManager::sharedGameLevelManager().getAllUserCurrentlyPlayingGames());
    ranking.requestGeneralRankingList(rankingRelay_, currentUserId, currentType);
}

void RankingViewController::back() { MultiplayerFlowManager::sharedFlowManager().callMainController(); }
void RankingViewController::createNewGame() { MultiplayerFlowManager::sharedFlowManager().createNewGame(); }
void RankingViewController::goShop() { MultiplayerFlowManager::sharedFlowManager().showShop(); }

void RankingViewController::showFriendsRanking() {
    currentType = 0;
    update();
}

void RankingViewController::showGameFriendsRanking() {
    currentType = 1;
    update();
}

void RankingViewController::handleReceiveGeneralRankingList(const std::vector<RankingUnit>& list) {
    // 1.
    if (!list.empty()) {
        {
            // Held for the copy alone. std::mutex is not recursive, and numberOfRows takes this
            // same lock, so a reload that asked for rows inside this block would lock it twice.
            std::lock_guard trava(rankingLock_);
            rankingArray = list;
        }
        // Must be set before the reload, since numberOfRows gives 0 while it is false.
        hasLoadedInformation = true;
        if (rankingTable) rankingTable->reloadData();
    }
    // 2.
    updateViews();
    getGameOponentsFacebookInfo();
}

std::vector<RankingUnit> RankingViewController::rows() const {
    std::lock_guard trava(rankingLock_);
    return rankingArray;
}

void RankingViewController::getGameOponentsFacebookInfo() {
    std::vector<std::string> ids;
    // rows() returns a copy, so the loop runs without holding the lock. Guests are left out of the
    // request; if the list holds nobody else, the chain ends here.
    for (const RankingUnit& linha : rows())
        if (!MultiplayerUtils::isUserIdOfGuest(linha.identifier)) ids.push_back(linha.identifier);
    if (!ids.empty()) ZulFacebookManager::getInstance().requestUsersInfo(ids, false, relay_);
}

void RankingViewController::handleReceivedSeveralUsersInformation(const ZulFacebookUsers& users) {
    std::vector<std::string> ids;
    {
        std::lock_guard trava(infoLock_);
        gameOponentsFacebookInfo = users;
        // The ids are gathered under the lock, but the reload and the picture request wait until
        // it is released.
        for (const auto& [id, user] : users) ids.push_back(id);
    }
    if (rankingTable) rankingTable->reloadData();
    if (!ids.empty()) ZulFacebookManager::getInstance().requestPicturesForUsers(ids, relay_);
}

void RankingViewController::handleReceivedPicture(const ZulFacebookUser::Picture& picture, const std::string& userId) {
    {
        std::lock_guard trava(imageLock_);
        if (!imageForId) imageForId.emplace();
        (*imageForId)[userId] = picture;
    }
    // Reloading is what brings the picture on screen: cellForRow builds the rows anew and looks
    // each player up in imageForId.
    if (rankingTable) rankingTable->reloadData();
}

int RankingViewController::numberOfRows(platform::TableView&, int) {
    if (!hasLoadedInformation) return 0;
    std::lock_guard trava(rankingLock_);
    return static_cast<int>(rankingArray.size());
}

std::shared_ptr<platform::TableViewCell> RankingViewController::cellForRow(platform::TableView&, platform::IndexPath path) {
    // 1.
    auto cell = RankingViewCell::load();
    // If the layout gives no cell, an empty plain one is returned so that the table still gets a
    // row.
    if (!cell) return std::make_shared<platform::TableViewCell>();
    // 2.
    std::optional<RankingUnit> linha;
    size_t total = 0;
    {
        std::lock_guard trava(rankingLock_);
        total = rankingArray.size();
        // The row is copied out so that filling the cell needs no ranking lock. A path outside the
        // list leaves linha empty, and the cell is returned unfilled.
        if (path.row >= 0 && static_cast<size_t>(path.row) < total) linha = rankingArray[static_cast<size_t>(path.row)];
    }
    // 3.
    if (!linha) return cell;
    cell->setRankingUnit(*linha, path.row == 0, static_cast<size_t>(path.row) + 1 == total, path.row);
    // Taken after the ranking lock has been released; the two are never held together here, so no
    // locking order between them has to be kept.
    std::lock_guard trava(imageLock_);
    if (imageForId)
        if (auto it = imageForId->find(linha->identifier); it != imageForId->end()) cell->setPhoto(it->second);
    return cell;
}
