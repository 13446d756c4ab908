// Least form of the social module's account view (ZulFacebookUserAccountViewController: the
// signed-in player's picture and name with a logout button), until the friends-list and account
// screens land: an empty view. Its layout file names the class.
#pragma once
#include <string>

#include "app/stubs/stand_in_calls.h"
#include "platform/ui/view_controller.h"

namespace app_stubs {

// What the account view tells the screen it is shown on.
class ZulFacebookUserAccountParentListener {
public:
    virtual ~ZulFacebookUserAccountParentListener() = default;
    virtual void handleCancelAccountInformationExhibition() {}
    virtual void handlePerformLogout() {}
};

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

using app_stubs::ZulFacebookUserAccountParentListener;
using app_stubs::ZulFacebookUserAccountViewController;
