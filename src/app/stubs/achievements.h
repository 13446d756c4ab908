// Least form of the achievements manager, until achievements land: no groups; every
// achievement id counts as pending (one open achievement that counts nothing) unless a test
// marks it done.
#pragma once
#include <map>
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
    // The open achievements of that id in active groups.
    std::vector<Achievement*> getPendingAchievement(const std::string& id);
    void setPendingForTests(const std::string& id, bool pending) { done_[id] = !pending; }
    void clearForTests() { done_.clear(); }

private:
    std::map<std::string, bool> done_;
    Achievement open_;
};

}  // namespace app_stubs

using app_stubs::AchievementsManager;
