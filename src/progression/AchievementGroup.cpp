/*
 * Works out a group's two states, open and completed, when they are asked for, and remembers them
 * in flags. isActive() asks the prerequisites whether they are completed, which can itself mark
 * those groups completed; isCompleted() asks the group's own achievements. encode() and
 * fromFields() carry the flags through the archive, while prerequisites are linked later, once the
 * other groups exist.
 */
#include "progression/AchievementGroup.h"

#include <algorithm>

void AchievementGroup::addAchievement(std::shared_ptr<Achievement> achievement) {
    if (achievement) achievementsList_.push_back(std::move(achievement));
}

void AchievementGroup::addDependency(std::shared_ptr<AchievementGroup> group) {
    // A null would be dereferenced when the pending groups are listed, so it is dropped here.
    // Repeats are kept, and each one counts in isActive().
    if (!group || group.get() == this) return;
    std::lock_guard trava(dependenciasMutex_);
    fullDependency_.push_back(std::move(group));
}

std::shared_ptr<Achievement> AchievementGroup::getAchievement(const std::string& achievementId) const {
    for (const auto& a : achievementsList_)
        if (a->achievementId() == achievementId) return a;
    return nullptr;
}

std::vector<std::shared_ptr<AchievementGroup>> AchievementGroup::getWhichAchievementsPendingToCompleteToUnlockThis() {
    std::lock_guard trava(dependenciasMutex_);
    std::vector<std::shared_ptr<AchievementGroup>> pendentes;
    for (const auto& g : fullDependency_)
        if (!g->isCompleted()) pendentes.push_back(g);
    return pendentes;
}

bool AchievementGroup::isActive() {
    if (isGroupActive_) return true;
    // Of six prerequisites four must be completed, while a group with one or two opens the first
    // time it is asked.
    if (getWhichAchievementsPendingToCompleteToUnlockThis().size() <= 2) {
        isGroupActive_ = true;
        return true;
    }
    return false;
}

bool AchievementGroup::isCompleted() {
    if (isGroupCompleted_) return true;
    // all_of is true for an empty list, so a group without achievements counts as completed.
    if (std::all_of(achievementsList_.begin(), achievementsList_.end(), [](const auto& a) { return a->isCompleted(); })) {
        isGroupCompleted_ = true;
    }
    return isGroupCompleted_;
}

// The stored flag has to be read first, because isCompleted() sets it.
bool AchievementGroup::hasJustCompleted() { return !isGroupCompleted_ && isCompleted(); }

void AchievementGroup::encode(platform::ArchiveEncoder& e) const {
    e.encodeValue("groupId", groupId_ ? platform::Value(*groupId_) : platform::Value());
    e.encodeBool("isGroupActive", isGroupActive_);
    e.encodeBool("isGroupCompleted", isGroupCompleted_);
    e.encodeBool("isGroupPartiallyCompleted", isGroupPartiallyCompleted_);
    platform::Value::Array conquistas, dependencias;
    for (const auto& a : achievementsList_) conquistas.emplace_back(a);
    for (const auto& g : fullDependency_) dependencias.emplace_back(g);
    e.encodeValue("achievementsList", platform::Value(std::move(conquistas)));
    e.encodeValue("fullDependency", platform::Value(std::move(dependencias)));
}

std::shared_ptr<AchievementGroup> AchievementGroup::fromFields(const platform::Value& f,
                                                              std::vector<std::shared_ptr<Achievement>> achievements) {
    auto g = std::make_shared<AchievementGroup>();
    if (f["groupId"].isString()) g->groupId_ = f["groupId"].asString();
    g->isGroupActive_ = f["isGroupActive"].asBool();
    g->isGroupCompleted_ = f["isGroupCompleted"].asBool();
    g->isGroupPartiallyCompleted_ = f["isGroupPartiallyCompleted"].asBool();
    g->achievementsList_ = std::move(achievements);
    return g;
}
