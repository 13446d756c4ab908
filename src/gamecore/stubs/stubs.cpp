// Minimal stand-ins for the services of other subsystems (see the headers in this folder).
#include <algorithm>
#include <mutex>
#include <vector>

#include "gamecore/stubs/interstitials.h"
#include "gamecore/stubs/multiplayer_flow.h"
#include "platform/core/run_loop.h"

namespace gamecore_stubs {

namespace {
std::vector<std::string>& registroDeLocais() {
    static auto* locais = new std::vector<std::string>();
    return *locais;
}
}  // namespace

void InterstitialsManager::showInterstitial(const std::string& location, double) {
    // 0.3 s later whatever delay is asked, as the gate does.
    platform::RunLoop::main().after(0.3, [location] { showInterstitial(location); });
}

void InterstitialsManager::showInterstitial(const std::string& location) {
    // No ads controller yet: nothing is shown.
    registroDeLocais().push_back(location);
}

const std::vector<std::string>& InterstitialsManager::locaisMostrados() { return registroDeLocais(); }
void InterstitialsManager::limpaParaTestes() { registroDeLocais().clear(); }

}  // namespace gamecore_stubs

