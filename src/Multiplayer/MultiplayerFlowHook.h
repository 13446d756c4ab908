// MultiplayerFlowHook: what multiplayer's models (the games manager, the synchroniser, the cloud
// client manager) reach of the multiplayer flow above them (screens/MultiplayerFlowManager): its
// alerts and loading overlay, the home screen's progress and refreshes, the way to the home screen
// and to the screen of the current game, the count of friends the player plays, and the word that
// a turn could not be stored. The application delegate sets it when it is made, with the flow's
// functions of the same names. Unset (or a field left empty), it answers as a delegate just made
// would: nothing shown or opened, no alert shown, the friends not known (-1).
// Main thread only (the models hand their answers to the main thread first).
#pragma once
#include <functional>
#include <string>

struct MultiplayerFlowHook {
    // An alert with one button: with `useOkForCancellingPopup` the button only closes it, else it
    // also leaves multiplayer; `forceGamePause` shows it over a race too (it pauses). Whether it
    // was shown.
    std::function<bool(const std::string& title, const std::string& message, bool useOkForCancellingPopup,
                       bool forceGamePause)>
        showPopUpWithTitle;
    std::function<void(const std::string& text)> showLoading;
    std::function<void()> dismissLoading;
    // The synchronisation's progress on the home screen (0 of 0: it began) and its refresh.
    std::function<void(int updated, int total)> shouldShowLoadingOnMainScreen;
    std::function<void(bool stillSyncing)> shouldUpdateMainScreen;
    std::function<void()> callMainController;
    std::function<void()> callNextControllerForCurrentGame;
    std::function<void()> shouldCallGameController;
    // Games against friends who have the game; -1 while the friends are not known, or for none.
    std::function<int()> numberOfFriendsPlayingWith;
    // The turn just raced against `opponentName` could not be stored for sending.
    std::function<void(const std::string& opponentName)> turnNotSaved;
};

// The fields' answers, the unset ones included.
namespace multiplayerflow {
bool showPopUpWithTitle(const std::string& title, const std::string& message, bool useOkForCancellingPopup,
                        bool forceGamePause = false);
void showLoading(const std::string& text);
void dismissLoading();
void shouldShowLoadingOnMainScreen(int updated, int total);
void shouldUpdateMainScreen(bool stillSyncing);
void callMainController();
void callNextControllerForCurrentGame();
void shouldCallGameController();
int numberOfFriendsPlayingWith();
void turnNotSaved(const std::string& opponentName);

// Titles of the alerts that tell the player that what he asked of multiplayer was given up: a new
// game not made, a move not kept, a match that needs a newer game (with the turn not sent,
// GameSyncronizer::kTurnNotSentTitle).
inline constexpr const char* kCouldNotCreateGameTitle = "Could not create game";
inline constexpr const char* kCannotCreateGameTitle = "Cannot create game.";
inline constexpr const char* kUserNotLoggedTitle = "User not logged";
inline constexpr const char* kRacingYourselfTitle = "Racing against yourself?";
inline constexpr const char* kGameChangedTitle = "Game changed";
inline constexpr const char* kUpdateGameTitle = "Update Vantoro";
// True for the title of such an alert.
bool tellsOfSomethingGivenUp(const std::string& title);
}  // namespace multiplayerflow
