// The titles of the multiplayer alerts that tell the player that what he asked of multiplayer was
// given up: a new game not made, a move not kept, a turn not sent, a match that needs a newer
// game. The models and the flow show them (through MultiplayerFlowHook or the flow's own
// showPopUpWithTitle); `vantoro match` ends a match at one. Any thread.
#pragma once
#include <string>

namespace multiplayerflow {

inline constexpr const char* kCouldNotCreateGameTitle = "Could not create game";
inline constexpr const char* kCannotCreateGameTitle = "Cannot create game.";
inline constexpr const char* kUserNotLoggedTitle = "User not logged";
inline constexpr const char* kRacingYourselfTitle = "Racing against yourself?";
inline constexpr const char* kGameChangedTitle = "Game changed";
inline constexpr const char* kTurnNotSentTitle = "Turn not sent";
inline constexpr const char* kUpdateGameTitle = "Update Vantoro";

inline constexpr const char* kGivenUpTitles[] = {kCouldNotCreateGameTitle, kCannotCreateGameTitle, kUserNotLoggedTitle,
                                                 kRacingYourselfTitle,     kGameChangedTitle,      kTurnNotSentTitle,
                                                 kUpdateGameTitle};

// True for the title of such an alert.
inline bool tellsOfSomethingGivenUp(const std::string& title) {
    for (const char* givenUp : kGivenUpTitles)
        if (title == givenUp) return true;
    return false;
}

}  // namespace multiplayerflow
