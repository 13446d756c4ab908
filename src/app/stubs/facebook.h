// Least form of the Facebook facade, until the Facebook module lands. This desktop has no
// social-network client: nobody is ever logged in, a login fails (the listeners hear NO on the
// next turn of the main run loop), and every link is refused. Listeners are told once and then
// dropped, as the facade does.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

}  // namespace app_stubs

using app_stubs::ZulFacebookManager;
using app_stubs::ZulFacebookManagerDialogRequestEventListener;
using app_stubs::ZulFacebookManagerEventListener;
using app_stubs::ZulFacebookUser;
