// ZulFacebookDialogManager: the wall-post dialogs with the game's texts (a post on the player's
// own wall, an invitation on a friend's wall), each carrying the game's icon from the maker's
// file server; the outcome goes to the dialog's listener as a status: 0 posted, 1 not posted or
// failed. A new dialog replaces the listener kept for the earlier one without telling it.
// One shared instance; main thread.
// Depends on: the social facade's feed dialog, the settings (file server, the maker's site).
#pragma once
#include <optional>
#include <string>

#include "social/ZulFacebookManagerEventListener.h"

class ZulFacebookDialogManagerEventListener {
public:
    virtual ~ZulFacebookDialogManagerEventListener() = default;
    // 0 posted, 1 not posted or failed.
    virtual void handleFinishedDialogActionWithStatus(int status) {}
};

class ZulFacebookDialogManager : public ZulFacebookManagerDialogRequestEventListener {
public:
    static constexpr const char* kDialogName = "Vantoro";
    static constexpr int kPosted = 0;
    static constexpr int kNotPosted = 1;

    static ZulFacebookDialogManager& sharedZulFacebookDialogManager();
    // The game's icon on the maker's file server; the game's page on the maker's site.
    static std::string iconURL();
    static std::string gamePageURL();
    // The invitation's text from the player's name (none: "One of your friends").
    static std::string inviteMessage(const std::optional<std::string>& currentUserName);

    void showPostToMyWallDialogForMyId(const std::string& myId, const std::string& Title, const std::string& AndMessage,
                                       const std::optional<std::string>& WithLink,
                                       ZulFacebookDialogManagerEventListener* WithEventListener);
    void showPostToInviteWallDialogForFriendWithId(const std::string& friendId,
                                                   const std::optional<std::string>& CurrentUserName,
                                                   const std::optional<std::string>& FriendName,
                                                   ZulFacebookDialogManagerEventListener* WithEventListener);

    void handleDialogExhibitionFinishedWithSuccessAndCompletedAction(bool completed) override;
    void handleDialogExhibitionFailed() override;
    void sendToEventListenerHandleFinishedDialogActionWithStatus(int status);
    // A listener that goes away before its dialog answers (not retained).
    void forgetEventListener(ZulFacebookDialogManagerEventListener* listener);

private:
    ZulFacebookDialogManager() = default;
    ZulFacebookDialogManagerEventListener* evenListener = nullptr;
};
