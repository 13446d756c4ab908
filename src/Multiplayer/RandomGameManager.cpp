// A random opponent through the Facebook facade (see RandomGameManager.h).
#include "Multiplayer/RandomGameManager.h"

#include "social/ZulFacebookManager.h"

// The instance is never deleted, so references to it stay valid until the process ends.
RandomGameManager& RandomGameManager::sharedRandomGameManager() {
    static auto* manager = new RandomGameManager();
    return *manager;
}

// Assigns a fresh object over the existing one, so references already handed out stay usable and
// see the cleared state.
void RandomGameManager::resetForTests() { sharedRandomGameManager() = RandomGameManager(); }

void RandomGameManager::registerParent(ZulFacebookUsersListViewControllerParent* parent) {
    if (!isWaiting_) parentEventListener_ = parent;
}

void RandomGameManager::setFacebooksIdsNotAllowedDuringRandomSelection(const std::optional<std::vector<std::string>>& ids) {
    if (!isWaiting_) usersFacebookIdsNotAllowedDuringRandomSelection_ = ids.value_or(std::vector<std::string>{});
}

// Works as one half of a pair with handleReceivedRandomFacebookAppUserInformation: the flag raised
// here is lowered only there, so each pick depends on the facade's answer. It goes up before the
// request, so even an answer given during the call finds it set.
void RandomGameManager::doRandomByCurrentUser(const std::string& userId) {
    if (isWaiting_) return;
    isWaiting_ = true;
    if (parentEventListener_) parentEventListener_->handleZulFacebookUsersListViewControllerStartedActionThatRequiresLoading();
    ZulFacebookManager::getInstance().requestRandomFacebookAppUserWithUserIdNotIn(
        usersFacebookIdsNotAllowedDuringRandomSelection_, false, this, userId);
}

void RandomGameManager::handleReceivedRandomFacebookAppUserInformation(const std::optional<ZulFacebookUser>& user) {
    // Lowered before the parent is told, because the setters and a new pick are ignored while it
    // is up.
    isWaiting_ = false;
    if (parentEventListener_) {
        parentEventListener_->handleZulFacebookUsersListViewControllerIsReadyToBeDismissedWithSelectedUser(user, 0);
        parentEventListener_->handleZulFacebookUsersListViewControllerFinishedActionThatRequiresLoading();
    }
}
