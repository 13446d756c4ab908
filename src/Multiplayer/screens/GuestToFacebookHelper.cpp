/*
 * Chains the steps of a guest's move through callbacks, each starting the next request with this
 * object as listener. Login leads to the current-user request, that to the question about existing
 * games, and that to the migration or straight to the login. The path ends in
 * proceedToFacebookLogin or problemHappenedLoginAsGuest. guestUser and userToMigrate carry the two
 * accounts between steps, and currentUserTimer_ is set only while the user's details are awaited.
 */
#include "Multiplayer/screens/GuestToFacebookHelper.h"

#include "social/GuestManager.h"
#include "social/ZulFacebookManager.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"

namespace {

MultiplayerFlowManager& flow() { return MultiplayerFlowManager::sharedFlowManager(); }

}  // namespace

GuestToFacebookHelper& GuestToFacebookHelper::sharedGuestToFacebookHelper() {
    static auto* helper = new GuestToFacebookHelper();
    return *helper;
}

void GuestToFacebookHelper::migrateGuestAccountToFacebook() {
    // 1.
    GuestManager& guest = GuestManager::sharedGuestManager();
    // Captured before the logout below, because the migration request needs the guest's identity
    // after the guest session has ended. Without a stored guest id, this device's id stands in.
    guestUser = User(guest.getGuestId().value_or(GuestManager::guestIdOfThisDevice()), guest.getGuestName());
    // 2.
    flow().showLoading("Checking with facebook");
    flow().logout();
    // 3.
    ZulFacebookManager::getInstance().registerAuthenticationEventListener(this);
    ZulFacebookManager::getInstance().performLoginForced(true);
}

bool GuestToFacebookHelper::handleFinishedLoginProcedureWithSuccess(bool success) {
    // 4.
    if (!success) {
        problemHappenedLoginAsGuest();
        return true;
    }
    stopWaitingForUser();
    // The timer is armed before the request goes out: an answer that finds no timer is dropped as
    // late, so even an immediate answer must find it set.
    currentUserTimer_ = platform::RunLoop::main().after(kCurrentUserTimeOut, [this] {
        currentUserTimer_.reset();
        platform::logLine("guest move: the signed-in player's name did not come; playing on as the guest");
        problemHappenedLoginAsGuest();
    });
    ZulFacebookManager::getInstance().requestCurrentUserInformationWithPicture(false, this);
    return true;
}

void GuestToFacebookHelper::stopWaitingForUser() {
    if (currentUserTimer_) currentUserTimer_->invalidate();
    currentUserTimer_.reset();
}

void GuestToFacebookHelper::handleReceivedCurrentUserInformation(const std::optional<ZulFacebookUser>& user) {
    if (!currentUserTimer_) return;  // too late: the move already fell back to the guest
    stopWaitingForUser();
    // 5.
    if (!user) {
        problemHappenedLoginAsGuest();
        return;
    }
    // The pair only swaps the overlay's text: with a loading count of 1, showLoading makes it 2
    // and dismissLoading brings it back to 1, so the overlay stays.
    flow().showLoading("Retrieving games");
    flow().dismissLoading();
    userToMigrate = user;
    GameSyncronizer::sharedGameSyncronizer().requestIfUserHasGames(user->facebookId, this);
}

// An account that has games is never merged with the guest's; the player simply continues with
// that account.
void GuestToFacebookHelper::handleUserHasGames(bool hasGames) {
    // 6.
    if (hasGames || !userToMigrate || !guestUser) {
        proceedToFacebookLogin();
        return;
    }
    GameSyncronizer::sharedGameSyncronizer().requestMigrateGuest(*guestUser, User(userToMigrate->facebookId, userToMigrate->name),
                                                                 this);
}

void GuestToFacebookHelper::handleFinishedMigratingSucess(bool success) {
    // 7.
    if (success) {
        proceedToFacebookLogin();
        return;
    }
    // The fallback runs first, so the pop-up appears over the restarted guest session.
    problemHappenedLoginAsGuest();
    flow().showPopUpWithTitle("Problem", "There was a problem logging on facebook. Still playing as a Guest. Please try again later",
                              true);
}

void GuestToFacebookHelper::proceedToFacebookLogin() {
    flow().dismissLoading();
    if (flow().tryToStartMultiplayer(false) == 0)
        flow().callMainController();
    else
        flow().showPopUpWithTitle("Problem migrating to facebook", "There was a problem logging on facebook. Please try again later",
                                  false);
}

void GuestToFacebookHelper::problemHappenedLoginAsGuest() {
    stopWaitingForUser();
    flow().dismissLoading();
    GuestManager::sharedGuestManager().logIn();
    if (flow().tryToStartMultiplayer(true) == 0)
        flow().callMainController();
    else
        flow().showPopUpWithTitle("Problem migrating to facebook", "There was a problem logging on facebook. Please try again later",
                                  false);
}
