/*
 * Opens wall-post dialogs through ZulFacebookManager and reports the outcome to one listener as a
 * status number. Both show methods store the listener, then hand this object to the facade's
 * postMessage as the dialog listener. The facade's answer comes back through the two handle
 * methods, which turn it into a status and pass it on. The stored pointer is not owned, so a
 * listener that is destroyed early has to withdraw itself first.
 */
#include "social/ZulFacebookDialogManager.h"

#include <utility>

#include "social/ZulFacebookManager.h"
#include "platform/device/settings.h"
#include "services/remote_config/file_server.h"

ZulFacebookDialogManager& ZulFacebookDialogManager::sharedZulFacebookDialogManager() {
    // Allocated once and never deleted, so the pointer handed to the facade stays valid for the
    // whole run.
    static auto* gerente = new ZulFacebookDialogManager();
    return *gerente;
}

std::string ZulFacebookDialogManager::iconURL() { return remote_config::fileServerURL("/vantoro/icone114.png"); }

std::string ZulFacebookDialogManager::gamePageURL() {
    return remote_config::secureServerURL(platform::Settings::shared().string("makerWebSiteURL")) + "/vantoro";
}

std::string ZulFacebookDialogManager::inviteMessage(const std::optional<std::string>& currentUserName) {
    // A missing name and an empty one are treated alike, so the sentence always has a subject.
    const std::string quem = currentUserName && !currentUserName->empty() ? *currentUserName : "One of your friends";
    return quem + " wants to play Vantoro with you." + " Download the free app and let's race.";
}

void ZulFacebookDialogManager::showPostToMyWallDialogForMyId(const std::string& myId, const std::string& title,
                                                             const std::string& message,
                                                             const std::optional<std::string>& link,
                                                             ZulFacebookDialogManagerEventListener* listener) {
    // Kept first: a dialog that cannot open answers at once.
    evenListener = listener;
    ZulFacebookManager::getInstance().postMessage(message, myId, iconURL(), link, title, kDialogName, this);
}

void ZulFacebookDialogManager::showPostToInviteWallDialogForFriendWithId(const std::string& friendId,
                                                                         const std::optional<std::string>& currentUserName,
                                                                         const std::optional<std::string>&,
                                                                         ZulFacebookDialogManagerEventListener* listener) {
    evenListener = listener;
    ZulFacebookManager::getInstance().postMessage(inviteMessage(currentUserName), friendId, iconURL(), gamePageURL(),
                                                  std::string("Let's play"), kDialogName, this);
}

void ZulFacebookDialogManager::handleDialogExhibitionFinishedWithSuccessAndCompletedAction(bool completed) {
    sendToEventListenerHandleFinishedDialogActionWithStatus(completed ? kPosted : kNotPosted);
}

void ZulFacebookDialogManager::handleDialogExhibitionFailed() { sendToEventListenerHandleFinishedDialogActionWithStatus(kNotPosted); }

void ZulFacebookDialogManager::sendToEventListenerHandleFinishedDialogActionWithStatus(int status) {
    // The slot is emptied before the call, so the listener can open another dialog from inside its
    // callback without losing the new registration, and a second answer finds nobody.
    if (auto* ouvinte = std::exchange(evenListener, nullptr)) ouvinte->handleFinishedDialogActionWithStatus(status);
}

void ZulFacebookDialogManager::forgetEventListener(ZulFacebookDialogManagerEventListener* listener) {
    // Only the current listener is dropped: a screen whose dialog was already replaced cannot
    // remove its successor.
    if (evenListener == listener) evenListener = nullptr;
}
