// MultiplayerFlowHook: what multiplayer's models (the games manager, the synchroniser, the cloud
// client manager) reach of the multiplayer flow above them (screens/MultiplayerFlowManager): its
// alerts and loading overlay, the home screen's progress and refreshes, the way to the home screen
// and to the screen of the current game, the count of friends the player plays, and the word that
// a turn could not be stored.
//
// The flow implements it, and the application delegate sets it once, when it is made
// (setHook<MultiplayerFlowHook>, src/base/SharedHook.h); the models read it with
// readHook<MultiplayerFlowHook>()->call(...). Each function's body here is its answer while the
// hook is unset, as a delegate just made would answer: nothing shown or opened, no alert shown,
// the friends not known (-1). A new call from the models is one function here and the flow's
// override.
// Main thread only (the models hand their answers to the main thread first).
#pragma once
#include <string>

#include "Multiplayer/GivenUpAlerts.h"

class MultiplayerFlowHook {
public:
    virtual ~MultiplayerFlowHook() = 0;

    // An alert with one button: with `useOkForCancellingPopup` the button only closes it, else it
    // also leaves multiplayer; `forceGamePause` shows it over a race too (it pauses). Whether it
    // was shown.
    virtual bool showPopUpWithTitle(const std::string& title, const std::string& message, bool useOkForCancellingPopup,
                                    bool forceGamePause = false) {
        return false;
    }
    virtual void showLoading(const std::string& text) {}
    virtual void dismissLoading() {}
    // The synchronisation's progress on the home screen (0 of 0: it began) and its refresh.
    virtual void shouldShowLoadingOnMainScreen(int updated, int total) {}
    virtual void shouldUpdateMainScreen(bool stillSyncing) {}
    virtual void callMainController() {}
    virtual void callNextControllerForCurrentGame() {}
    virtual void shouldCallGameController() {}
    // Games against friends who have the game; -1 while the friends are not known, or for none.
    virtual int numberOfFriendsPlayingWith() const { return -1; }
    // The turn just raced against `opponentName` could not be stored for sending.
    virtual void turnNotSaved(const std::string& opponentName) {}
};
