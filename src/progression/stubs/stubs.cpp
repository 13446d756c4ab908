// The recorder standing in for GameLogic::eventoFlurryE (see game_logic_events.h).
#include <mutex>

#include "progression/stubs/game_logic_events.h"

namespace {
std::mutex gMutex;
std::vector<std::string>& registro() {
    // Not deleted, so events reported while other statics are being destroyed still have a list to
    // go to.
    static auto* eventos = new std::vector<std::string>();
    return *eventos;
}
}  // namespace

void GameLogic::eventoFlurryE(const std::string& nome) {
    std::lock_guard lock(gMutex);
    registro().push_back(nome);
}

namespace progression_stubs {
// The live list, not a copy: later events show up in it and limpaEventos empties it.
const std::vector<std::string>& eventos() { return registro(); }
void limpaEventos() {
    std::lock_guard lock(gMutex);
    registro().clear();
}
}  // namespace progression_stubs
