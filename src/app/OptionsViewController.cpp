/*
 * Runs the settings screen and the two static screens opened from it. The constructors tie the
 * layout's outlet and action names to members, and an outlet is tested for null wherever it is
 * used. The music and sound flags live in the application delegate: a toggle changes the flag
 * there first and then sets the switch to match. configureHelpAndAccountView() decides between the
 * account area and the help button, before each appearance and again after a logout. A logout runs
 * from the account panel through handlePerformLogout() to the multiplayer flow, with this screen
 * registered for the answer.
 */
#include "app/OptionsViewController.h"

#include "app/AppDelegate.h"
#include "app/MainMenuViewController.h"
#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "social/GuestManager.h"
#include "social/ZulFacebookManager.h"
#include "platform/audio/music_player.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/switch_control.h"
#include "progression/Records.h"

// --- Help and unlock ---------------------------------------------------------------------------------

StaticScreenViewController::StaticScreenViewController(std::string className)
    : VantoroViewController(std::move(className)) {
    // Bound once for both static screens, so a subclass supplies nothing but its class name.
    outlet("backButton", &backButton);
    action("goBack", [this] { goBack(); });
}

bool StaticScreenViewController::handleBackAction() {
    goBack();
    return true;
}

// --- Options -----------------------------------------------------------------------------------------

OptionsViewController::OptionsViewController()
    : VantoroViewController("OptionsViewController"),
      controladorHelp(std::make_shared<HelpViewController>()),
      controladorUnlock(std::make_shared<UnlockViewController>()) {
    // Each string is the key to the layout files: a member can be renamed freely, its string only
    // together with them.
    outlet("musicSwitch", &musicSwitch);
    outlet("soundFXSwitch", &soundFXSwitch);
    outlet("reset", &reset);
    outlet("helpButton", &helpButton);
    outlet("unlockButton", &unlockButton);
    outlet("backButton", &backButton);
    outlet("accountButton", &accountButton);
    outlet("viewFacebookLogin", &viewFacebookLogin);
    outlet("facebookButtonLabel", &facebookButtonLabel);
    action("goBack", [this] { goBack(); });
    action("goHelp", [this] { goHelp(); });
    action("goUnlock", [this] { goUnlock(); });
    action("toggleMusic", [this] { toggleMusic(); });
    action("toggleSoundFX", [this] { toggleSoundFX(); });
    action("resetRecords", [this] { resetRecords(); });
    action("handleFacebookButtonWasPressed", [this] { handleFacebookButtonWasPressed(); });
}

OptionsViewController::~OptionsViewController() = default;

void OptionsViewController::viewDidLoad() {
    VantoroViewController::viewDidLoad();
    if (reset) reset->setHidden(true);
}

// The flags are read again at every appearance, so a change made elsewhere shows the next time the
// screen opens.
void OptionsViewController::viewWillAppear(bool animated) {
    configureHelpAndAccountView();
    const AppDelegate& app = AppDelegate::shared();
    if (musicSwitch) musicSwitch->setOn(app.playMusic);
    if (soundFXSwitch) soundFXSwitch->setOn(app.playSoundFX);
    VantoroViewController::viewWillAppear(animated);
}

void OptionsViewController::goBack() { dismiss(true); }

// isViewLoaded() is asked before view(), so the test does not touch a view that has not been
// loaded. With the panel open, one back press closes it and a second one leaves the screen.
bool OptionsViewController::handleBackAction() {
    // The account panel, when it is shown, closes first.
    if (accountInfoViewController && accountInfoViewController->isViewLoaded() &&
        accountInfoViewController->view()->superview() != nullptr) {
        handleCancelAccountInformationExhibition();
        return true;
    }
    goBack();
    return true;
}

// The help and unlock screens are made in the constructor, and the same object is presented each
// time.
void OptionsViewController::goHelp() { presentModalViewController(controladorHelp, true); }

void OptionsViewController::goUnlock() { presentModalViewController(controladorUnlock, true); }

