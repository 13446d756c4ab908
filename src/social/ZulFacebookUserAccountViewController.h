// ZulFacebookUserAccountViewController: the small account panel (the signed-in player's picture,
// name and one button: "Logout", or "Ok" when logout is not offered) that the options screen
// shows over itself. A signed-in player's name and picture come from the social network; a
// guest's name from the guest account. The panel tells its parent to log out or to close it.
// Main thread.
// Depends on: the social facade, the guest account, the screen bases (four-inch phones), platform ui.
#pragma once
#include <optional>
#include <string>

#include "social/ZulFacebookManagerEventListener.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"

class ZulFacebookListenerRelay;

// What the account panel tells the screen it is shown on.
class ZulFacebookUserAccountViewControllerParentEventListener {
public:
    virtual ~ZulFacebookUserAccountViewControllerParentEventListener() = default;
    virtual void handleCancelAccountInformationExhibition() {}
    virtual void handlePerformLogout() {}
};

class ZulFacebookUserAccountViewController : public platform::ViewController, public ZulFacebookManagerEventListener {
public:
    static constexpr const char* kLayoutName = "ZulFacebookUserAccountViewController";

    // initWithNibName:bundle: (the platform picks the pad's variant).
    ZulFacebookUserAccountViewController();
    ~ZulFacebookUserAccountViewController() override;

    bool shouldAutorotateToInterfaceOrientation(int orientation) const { return orientation == 3 || orientation == 4; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void updateViewController();
    void handleReceivedCurrentUserInformation(const std::optional<ZulFacebookUser>& user) override;
    void handleReceivedPicture(const ZulFacebookUser::Picture& picture, const std::string& ForUser) override;
    void setUserImage(ZulFacebookUser::Picture image, const std::optional<std::string>& AndName);
    void setIsLogoutButtonEnabled(bool enabled);
    bool isLogoutButtonEnabled() const { return logoutButtonIsEnabled; }
    void setParentEventListener(ZulFacebookUserAccountViewControllerParentEventListener* listener) {
        parentEventListener = listener;
    }
    // Buttons.
    void handleFacebookButtonWasPressed();
    void cancelExhibition();

    // Outlets.
    platform::ImageView* userImageView = nullptr;
    platform::Label* userNameLabel = nullptr;
    platform::Label* facebookButtonLabel = nullptr;

private:
    void updateButtonLabel();

    ZulFacebookUserAccountViewControllerParentEventListener* parentEventListener = nullptr;  // the screen it is shown on
    bool logoutButtonIsEnabled = false;
    std::string pictureOf_;  // the signed-in player whose picture was asked for
    ZulFacebookListenerRelay* relay_;
};
