// RandomGameManager: finds a random opponent. It asks the Facebook facade for a random player of
// the game (from the shared queue of players looking for an opponent) who is not among the
// excluded ids, and reports the pick to the registered parent screen: the player or nobody, with
// result 0 (a random pick), between the loading overlay's start and end.
//
//   auto& random = RandomGameManager::sharedRandomGameManager();
//   random.registerParent(&flow);
//   random.setFacebooksIdsNotAllowedDuringRandomSelection(idsInPlay);
//   random.doRandomByCurrentUser(playerId);
//
// While a pick runs, the parent and the excluded ids stay as they are and a second pick is not
// started; the facade always answers (nobody at the latest after its time limit). Main thread.
// Depends on: the Facebook facade.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "social/ZulFacebookManagerEventListener.h"

// What the Facebook friends list (and a random pick) tells the screen it was opened from.
// Results: 0 a random pick, 1 cancelled, 2 a friend chosen, 3 log out.
class ZulFacebookUsersListViewControllerParent {
public:
    virtual ~ZulFacebookUsersListViewControllerParent() = default;
    virtual void handleZulFacebookUsersListViewControllerStartedActionThatRequiresLoading() {}
    virtual void handleZulFacebookUsersListViewControllerFinishedActionThatRequiresLoading() {}
    virtual void handleZulFacebookUsersListViewControllerIsReadyToBeDismissedWithSelectedUser(
        const std::optional<ZulFacebookUser>& user, int result) {}
    virtual void handleZulFacebookUsersListViewControllerWillBeDismissed() {}
    virtual void handleZulFacebookUsersListViewControllerShowRankingList() {}
};

class RandomGameManager : public ZulFacebookManagerEventListener {
public:
    static RandomGameManager& sharedRandomGameManager();
    static void resetForTests();

    // Not owned: the parent must outlive the pick (the flow lives for the run).
    void registerParent(ZulFacebookUsersListViewControllerParent* parent);
    void deregisterParent() { parentEventListener_ = nullptr; }
    void setFacebooksIdsNotAllowedDuringRandomSelection(const std::optional<std::vector<std::string>>& ids);
    void doRandomByCurrentUser(const std::string& userId);
    void handleReceivedRandomFacebookAppUserInformation(const std::optional<ZulFacebookUser>& user) override;
    bool isWaiting() const { return isWaiting_; }
    const std::vector<std::string>& excludedIds() const { return usersFacebookIdsNotAllowedDuringRandomSelection_; }
    ZulFacebookUsersListViewControllerParent* parent() const { return parentEventListener_; }

private:
    RandomGameManager() = default;

    std::vector<std::string> usersFacebookIdsNotAllowedDuringRandomSelection_;
    ZulFacebookUsersListViewControllerParent* parentEventListener_ = nullptr;
    bool isWaiting_ = false;
};
