// For progression's own tests and benchmarks, which do not link the game core: a recorder that
// stands in for GameLogic's eventoFlurryE (the game core's analytics entry, declared in
// gamecore/game_logic.h). It only keeps the event names in memory, in order, so tests can check
// which errors were reported. Programs that link the game core get the real one instead and
// never link this (library progression_stubs).
#pragma once
#include <string>
#include <vector>

#include "gamecore/game_logic.h"

namespace progression_stubs {
// Event names sent through GameLogic::eventoFlurryE since the last clear.
const std::vector<std::string>& eventos();
void limpaEventos();
}  // namespace progression_stubs
