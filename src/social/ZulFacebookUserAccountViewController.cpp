/*
 * Fills the account panel from one of two sources and passes its button presses to the parent
 * listener. Each appearance starts a refresh: a social-network login is queried through the relay
 * and answered in the handleReceived callbacks, while a guest's name is set directly. Both paths
 * end in setUserImage, which changes just the parts it is given.
 */
#include "social/ZulFacebookUserAccountViewController.h"

#include "social/GuestManager.h"
#include "social/ZulFacebookListenerRelay.h"
#include "social/ZulFacebookManager.h"
#include "base/screens/VantoroViewController.h"
#include "base/layout_types.h"

ZulFacebookUserAccountViewController::ZulFacebookUserAccountViewController()
    : ViewController(kLayoutName), relay_(ZulFacebookListenerRelay::make(this)) {
    // Its layout places the shell's labels and buttons by name.
    registerShellLayoutTypes();
    // These pointers start null and are bound by name, which is why the code below tests them
    // before use.
    outlet("userImageView", &userImageView);
    outlet("userNameLabel", &userNameLabel);
    outlet("facebookButtonLabel", &facebookButtonLabel);
    action("handleFacebookButtonWasPressed", [this] { handleFacebookButtonWasPressed(); });
    action("cancelExhibition", [this] { cancelExhibition(); });
}

// The relay points back to this panel and is handed out with requests, so the link is cut before
// the panel goes.
ZulFacebookUserAccountViewController::~ZulFacebookUserAccountViewController() { relay_->detach(); }

void ZulFacebookUserAccountViewController::viewDidLoad() {
    // On a four-inch phone the panel's backdrop covers the whole screen, its card in the middle.
    VantoroViewController::centreOnFourInchDisplay(view());
    updateButtonLabel();
}

void ZulFacebookUserAccountViewController::viewWillAppear(bool) { updateViewController(); }

void ZulFacebookUserAccountViewController::updateViewController() {
    ZulFacebookManager& facebook = ZulFacebookManager::getInstance();
    // A social login wins over a guest one; with neither, the panel keeps what it shows.
    if (facebook.checkIfUserIsCurrentlyLoggedIn()) {
        facebook.requestCurrentUserInformationWithPicture(true, relay_);
        return;
    }
    GuestManager& convidado = GuestManager::sharedGuestManager();
    if (convidado.isCurrentlyLoggedIn()) setUserImage(nullptr, convidado.getGuestName());
}

void ZulFacebookUserAccountViewController::handleReceivedCurrentUserInformation(const std::optional<ZulFacebookUser>& user) {
    if (!user) return;
    setUserImage(user->squarePicture, user->name);
    // The current-user answer carries no picture: the player's own is asked for apart, as the
    // shop's status card asks for it, and shown when it comes.
    if (!user->squarePicture && !user->facebookId.empty()) {
        // Stored before the request, so that even an immediate answer finds its id here.
        pictureOf_ = user->facebookId;
        ZulFacebookManager::getInstance().requestPicturesForUsers({user->facebookId}, relay_);
    }
}

void ZulFacebookUserAccountViewController::handleReceivedPicture(const ZulFacebookUser::Picture& picture,
                                                                 const std::string& userId) {
    // Drops a picture for another id, or one that arrives after logout, as pictureOf_ is not
    // cleared then. Passing no name leaves the label alone.
    if (userId == pictureOf_ && ZulFacebookManager::getInstance().checkIfUserIsCurrentlyLoggedIn())
        setUserImage(picture, std::nullopt);
}

void ZulFacebookUserAccountViewController::setUserImage(ZulFacebookUser::Picture image,
                                                        const std::optional<std::string>& name) {
    // An answer may come before the view exists; loading it first gives the outlets a chance to be
    // bound.
    loadViewIfNeeded();
    if (image && userImageView) userImageView->setPicture(std::move(image));
    if (name && userNameLabel) userNameLabel->setText(ZulFacebookManager::adjustUserName(*name));
    updateButtonLabel();
}

// Can be called before the view is loaded: the flag is kept and viewDidLoad applies it to the
// label.
void ZulFacebookUserAccountViewController::setIsLogoutButtonEnabled(bool enabled) {
    logoutButtonIsEnabled = enabled;
    updateButtonLabel();
}

void ZulFacebookUserAccountViewController::updateButtonLabel() {
    if (facebookButtonLabel) facebookButtonLabel->setText(logoutButtonIsEnabled ? "Logout" : "Ok");
}

void ZulFacebookUserAccountViewController::handleFacebookButtonWasPressed() {
    if (!parentEventListener) return;
    // The flag that picks the label also picks the action, so "Logout" logs out and "Ok" closes.
    if (logoutButtonIsEnabled) parentEventListener->handlePerformLogout();
    else parentEventListener->handleCancelAccountInformationExhibition();
}

void ZulFacebookUserAccountViewController::cancelExhibition() {
    if (parentEventListener) parentEventListener->handleCancelAccountInformationExhibition();
}
