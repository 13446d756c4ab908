/*
 * Answers the main menu's buttons and decides how multiplayer can be entered. A multiplayer press
 * passes the availability check, then the unlock held in Records, then the login choice. A
 * Facebook login reports back later through handleFinishedLoginProcedureWithSuccess(), while a
 * guest is logged in and started in one go; both end in startMultiplayer(), where the flow manager
 * has the last word. Which multiplayer views show is worked out again on each appearance.
 */
#include "app/MainMenuViewController.h"

#include "Multiplayer/screens/ChooseLoginTypeViewController.h"
#include "app/AppDelegate.h"
#include "app/OptionsViewController.h"
#include "app/PlayMenuViewController.h"
#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "Multiplayer/screens/MultiplayerInitialViewController.h"
#include "Multiplayer/screens/RankingViewController.h"
#include "Multiplayer/screens/ZulFacebookUsersListViewController.h"
#include "social/GuestManager.h"
#include "social/ZulFacebookManager.h"
#include "progression/screens/ShopViewController.h"
#include "platform/audio/music_player.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "progression/Records.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "services/remote_config/RemoteConfig.h"

MainMenuViewController::MainMenuViewController()
    : VantoroViewController("MainMenuViewController"),
      controladorPlayMenu(std::make_shared<PlayMenuViewController>()),
      controladorOptions(std::make_shared<OptionsViewController>()) {
    // Each name must match the layout's own, since the layout fills the member through the address
    // given here. The methods below test these pointers before using them.
    outlet("chooseMultiplayerLoginView", &chooseMultiplayerLoginView);
    outlet("buttonsWhenMultiplayerIsEnabledView", &buttonsWhenMultiplayerIsEnabledView);
    outlet("buttonsWhenMultiplayerIsDisabledView", &buttonsWhenMultiplayerIsDisabledView);
    outlet("multiplayerLock", &multiplayerLock);
    outlet("backgroundImageView", &backgroundImageView);
    outlet("playButton", &playButton);
    outlet("optionsButton", &optionsButton);
    outlet("shopButton", &shopButton);
    outlet("multiplayerButton", &multiplayerButton);
    outlet("facebookButton", &facebookButton);
    outlet("guestButton", &guestButton);
    action("goPlayMenu", [this] { goPlayMenu(); });
    action("goOptions", [this] { goOptions(); });
    action("goShop", [this] { goShop(); });
    action("goMultiplayer", [this] { goMultiplayer(); });
    action("playWithFacebook", [this] { playWithFacebook(); });
    action("playAsGuest", [this] { playAsGuest(); });
}

MainMenuViewController::~MainMenuViewController() = default;

// --- Set-up and appearance -------------------------------------------------------------------------

void MainMenuViewController::viewDidLoad() {
    VantoroViewController::viewDidLoad();
    // The menu music: made here, played by the delegate, the options and the game screen.
    auto music = std::make_shared<platform::MusicPlayer>("musicaMenu", "mp3");
    // The local pointer still refers to the player after the hand-over, so the loop setting below
    // applies to the delegate's music.
    AppDelegate::shared().setAudioPlayer(music);
    music->setNumberOfLoops(-1);
    // From here on configureMultiplayerViews() does its work; before this it returns at once.
    viewIsLoaded = true;
}

void MainMenuViewController::viewWillAppear(bool animated) {
    if (isFourInchDisplay() && backgroundImageView) backgroundImageView->setImageName("tela_inicial-568h_v3.png");
    // Repeated on each appearance, so an unlock or a remote setting changed since the last one is
    // picked up.
    configureMultiplayerViews();
    VantoroViewController::viewWillAppear(animated);
}

// Chooses the button set and then the lock, from separate conditions. Having used multiplayer in
// the past is enough to keep the multiplayer button, even while the mode is unavailable. A call
// made before the view has loaded changes nothing, and viewWillAppear() brings the views up to
// date later.
void MainMenuViewController::configureMultiplayerViews() {
    if (!viewIsLoaded) return;
    AppDelegate& app = AppDelegate::shared();
    // 1-3.
    bool comMultiplayer = MultiplayerUtils::isMultiplayerModeAvailable() ||
                          (app.recordsJogo != nullptr && app.recordsJogo->multiplayerWasActivatedInThePast);
    // Must come after the test above, because the remote switch overrules both availability and
    // past use.
    if (RemoteConfig::sharedInstance().multiplayerIsHidden) comMultiplayer = false;
    if (buttonsWhenMultiplayerIsEnabledView) buttonsWhenMultiplayerIsEnabledView->setHidden(!comMultiplayer);
    if (buttonsWhenMultiplayerIsDisabledView) buttonsWhenMultiplayerIsDisabledView->setHidden(comMultiplayer);
    // 4.
    if (app.recordsJogo)
        setMultiplayerVisibilityFromUnlocked(app.recordsJogo->isMultiplayerUnlocked(),
                                             MultiplayerUtils::isMultiplayerModeAvailable());
}

