// What the social facade tells the game. Every method is optional and does nothing unless the
// listener overrides it.
//
// The login and logout outcomes go to the registered authentication listeners; each listener
// that takes the outcome (its override returns true) is then dropped from the list, so a
// listener registers again before each login or logout it wants to hear about; one that does not
// take it (the default) stays registered.
#pragma once
#include <map>
#include <optional>
#include <string>

#include "social/ZulFacebookUser.h"

using ZulFacebookUsers = std::map<std::string, ZulFacebookUser>;  // by facebookId

class ZulFacebookManagerEventListener {
public:
    virtual ~ZulFacebookManagerEventListener() = default;
    virtual void handleReceivedCurrentUserInformation(const std::optional<ZulFacebookUser>& user) {}
    virtual void handleReceivedCurrentUserFriends(const ZulFacebookUsers& friends) {}
    virtual void handleReceivedPicture(const ZulFacebookUser::Picture& picture, const std::string& ForUser) {}
    virtual void handleReceivedSeveralUsersInformation(const ZulFacebookUsers& users) {}
    virtual void handleReceivedRandomFacebookAppUserInformation(const std::optional<ZulFacebookUser>& user) {}
    // True when the listener took the outcome.
    virtual bool handleFinishedLoginProcedureWithSuccess(bool success) { return false; }
    virtual bool handleFinishedLogoutProcedureWithSuccess(bool success) { return false; }
};

// The listener of a wall post or app-request dialog.
class ZulFacebookManagerDialogRequestEventListener {
public:
    virtual ~ZulFacebookManagerDialogRequestEventListener() = default;
    virtual void handleDialogExhibitionFinishedWithSuccessAndCompletedAction(bool completed) {}
    virtual void handleDialogExhibitionFailed() {}
};
