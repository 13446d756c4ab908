// Least form of the achievements manager, until achievements land: no groups, nothing pending.
#pragma once
#include <string>
#include <vector>

class ShopViewController;

namespace app_stubs {

class Achievement {
public:
    void addNumber() {}
};

class AchievementsManager {
public:
    static AchievementsManager& sharedAchievementsManager();
    void initialize();
    void setCompletedAchievementGroupDelegate(ShopViewController* delegate);
    // The open achievements of that id in active groups: none.
    std::vector<Achievement*> getPendingAchievement(const std::string& id) { return {}; }
};

}  // namespace app_stubs

using app_stubs::AchievementsManager;
