// Least form of the main menu (MainMenuViewController), until the menus land: the delegate's
// calls into it are recorded. It makes no menu music yet: the menu's own set-up makes the music
// player and hands it to the delegate (setAudioPlayer).
#pragma once
#include "app/stubs/stand_in_calls.h"

namespace app_stubs {

class MainMenuViewController {
public:
    void setMultiplayerVisibilityFromUnlocked(bool unlocked, bool andShouldUse) {
        recordCall(std::string("MainMenuViewController.setMultiplayerVisibilityFromUnlocked ") + (unlocked ? "YES " : "NO ") +
                   (andShouldUse ? "YES" : "NO"));
    }
    void configureMultiplayerViews() { recordCall("MainMenuViewController.configureMultiplayerViews"); }
    // Starts multiplayer as a guest (YES) or with Facebook (NO).
    void startMultiplayer(bool asGuest) {
        recordCall(std::string("MainMenuViewController.startMultiplayer ") + (asGuest ? "YES" : "NO"));
    }
};

}  // namespace app_stubs

using app_stubs::MainMenuViewController;
