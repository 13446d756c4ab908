/*
 * Publishes progression callbacks through a shared hook; an unset availability callback reads as
 * false, and an unset event callback drops the event.
 */
#include "progression/ProgressionGameState.h"

#include <utility>

#include "app/util/SharedHook.h"

void ProgressionGameState::set(ProgressionGameState state) { setHook(std::move(state)); }

std::shared_ptr<const ProgressionGameState> ProgressionGameState::current() { return readHook<ProgressionGameState>(); }

bool ProgressionGameState::multiplayerAvailable() {
    const auto s = current();
    return s->isMultiplayerModeAvailable ? s->isMultiplayerModeAvailable() : false;
}

void ProgressionGameState::event(const std::string& name) {
    const auto s = current();
    // The local shared_ptr keeps this state alive during the call.
    if (s->eventoFlurryE) s->eventoFlurryE(name);
}
