// Least form of the poor-player indicators (see neighbours.h).
#include "Multiplayer/stubs/neighbours.h"

namespace multiplayer_stubs {

PoorPlayerIndicatorManager& PoorPlayerIndicatorManager::sharedInstance() {
    static auto* manager = new PoorPlayerIndicatorManager();
    return *manager;
}

}  // namespace multiplayer_stubs
