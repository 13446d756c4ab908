// Least form of the Facebook facade, until the Facebook module lands. This desktop has no
// social-network client: nobody is ever logged in, a login fails (the listeners hear NO on the
// next turn of the main run loop), and every link is refused. Listeners are told once and then
// dropped, as the facade does.
#pragma once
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

class ZulFacebookManagerEventListener {
public:
    virtual ~ZulFacebookManagerEventListener() = default;
    virtual void handleFinishedLoginProcedureWithSuccess(bool success) {}
    virtual void handleFinishedLogoutProcedureWithSuccess(bool success) {}
    virtual void handleReceivedCurrentUserInformation(const std::optional<ZulFacebookUser>& user) {}
};

// The app-request dialog's answers.
class ZulFacebookManagerDialogRequestEventListener {
public:
    virtual ~ZulFacebookManagerDialogRequestEventListener() = default;
    virtual void handleDialogExhibitionFinishedWithSuccessAndCompletedAction(bool completed) = 0;
    virtual void handleDialogExhibitionFailed() = 0;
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
    // The app-request dialog: no dialog is shown; the request is only kept.
    void sendRequest(const std::string& message, const std::string& userId,
                     ZulFacebookManagerDialogRequestEventListener* listener) {
        pedidos_.push_back({message, userId});
    }
    const std::vector<Pedido>& pedidosForTests() const { return pedidos_; }
    static void resetForTests() {
        getInstance().listeners_.clear();
        getInstance().pedidos_.clear();
    }

private:
    std::vector<ZulFacebookManagerEventListener*> listeners_;  // not retained
    std::vector<Pedido> pedidos_;
};

// The guest account: nobody is logged in as a guest yet; a guest login is only recorded.
class GuestManager {
public:
    static GuestManager& sharedGuestManager() {
        static auto* manager = new GuestManager();
        return *manager;
    }
    bool isCurrentlyLoggedIn() const { return false; }
    void logIn() { recordCall("GuestManager.logIn"); }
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
