// Least form of what multiplayer calls in a part not built yet, until it lands: the
// poor-player indicators (PoorPlayerIndicatorManager returnLevelOfPoorPlayerForUser): every
// player's level is 0.
#pragma once
#include <string>

namespace multiplayer_stubs {

class PoorPlayerIndicatorManager {
public:
    static PoorPlayerIndicatorManager& sharedInstance();
    int returnLevelOfPoorPlayerForUser(const std::string& userId) const { return 0; }
};

}  // namespace multiplayer_stubs

using multiplayer_stubs::PoorPlayerIndicatorManager;
