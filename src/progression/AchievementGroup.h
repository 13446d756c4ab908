// AchievementGroup: achievements that together unlock one penguin outfit, with the groups that
// come before it (its prerequisites). A group opens (becomes active) when at most two of its
// prerequisites are still unfinished, or when the shop opens it; it is completed when every
// achievement in it is. Both are final. Only achievements of active groups take counts. The
// three counter groups have no id: always active, never completed.
//
// Stored as a keyed-archive object of class "AchievementGroup" under "groupId" (null for the
// counters), "isGroupActive", "isGroupCompleted", "isGroupPartiallyCompleted",
// "achievementsList" and "fullDependency"; the prerequisites are the very group objects of the
// manager's list, so the archive stores each group once and refers to it. The manager reads the
// fields against its table (AchievementTable), makes the group from them and links its
// prerequisites as the table gives them.
// Main thread only (the prerequisite list is read under a lock where the game asks for it).
// Depends on: Achievement, platform storage (keyed archives).
#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage/archivable.h"
#include "progression/Achievement.h"

class AchievementGroup : public platform::Archivable {
public:
    AchievementGroup() = default;
    explicit AchievementGroup(std::optional<std::string> groupId) : groupId_(std::move(groupId)) {}

    const std::optional<std::string>& getGroupId() const { return groupId_; }
    const std::vector<std::shared_ptr<Achievement>>& achievementsList() const { return achievementsList_; }
    std::vector<std::shared_ptr<Achievement>> getAllAchievements() const { return achievementsList_; }
    void addAchievement(std::shared_ptr<Achievement> achievement);
    void addDependency(std::shared_ptr<AchievementGroup> group);
    const std::vector<std::shared_ptr<AchievementGroup>>& fullDependency() const { return fullDependency_; }

    // The first achievement of the group with that id, or null.
    std::shared_ptr<Achievement> getAchievement(const std::string& achievementId) const;
    // The prerequisite groups not yet completed, in prerequisite order.
    std::vector<std::shared_ptr<AchievementGroup>> getWhichAchievementsPendingToCompleteToUnlockThis();

    // Opens the group when two or fewer prerequisites are unfinished.
    bool isActive();
    // Marks the group completed when all its achievements are.
    bool isCompleted();
    // YES only the first time the group is found completed.
    bool hasJustCompleted();
    void setActive(bool active) { isGroupActive_ = active; }
    bool isGroupPartiallyCompleted() const { return isGroupPartiallyCompleted_; }
    // Whether this is the group of that id.
    bool isEqual(const std::string& groupId) const { return groupId_ && *groupId_ == groupId; }

    // Keyed archives.
    std::string className() const override { return "AchievementGroup"; }
    void encode(platform::ArchiveEncoder& encoder) const override;
    // The group of its stored fields (its id and flags, each of its kind), holding `achievements`.
    static std::shared_ptr<AchievementGroup> fromFields(const platform::Value& fields,
                                                        std::vector<std::shared_ptr<Achievement>> achievements);

private:
    std::optional<std::string> groupId_;
    bool isGroupActive_ = false;
    bool isGroupCompleted_ = false;
    bool isGroupPartiallyCompleted_ = false;
    std::vector<std::shared_ptr<Achievement>> achievementsList_;
    std::vector<std::shared_ptr<AchievementGroup>> fullDependency_;
    std::mutex dependenciasMutex_;
};
