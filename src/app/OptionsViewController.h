// OptionsViewController: the settings (the main menu's controladorOptions): the music and
// sound switches, which take effect at once and are kept in the progress file at its next
// save, the help and unlock screens, and the account area, which shows the player's account
// with a logout (the social module's account view, laid over the options) or offers the
// multiplayer login. HelpViewController and UnlockViewController are static screens whose
// content lies in their layout files, with a back button each.
// Laid out in assets/ui/{Options,Help,Unlock}ViewController*.json.
// Main thread only.
// Depends on: the screen base, the application delegate (flags, menu music), progression
// (Records), the social facade and guest account, the social module's account view, and
// multiplayer (its configuration and the flow).
#pragma once
#include <memory>

#include "base/screens/VantoroViewController.h"
#include "social/ZulFacebookManagerEventListener.h"
#include "social/ZulFacebookUserAccountViewController.h"

namespace platform {
class Button;
class Label;
class Switch;
}  // namespace platform

// A screen whose content is all in its layout file, with a back button (goBack).
class StaticScreenViewController : public VantoroViewController {
public:
    explicit StaticScreenViewController(std::string className);
    platform::Button* backButton = nullptr;
    void goBack() { dismiss(true); }
    bool handleBackAction() override;
};

class HelpViewController : public StaticScreenViewController {
public:
    HelpViewController() : StaticScreenViewController("HelpViewController") {}
};

class UnlockViewController : public StaticScreenViewController {
public:
    UnlockViewController() : StaticScreenViewController("UnlockViewController") {}
};

class OptionsViewController : public VantoroViewController,
                              public ZulFacebookManagerEventListener,
                              public ZulFacebookUserAccountViewControllerParentEventListener {
public:
    OptionsViewController();
    ~OptionsViewController() override;

    std::shared_ptr<HelpViewController> controladorHelp;
    std::shared_ptr<UnlockViewController> controladorUnlock;

    // --- Outlets ---------------------------------------------------------------------------------
    platform::Switch* musicSwitch = nullptr;
    platform::Switch* soundFXSwitch = nullptr;
    platform::Button* reset = nullptr;
    platform::Button* helpButton = nullptr;
    platform::Button* unlockButton = nullptr;
    platform::Button* backButton = nullptr;
    platform::Button* accountButton = nullptr;
    platform::View* viewFacebookLogin = nullptr;
    platform::Label* facebookButtonLabel = nullptr;
    std::shared_ptr<ZulFacebookUserAccountViewController> accountInfoViewController;  // made on first use

    // --- Actions ---------------------------------------------------------------------------------
    void goBack();
    void goHelp();
    void goUnlock();
    void toggleMusic();
    void toggleSoundFX();
    void resetRecords();
    void handleFacebookButtonWasPressed();

    // --- The account view's and the Facebook facade's answers ----------------------------------------
    void handleCancelAccountInformationExhibition() override;
    void handlePerformLogout() override;
    bool handleFinishedLogoutProcedureWithSuccess(bool success) override;
    void configureHelpAndAccountView();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool handleBackAction() override;

private:
    static bool hasLogin();
};
