// Least forms of the achievement table, the Facebook facade and the poor-player indicators
// (see neighbours.h).
#include "Multiplayer/stubs/neighbours.h"

namespace multiplayer_stubs {

AchievementsManager& AchievementsManager::sharedAchievementsManager() {
    static auto* manager = new AchievementsManager();
    return *manager;
}

std::vector<std::string> AchievementsManager::getPendingAchievement(const std::string& achievementId) const {
    auto it = completas_.find(achievementId);
    if (it != completas_.end() && it->second) return {};
    return {achievementId};
}

void AchievementsManager::setPendingForTests(const std::string& achievementId, bool pending) {
    completas_[achievementId] = !pending;
}

ZulFacebookManager& ZulFacebookManager::getInstance() {
    static auto* manager = new ZulFacebookManager();
    return *manager;
}

void ZulFacebookManager::sendRequest(const std::string& message, const std::string& userId,
                                     ZulFacebookManagerDialogRequestEventListener* listener) {
    pedidos_.push_back({message, userId});
}

PoorPlayerIndicatorManager& PoorPlayerIndicatorManager::sharedInstance() {
    static auto* manager = new PoorPlayerIndicatorManager();
    return *manager;
}

}  // namespace multiplayer_stubs
