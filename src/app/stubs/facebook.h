// Least form of the Facebook facade, until the Facebook module lands. This desktop has no
// social-network client: nobody is ever logged in, a login fails (the listeners hear NO on the
// next turn of the main run loop), and every link is refused. Listeners are told once and then
// dropped, as the facade does. Friends requests get no answer (as a request without a session
// gets none), nothing is cached, and a random opponent is never found (the listener hears
// nobody on the next turn of the main run loop). The guest account logs in with its guest id
// ("b" and the device identifier) and a made-up name, kept for the run.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/stubs/stand_in_calls.h"
#include "platform/ui/view_controller.h"

namespace app_stubs {

struct ZulFacebookUser {
    std::string facebookId;
    std::string name;
};

// Users by their id, as a friends answer gives them.
using ZulFacebookUsers = std::map<std::string, ZulFacebookUser>;  // by facebookId

class ZulFacebookManagerEventListener {
public:
    virtual ~ZulFacebookManagerEventListener() = default;
    virtual void handleFinishedLoginProcedureWithSuccess(bool success) {}
    virtual void handleFinishedLogoutProcedureWithSuccess(bool success) {}
    virtual void handleReceivedCurrentUserInformation(const std::optional<ZulFacebookUser>& user) {}
    virtual void handleReceivedCurrentUserFriends(const ZulFacebookUsers& friends) {}
    virtual void handleReceivedRandomFacebookAppUserInformation(const std::optional<ZulFacebookUser>& user) {}
};

// The app-request dialog's answers.
class ZulFacebookManagerDialogRequestEventListener {
public:
    virtual ~ZulFacebookManagerDialogRequestEventListener() = default;
    virtual void handleDialogExhibitionFinishedWithSuccessAndCompletedAction(bool completed) = 0;
    virtual void handleDialogExhibitionFailed() = 0;
};

// The guest account of this device: logged in for the run only; its name is made up once a
// run ("Guest_" and a number below 99999).
class GuestManager {
public:
    static GuestManager& sharedGuestManager() {
        static auto* manager = new GuestManager();
        return *manager;
    }
    static std::string createNewGuestName();
    bool isCurrentlyLoggedIn() const { return userId_.has_value(); }
    // The guest id becomes "b" and the device identifier.
    bool logIn();
    bool logOut() {
        userId_.reset();
        return true;
    }
    const std::optional<std::string>& getGuestId() const { return userId_; }
    std::string getGuestName();
    void setGuestName(const std::optional<std::string>& name) {
        if (name) userName_ = *name;
    }
    static void resetForTests() { sharedGuestManager() = GuestManager(); }

private:
    std::optional<std::string> userId_;
    std::optional<std::string> userName_;
};

class ZulFacebookManager {
public:
    struct Pedido {
        std::string message;
        std::string userId;
    };
    static ZulFacebookManager& getInstance();
    bool checkIfUserIsCurrentlyLoggedIn() const { return false; }
    void registerAuthenticationEventListener(ZulFacebookManagerEventListener* listener);
    void performLoginForced(bool forced);
    bool handleOpenURL(const std::string& url) { return false; }
    void migrateToFBSDK3();
    void requestCurrentUserInformationWithPicture(bool picture, ZulFacebookManagerEventListener* WithEventListener) {}
    // Friends who have the game (type 1) or not (type 2): no session, no answer.
    void requestCurrentUserFriendsThatHaveTheAppWithPictures(bool pictures, ZulFacebookManagerEventListener* listener) {}
    void requestCurrentUserFriendsWithPictures(bool pictures, int ForFriendsType, ZulFacebookManagerEventListener* listener,
                                              double TimeOutInSeconds) {}
    std::optional<ZulFacebookUser> getCachedUserInformationForUserId(const std::string& userId) { return std::nullopt; }
    // A random player of the game not among `excluded`: nobody, told on the next turn of the
    // main run loop.
    void requestRandomFacebookAppUserWithUserIdNotIn(const std::optional<std::vector<std::string>>& excluded,
                                                     bool MustGetPictures, ZulFacebookManagerEventListener* listener,
                                                     const std::optional<std::string>& CurrentUserId,
                                                     double TimeOutInSeconds = 60);
    // The app-request dialog: no dialog is shown; the request is only kept.
    void sendRequest(const std::string& message, const std::string& userId,
                     ZulFacebookManagerDialogRequestEventListener* listener) {
        pedidos_.push_back({message, userId});
    }
    const std::vector<Pedido>& pedidosForTests() const { return pedidos_; }
    static void resetForTests() {
        getInstance().listeners_.clear();
        getInstance().pedidos_.clear();
        GuestManager::resetForTests();
    }

private:
    std::vector<ZulFacebookManagerEventListener*> listeners_;  // not retained
    std::vector<Pedido> pedidos_;
};


// What the account view tells the screen it is shown on.
class ZulFacebookUserAccountParentListener {
public:
    virtual ~ZulFacebookUserAccountParentListener() = default;
    virtual void handleCancelAccountInformationExhibition() {}
    virtual void handlePerformLogout() {}
};

// The account view of the logged-in player (picture, name, logout): an empty view until the
// Facebook module lands. Its layout file names the class.
class ZulFacebookUserAccountViewController : public platform::ViewController {
public:
    explicit ZulFacebookUserAccountViewController(std::string layoutName) : ViewController(std::move(layoutName)) {}
    void setIsLogoutButtonEnabled(bool enabled) { isLogoutButtonEnabled = enabled; }
    void setParentEventListener(ZulFacebookUserAccountParentListener* listener) { parentEventListener = listener; }
    void updateViewController() { recordCall("ZulFacebookUserAccountViewController.updateViewController"); }
    bool isLogoutButtonEnabled = false;
    ZulFacebookUserAccountParentListener* parentEventListener = nullptr;  // not retained
};

}  // namespace app_stubs

using app_stubs::GuestManager;
using app_stubs::ZulFacebookUserAccountParentListener;
using app_stubs::ZulFacebookUserAccountViewController;
using app_stubs::ZulFacebookManager;
using app_stubs::ZulFacebookManagerDialogRequestEventListener;
using app_stubs::ZulFacebookManagerEventListener;
using app_stubs::ZulFacebookUser;
using app_stubs::ZulFacebookUsers;