// The new state comes from the delegate's flag, not from the switch: with playMusic true, the call
// stores false, turns the switch off and stops the player. Without a player only the flag and the
// switch change.
void OptionsViewController::toggleMusic() {
    AppDelegate& app = AppDelegate::shared();
    const bool ligada = !app.playMusic;
    app.setPlayMusic(ligada);
    if (musicSwitch) musicSwitch->setOn(ligada);
    if (app.audioPlayer) {
        if (ligada) app.audioPlayer->play();
        else app.audioPlayer->stop();
    }
}

// The flag is read back after it is set, so the switch shows what the delegate really holds.
void OptionsViewController::toggleSoundFX() {
    AppDelegate& app = AppDelegate::shared();
    app.setPlaySoundFX(!app.playSoundFX);
    if (soundFXSwitch) soundFXSwitch->setOn(app.playSoundFX);
}

void OptionsViewController::resetRecords() {
    if (Records* records = AppDelegate::shared().recordsJogo) records->reset();
}

// Either login is enough; the guest account is asked only when there is no Facebook login.
bool OptionsViewController::hasLogin() {
    return ZulFacebookManager::getInstance().checkIfUserIsCurrentlyLoggedIn() ||
           GuestManager::sharedGuestManager().isCurrentlyLoggedIn();
}

void OptionsViewController::configureHelpAndAccountView() {
    // 1.
    Records* records = AppDelegate::shared().recordsJogo;
    // Missing records count as multiplayer not unlocked.
    const bool oferecido = MultiplayerConfiguration::sharedMultiplayerConfiguration().shouldUseMultiplayer() &&
                           records != nullptr && records->isMultiplayerUnlocked();
    // 2-3. Without a login the area is not shown: the help button takes its place.
    const bool mostraConta = oferecido && hasLogin();
    // The area needs the configuration, the unlock and a login together. Unlocked but logged out,
    // for instance, it is hidden and the help button shows.
    if (viewFacebookLogin) viewFacebookLogin->setHidden(!mostraConta);
    if (facebookButtonLabel && oferecido) facebookButtonLabel->setText(hasLogin() ? "Account" : "Login");
    // 4.
    if (helpButton) helpButton->setHidden(viewFacebookLogin != nullptr && !viewFacebookLogin->isHidden());
}

// The login is checked at the press itself, so a player who has lost it since the last layout goes
// to the main menu's multiplayer entry instead of an account panel.
void OptionsViewController::handleFacebookButtonWasPressed() {
    // 1.
    if (!hasLogin()) {
        if (MainMenuViewController* menu = AppDelegate::shared().controladorMainMenu) menu->tryToGoToMultiplayer();
        return;
    }
    // 2.
    if (!accountInfoViewController) {
        // Its layout file names the class; the platform picks the pad's variant.
        accountInfoViewController = std::make_shared<ZulFacebookUserAccountViewController>();
        accountInfoViewController->setIsLogoutButtonEnabled(true);
        accountInfoViewController->setParentEventListener(this);
    }
    // 3.
    view()->addSubview(accountInfoViewController->sharedView());
    // The panel is a subview and not a presented screen, which is why handleBackAction() looks for
    // its superview. It is refreshed on every press because the controller is reused.
    view()->bringSubviewToFront(accountInfoViewController->view());
    accountInfoViewController->updateViewController();
}

// Only the view is taken out; the controller stays for the next press.
void OptionsViewController::handleCancelAccountInformationExhibition() {
    if (accountInfoViewController && accountInfoViewController->isViewLoaded())
        accountInfoViewController->view()->removeFromSuperview();
}

void OptionsViewController::handlePerformLogout() {
    handleCancelAccountInformationExhibition();
    // Registered before logout() is called, so that an answer given at once is not missed.
    ZulFacebookManager::getInstance().registerAuthenticationEventListener(this);
    MultiplayerFlowManager::sharedFlowManager().logout();
}

// The result is not read: the layout follows hasLogin(), so a player who is still logged in keeps
// the account area.
bool OptionsViewController::handleFinishedLogoutProcedureWithSuccess(bool) {
    configureHelpAndAccountView();
    return true;
}
