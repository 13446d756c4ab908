/*
 * Passes calls from multiplayer code to the callbacks held in the shared MultiplayerFlowHook, so
 * callers need not know whether a callback is set. Calls with an answer go through ask, which
 * returns the given fallback when the field is empty; calls without one go through tell, which
 * then does nothing. tellsOfSomethingGivenUp does not touch the hook and only compares a title
 * with fixed ones.
 */
#include "Multiplayer/MultiplayerFlowHook.h"

#include <utility>

#include "Multiplayer/GameSyncronizer.h"
#include "base/SharedHook.h"

namespace {

// The field's answer: `unset` when the field is empty.
template <class Result, class... Params, class... Args>
Result ask(std::function<Result(Params...)> MultiplayerFlowHook::*field, Result unset, Args&&... args) {
    // Held in a local for the whole call, because `call` below is a reference into what it points
    // to.
    const auto flow = readHook<MultiplayerFlowHook>();
    const auto& call = (*flow).*field;
    return call ? call(std::forward<Args>(args)...) : unset;
}

// The field called when it is set.
template <class... Params, class... Args>
void tell(std::function<void(Params...)> MultiplayerFlowHook::*field, Args&&... args) {
    const auto flow = readHook<MultiplayerFlowHook>();
    if (const auto& call = (*flow).*field) call(std::forward<Args>(args)...);
}

}  // namespace

namespace multiplayerflow {

bool showPopUpWithTitle(const std::string& title, const std::string& message, bool useOkForCancellingPopup,
                        bool forceGamePause) {
    return ask(&MultiplayerFlowHook::showPopUpWithTitle, false, title, message, useOkForCancellingPopup, forceGamePause);
}

void showLoading(const std::string& text) { tell(&MultiplayerFlowHook::showLoading, text); }
void dismissLoading() { tell(&MultiplayerFlowHook::dismissLoading); }
void shouldShowLoadingOnMainScreen(int updated, int total) {
    tell(&MultiplayerFlowHook::shouldShowLoadingOnMainScreen, updated, total);
}
void shouldUpdateMainScreen(bool stillSyncing) { tell(&MultiplayerFlowHook::shouldUpdateMainScreen, stillSyncing); }
void callMainController() { tell(&MultiplayerFlowHook::callMainController); }
void callNextControllerForCurrentGame() { tell(&MultiplayerFlowHook::callNextControllerForCurrentGame); }
void shouldCallGameController() { tell(&MultiplayerFlowHook::shouldCallGameController); }
// With no callback the answer is -1, so callers can tell an unknown count from 0 friends.
int numberOfFriendsPlayingWith() { return ask(&MultiplayerFlowHook::numberOfFriendsPlayingWith, -1); }
void turnNotSaved(const std::string& opponentName) { tell(&MultiplayerFlowHook::turnNotSaved, opponentName); }

bool tellsOfSomethingGivenUp(const std::string& title) {
    // The whole text must match, so an alert is recognised only when its title is one of these
    // constants.
    for (const char* givenUp : {kCouldNotCreateGameTitle, kCannotCreateGameTitle, kUserNotLoggedTitle, kRacingYourselfTitle,
                                kGameChangedTitle, kUpdateGameTitle, GameSyncronizer::kTurnNotSentTitle})
        if (title == givenUp) return true;
    return false;
}

}  // namespace multiplayerflow