void MainMenuViewController::setMultiplayerVisibilityFromUnlocked(bool unlocked, bool andShouldUse) {
    // The lock goes away only when both are true: a player who has unlocked multiplayer while the
    // mode is unavailable (true, false) still sees it.
    if (multiplayerLock) multiplayerLock->setHidden(unlocked && andShouldUse);
}

// --- Buttons ------------------------------------------------------------------------------------------

void MainMenuViewController::goPlayMenu() { presentModalViewController(controladorPlayMenu, true); }

void MainMenuViewController::goOptions() { presentModalViewController(controladorOptions, true); }

void MainMenuViewController::goShop() {
    ShopViewController::sendShopDisplayEvent(0);  // "First Screen"
    presentShopScreen(false);
}

void MainMenuViewController::goMultiplayer() {
    // 1.
    if (!MultiplayerUtils::isMultiplayerModeAvailable()) {
        // Availability is asked before the unlock, so a player who has neither sees this pop-up
        // and not the locked one.
        MultiplayerUtils::showMultiplayerProblemsPopUp();
        return;
    }
    // 2-3.
    Records* records = AppDelegate::shared().recordsJogo;
    // Missing records count as locked.
    if (records && records->isMultiplayerUnlocked()) tryToGoToMultiplayer();
    else popUpMultiplayerLocked();
}

bool MainMenuViewController::playWithFacebook() {
    // Registered before the login starts, so an answer given during performLoginForced() still
    // reaches this screen. The true returned below means the login was requested, not that it
    // succeeded.
    ZulFacebookManager::getInstance().registerAuthenticationEventListener(this);
    ZulFacebookManager::getInstance().performLoginForced(true);
    dismiss(false);
    if (chooseMultiplayerLoginView) chooseMultiplayerLoginView->setHidden(true);
    return true;
}

bool MainMenuViewController::playAsGuest() {
    dismiss(false);
    if (chooseMultiplayerLoginView) chooseMultiplayerLoginView->setHidden(true);
    // The guest is logged in before the flow manager is asked to start, and the caller gets the
    // flow's result.
    GuestManager::sharedGuestManager().logIn();
    return startMultiplayer(true);
}

// --- Multiplayer ------------------------------------------------------------------------------------

bool MainMenuViewController::tryToGoToMultiplayer() {
    // Only opens the login choice, and true says no more than that; the flow starts once a login
    // is done.
    ChooseLoginTypeViewController::sharedChooseLoginTypeViewController().addChooseLoginToCurrentView(this, this);
    return true;
}

void MainMenuViewController::popUpMultiplayerLocked() { MultiplayerUtils::showMultiplayerLockedPopup(); }

bool MainMenuViewController::startMultiplayer(bool asGuest) {
    MultiplayerFlowManager& flow = MultiplayerFlowManager::sharedFlowManager();
    // Code 0 lets the flow in, 2 tells the player to upgrade, and any other code returns false
    // with no message from here.
    switch (flow.tryToStartMultiplayer(asGuest)) {
    case 0:
        // Dismissing comes first so that the flow is presented from this screen itself.
        dismiss(false);
        if (flow.navigationController) presentModalViewController(flow.navigationController, true);
        return true;
    case 2:
        platform::Alert::make("Wrong Version", "Please upgrade to the latest version of Vantoro in the App Store. ", this,
                              "", {"Ok"})
            ->show();
        return false;
    default:
        return false;
    }
}

bool MainMenuViewController::handleFinishedLoginProcedureWithSuccess(bool success) {
    // Starts as a non-guest, since guests come in through playAsGuest(). The start's result is not
    // passed on: true is returned even when the login or the flow fails.
    if (success) startMultiplayer(false);
    return true;
}
