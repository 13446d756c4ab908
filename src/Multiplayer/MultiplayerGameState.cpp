#include "Multiplayer/MultiplayerGameState.h"

#include "app/util/SharedHook.h"

namespace {
// Set on the main thread, read from the cloud's threads too.
SharedHook<MultiplayerGameState>& multiplayerGameState() { return hookSlot<SharedHook<MultiplayerGameState>>(); }
}  // namespace

void MultiplayerGameState::set(MultiplayerGameState state) { multiplayerGameState().set(std::move(state)); }

std::optional<std::string> MultiplayerGameState::pushToken() {
    const MultiplayerGameState s = multiplayerGameState().get();
    return s.pushNotificationToken ? s.pushNotificationToken() : std::nullopt;
}

std::optional<std::string> MultiplayerGameState::countryCodeForPush() {
    const MultiplayerGameState s = multiplayerGameState().get();
    return s.specificCountryCodeForPush ? s.specificCountryCodeForPush() : std::nullopt;
}
