// Least form of the multiplayer availability (see multiplayer.h).
#include "progression/stubs/multiplayer.h"

namespace {
bool gMultiplayerDisponivel = false;
}  // namespace

bool MultiplayerUtils::isMultiplayerModeAvailable() { return gMultiplayerDisponivel; }
void MultiplayerUtils::setMultiplayerModeAvailableForTests(bool available) { gMultiplayerDisponivel = available; }
