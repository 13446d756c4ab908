// The least form of the game's analytics entry that progression calls, GameLogic's
// eventoFlurryE, until the game core and analytics are linked with progression. It has the
// same signature as the game core's, so the real one takes its place by linking gamecore
// instead of progression_stubs. This stand-in only records the event names in memory, in order,
// so tests can check which errors were reported.
#pragma once
#include <string>
#include <vector>

class GameLogic {
public:
    static void eventoFlurryE(const std::string& nome);
};

namespace progression_stubs {
// Event names sent through GameLogic::eventoFlurryE since the last clear.
const std::vector<std::string>& eventos();
void limpaEventos();
}  // namespace progression_stubs
