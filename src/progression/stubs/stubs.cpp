// Least forms of the neighbours progression calls (see the headers beside this file).
#include <mutex>

#include "progression/stubs/game_logic_events.h"
#include "progression/stubs/multiplayer.h"

namespace {
std::mutex gMutex;
std::vector<std::string>& registro() {
    static auto* eventos = new std::vector<std::string>();
    return *eventos;
}
bool gMultiplayerDisponivel = false;
}  // namespace

void GameLogic::eventoFlurryE(const std::string& nome) {
    std::lock_guard lock(gMutex);
    registro().push_back(nome);
}

namespace progression_stubs {
const std::vector<std::string>& eventos() { return registro(); }
void limpaEventos() {
    std::lock_guard lock(gMutex);
    registro().clear();
}
}  // namespace progression_stubs

bool MultiplayerUtils::isMultiplayerModeAvailable() { return gMultiplayerDisponivel; }
void MultiplayerUtils::setMultiplayerModeAvailableForTests(bool available) { gMultiplayerDisponivel = available; }

ZoraduvAROverEvedeza& ZoraduvAROverEvedeza::sharedABTestManager() {
    static auto* manager = new ZoraduvAROverEvedeza();
    return *manager;
}

int ZoraduvAROverEvedeza::getTestForTestKey(const std::string& testKey) const {
    auto it = groups_.find(testKey);
    return it == groups_.end() ? 0 : it->second;
}

void ZoraduvAROverEvedeza::setGroupForTests(const std::string& testKey, int group) { groups_[testKey] = group; }
