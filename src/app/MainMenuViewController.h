// MainMenuViewController: the root screen (the application delegate's controladorMainMenu). It
// makes the menu music and hands it to the delegate, leads to the play menu, the options and
// the shop, and is the entry to multiplayer: it checks availability and the unlock, hands the
// login to the login choice and, once a login has succeeded, presents the multiplayer flow over
// itself. It shows one of two button sets (with or without the multiplayer button) and the lock
// over the multiplayer button. Laid out in assets/ui/MainMenuViewController*.json.
// Main thread only.
// Depends on: the screen base, the play menu and options screens, progression (Records), the
// remote configuration, the social facade and guest account, and multiplayer (its
// configuration, the login choice, the flow, the home and ranking screens, the friends list).
#pragma once
#include <memory>

#include "base/screens/VantoroViewController.h"
#include "social/ZulFacebookManagerEventListener.h"
#include "platform/ui/alert.h"

namespace platform {
class Button;
class ImageView;
}  // namespace platform
class OptionsViewController;
class PlayMenuViewController;

class MainMenuViewController : public VantoroViewController,
                               public ZulFacebookManagerEventListener,
                               public platform::AlertDelegate {
public:
    MainMenuViewController();
    ~MainMenuViewController() override;

    // The screens it leads to (made with it, as its layout's outlets).
    std::shared_ptr<PlayMenuViewController> controladorPlayMenu;
    std::shared_ptr<OptionsViewController> controladorOptions;

    // --- Outlets ---------------------------------------------------------------------------------
    platform::View* chooseMultiplayerLoginView = nullptr;
    platform::View* buttonsWhenMultiplayerIsEnabledView = nullptr;
    platform::View* buttonsWhenMultiplayerIsDisabledView = nullptr;
    platform::ImageView* multiplayerLock = nullptr;
    platform::ImageView* backgroundImageView = nullptr;
    // The buttons, by name for the player's scripts and tests.
    platform::Button* playButton = nullptr;
    platform::Button* optionsButton = nullptr;
    platform::Button* shopButton = nullptr;
    platform::Button* multiplayerButton = nullptr;
    platform::Button* facebookButton = nullptr;
    platform::Button* guestButton = nullptr;
    bool viewIsLoaded = false;

    // --- Actions ---------------------------------------------------------------------------------
    void goPlayMenu();
    void goOptions();
    void goShop();
    void goMultiplayer();
    bool playWithFacebook();
    bool playAsGuest();

    // --- Used by other screens and the application delegate ----------------------------------------
    bool tryToGoToMultiplayer();
    void popUpMultiplayerLocked();
    // YES for a guest, NO for Facebook; YES when the flow was presented.
    bool startMultiplayer(bool asGuest);
    bool handleFinishedLoginProcedureWithSuccess(bool success) override;
    void configureMultiplayerViews();
    void setMultiplayerVisibilityFromUnlocked(bool unlocked, bool andShouldUse);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
};
