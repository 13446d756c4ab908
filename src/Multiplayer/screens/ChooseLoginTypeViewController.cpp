/*
 * Picks a login without showing a screen, obtains it and hands the player over to multiplayer.
 * addChooseLoginToCurrentView stores the calling screen, the base screen and the leave callback,
 * then takes one of two ways: the guest way runs straight into startMultiplayer, while the
 * Facebook way gets there when the login's answer reaches handleFinishedLoginProcedureWithSuccess.
 * removeFromParent clears what was stored, and tellOutcome reports the end to a waiting listener.
 */
#include "Multiplayer/screens/ChooseLoginTypeViewController.h"

#include <utility>

#include "social/GuestManager.h"
#include "social/ZulFacebookManager.h"
#include "Multiplayer/GameLevelManager.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "Multiplayer/screens/MultiplayerInitialViewController.h"
#include "Multiplayer/screens/RankingViewController.h"
#include "Multiplayer/screens/ZulFacebookUsersListViewController.h"
#include "base/screens/VantoroViewController.h"
#include "base/Utils.h"
#include "services/remote_config/ZoraduvAROverEvedeza.h"

namespace {

int grupoDoTeste() {
    return ZoraduvAROverEvedeza::sharedABTestManager().getTestForTestKey(ChooseLoginTypeViewController::kTesteDeLogin);
}

}  // namespace

ChooseLoginTypeViewController::ChooseLoginTypeViewController()
    : MultiplayerInterfaceViewController(Utils::isIPad() ? "ChooseLoginTypeViewControllerIpad"
                                                         : "ChooseLoginTypeViewController") {
    action("playWithFacebook", [this] { playWithFacebook(); });
    action("playAsGuest", [this] { playAsGuest(); });
    action("cancel", [this] { cancel(); });
}

ChooseLoginTypeViewController& ChooseLoginTypeViewController::sharedChooseLoginTypeViewController() {
    // Never deleted, so the `this` handed out as login listener and alert delegate stays valid for
    // the whole run.
    static auto* instance = new ChooseLoginTypeViewController();
    return *instance;
}

void ChooseLoginTypeViewController::addChooseLoginToCurrentView(platform::ViewController* view,
                                                                VantoroViewController* baseController,
                                                                std::function<void()> leaveCalledController) {
    // Stored before the login is chosen, because the guest way uses all of it within this same
    // call.
    calledController_ = view;
    baseController_ = baseController;
    leaveCalledController_ = std::move(leaveCalledController);
    const int grupo = grupoDoTeste();
    bool facebook = false;
    if (grupo == 2) {
        facebook = true;
    } else if (grupo == 1) {
        facebook = !GuestManager::sharedGuestManager().isCurrentlyLoggedIn();
    } else {
        facebook = ZulFacebookManager::getInstance().checkIfUserIsCurrentlyLoggedIn();
    }
    if (facebook) playWithFacebook();
    else playAsGuest();
}

void ChooseLoginTypeViewController::playWithFacebook() {
    ZulFacebookManager& facebook = ZulFacebookManager::getInstance();
    // Registered before the login begins, so that an answer arriving during the call already finds
    // its listener.
    facebook.registerAuthenticationEventListener(this);
    facebook.performLoginForced(true);
}

void ChooseLoginTypeViewController::playAsGuest() {
    GuestManager::sharedGuestManager().logIn();
    startMultiplayer(GameLevelManager::kLoginGuest);
}

bool ChooseLoginTypeViewController::handleFinishedLoginProcedureWithSuccess(bool success) {
    if (success) {
        startMultiplayer(GameLevelManager::kLoginFacebook);
        return true;
    }
    // The guest fallback must come before removeFromParent, since startMultiplayer still needs the
    // base screen and the leave callback. It clears them itself, so the call below then finds
    // nothing left to clear.
    if (grupoDoTeste() != 2) playAsGuest();
    else tellOutcome(Outcome::NotStarted);  // the player stays where he was
    removeFromParent();
    return true;
}

void ChooseLoginTypeViewController::startMultiplayer(int loginType) {
    // The base screen takes every screen over it away: what the calling screen was doing ends first.
    if (auto leave = std::exchange(leaveCalledController_, nullptr)) leave();
    MultiplayerFlowManager& flow = MultiplayerFlowManager::sharedFlowManager();
    const int resultado = flow.tryToStartMultiplayer(loginType);
    // Null once removeFromParent has run; in that case nothing is dismissed or presented.
    // Otherwise the screens over the base are taken away first, and the multiplayer screens come
    // up only on result 0.
    if (baseController_) {
        baseController_->dismiss(false);
        if (resultado == 0 && flow.navigationController)
            baseController_->presentModalViewController(flow.navigationController, true);
    }
    // Only result 2 is explained to the player; any other nonzero result ends as NotStarted
    // without an alert.
    if (resultado == 2)
        platform::Alert::make("Wrong Version", "Please upgrade to the latest version of Vantoro in the App Store. ", this,
                              "", {"Ok"})
            ->show();
    // Cleared before the outcome is told, so that a listener which begins another choice does not
    // have its screens wiped afterwards.
    removeFromParent();
    tellOutcome(resultado != 0                                  ? Outcome::NotStarted
                : loginType == GameLevelManager::kLoginGuest ? Outcome::Guest
                                                              : Outcome::Social);
}

void ChooseLoginTypeViewController::tellOutcome(Outcome outcome) {
    // The member is emptied first, so a listener may register its successor from within its own
    // call.
    if (auto listener = std::exchange(outcomeListener_, nullptr)) listener(outcome);
}

void ChooseLoginTypeViewController::removeFromParent() {
    removeViewFromParent();
    calledController_ = nullptr;
    baseController_ = nullptr;
    // A leave callback that has not run by now is dropped, so the calling screen keeps what it was
    // doing.
    leaveCalledController_ = nullptr;
}
