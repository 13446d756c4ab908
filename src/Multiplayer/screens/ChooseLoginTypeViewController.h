// ChooseLoginTypeViewController: the login before multiplayer, chosen at once (no screen is
// shown) from the A/B group of "loginMultiplayerTestAB" and the logins already present:
//
//   group 2        Facebook
//   group 1        the guest when a guest is logged in, else Facebook
//   other groups   Facebook when a Facebook user is logged in, else the guest
//
// A failed Facebook login falls back to the guest, except in group 2, where the player stays
// where he was. Once a login is had, the screen that asked for multiplayer leaves what it was
// doing (a level it paused ends only then), the flow starts multiplayer and the base screen (the
// main menu) presents the multiplayer screens. A sign-in the player finishes late is taken then.
// Whoever waits for the choice's end (a friend's invitation opened before the player has a login)
// hears once how it ended: multiplayer started with the social account or as the guest, or not
// started (the sign-in cancelled or failed where no guest follows, or a version too old).
// One shared instance; main thread.
// Depends on: the multiplayer flow, the social facade and guest account, the A/B tests, the
// shell's screen base.
#pragma once
#include <functional>
#include <string>

#include "social/ZulFacebookManagerEventListener.h"
#include "Multiplayer/screens/MultiplayerPopUps.h"
#include "platform/ui/alert.h"

class VantoroViewController;

class ChooseLoginTypeViewController : public MultiplayerInterfaceViewController,
                                      public ZulFacebookManagerEventListener,
                                      public platform::AlertDelegate {
public:
    static constexpr const char* kTesteDeLogin = "loginMultiplayerTestAB";
    // How a login choice ended.
    enum class Outcome { Social, Guest, NotStarted };
    using OutcomeListener = std::function<void(Outcome)>;

    static ChooseLoginTypeViewController& sharedChooseLoginTypeViewController();

    // `view` asked for multiplayer; `baseController` presents the multiplayer screens;
    // `leaveCalledController` (if any) runs just before multiplayer starts, never when the
    // player stays outside it.
    void addChooseLoginToCurrentView(platform::ViewController* view, VantoroViewController* baseController,
                                     std::function<void()> leaveCalledController = {});
    // `listener` hears how the choice under way (or the next one) ends, once; a later listener
    // takes its place.
    void listenForOutcome(OutcomeListener listener) { outcomeListener_ = std::move(listener); }
    bool hasOutcomeListener() const { return static_cast<bool>(outcomeListener_); }
    void playWithFacebook();
    void playAsGuest();
    bool handleFinishedLoginProcedureWithSuccess(bool success) override;
    // loginType: 0 Facebook, 1 guest.
    void startMultiplayer(int loginType);
    void removeFromParent();
    void cancel() {
        removeFromParent();
        tellOutcome(Outcome::NotStarted);
    }

    platform::ViewController* calledController() const { return calledController_; }
    VantoroViewController* baseController() const { return baseController_; }

private:
    ChooseLoginTypeViewController();
    // Both screens live for the run (the main menu and the screens that ask for multiplayer).
    platform::ViewController* calledController_ = nullptr;
    VantoroViewController* baseController_ = nullptr;
    std::function<void()> leaveCalledController_;
    OutcomeListener outcomeListener_;
    void tellOutcome(Outcome outcome);
};
