#include "Multiplayer/MultiplayerFlowHook.h"

// Abstract for the flow to implement; the unset hook is the functions' own answers.
MultiplayerFlowHook::~MultiplayerFlowHook() = default;
