// Least forms of the multiplayer and A/B-test answers (see multiplayer.h).
#include "progression/stubs/multiplayer.h"

namespace {
bool gMultiplayerDisponivel = false;
}  // namespace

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
