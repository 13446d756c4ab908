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

class ZulFacebookManager {
public:
    static ZulFacebookManager& getInstance();
    bool checkIfUserIsCurrentlyLoggedIn() const { return false; }
    void registerAuthenticationEventListener(ZulFacebookManagerEventListener* listener);
    void performLoginForced(bool forced);
    bool handleOpenURL(const std::string& url) { return false; }
    void migrateToFBSDK3();
    void requestCurrentUserInformationWithPicture(bool picture, ZulFacebookManagerEventListener* WithEventListener) {}
    static void resetForTests() { getInstance().listeners_.clear(); }

private:
    std::vector<ZulFacebookManagerEventListener*> listeners_;  // not retained
};

}  // namespace app_stubs

using app_stubs::ZulFacebookManager;
using app_stubs::ZulFacebookManagerEventListener;
using app_stubs::ZulFacebookUser;
