// AchievementsManager: the one manager of the achievements. It builds the table of twelve
// groups (nine that unlock outfits, three counters), answers which achievements are still
// open, keeps the table in "penguinachievements.plist" in the documents folder, tells the shop
// when a group is completed, and shows one completion banner at a time from its queue.
//
// Group notices, banner texts and file writes are deferred as operations on the main run
// loop's queue: they run in the order they were asked for, after the current call returns. The
// file is a keyed archive whose root is {"allAchievementsGroups": [the groups]}, written
// atomically, with a copy of the last good save beside it (".bak0"). The file is read entry by
// entry against the table of its entries (AchievementTable): a group, an achievement or a field
// missing, of another kind or out of its range goes back to a new table's, and every other keeps
// its value. A file that is not whole so, or cannot be read at all, is moved aside
// ("...unreadable-N") and the copy read instead, as it is when the file has gone; without one,
// what was read is loaded (a fresh table when nothing could be) and saved back at once. The
// player is told, with the entries that went back.
//
// Made on first use and never destroyed. Main thread only.
// Depends on: Achievement, AchievementGroup, the banner (progression_screens'
// AchievementsAlertViewController) and the multiplayer availability answer through
// ProgressionHook, platform core (run loop) and storage (profile, archives).
#pragma once
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "progression/Achievement.h"
#include "progression/AchievementGroup.h"

// What the shop implements: told once of every group completed, by its id.
class AchievementCompletedDelegate {
public:
    virtual ~AchievementCompletedDelegate() = default;
    virtual void hasCompletedAchievementGroup(const std::string& groupId) {}
};

// What the banner tells when it has slid out.
class AchievementsManagerDelegate {
public:
    virtual ~AchievementsManagerDelegate() = default;
    virtual void finishedShowingAchievement() {}
};

class AchievementsManager : public AchievementMediator, public AchievementsManagerDelegate {
public:
    static constexpr const char* kNomeDoArquivo = "penguinachievements.plist";

    static AchievementsManager& sharedAchievementsManager();

    // Loads the table (or builds a fresh one); called once at start-up.
    void initialize() { load(); }
    // The object told of completed groups (the shop; not owned, lives for the run).
    void setCompletedAchievementGroupDelegate(AchievementCompletedDelegate* delegate) { completedDelegate_ = delegate; }
    AchievementCompletedDelegate* completedDelegate() const { return completedDelegate_; }

    // The open achievements of that id in active groups, in table order; the caller raises
    // them with addNumber or setNumber.
    std::vector<std::shared_ptr<Achievement>> getPendingAchievement(const std::string& achievementId);
    // The first group of that id, or null.
    std::shared_ptr<AchievementGroup> getAchievementGroup(const std::string& groupId) const;
    const std::vector<std::shared_ptr<AchievementGroup>>& allAchievementsGroups() const { return grupos_; }

    // AchievementMediator: the first group that has just completed is told to the delegate,
    // then the achievement's banner text is queued (both deferred).
    void hasFinishedAchievement(Achievement& achievement) override;
    // Writes the whole table to the file (deferred).
    void save() override;

    // The banner queue.
    void showAchievement(const std::string& text);
    // Shows a banner now when multiplayer is available (and the banner can be shown); NO when the
    // text was dropped.
    bool showAchievementAnimation(const std::string& text);
    void finishedShowingAchievement() override;
    bool isCurrentlyShowingAnAchivementOnScreen() const { return mostrandoBanner_; }
    const std::deque<std::string>& achievementsToShow() const { return achievementsToShow_; }

    // A fresh table (every achievement at 0, nothing completed), then saved.
    void reset();
    // Reads the file (or its copy); a fresh table when there is none, or none that can be read.
    void load();
    // Writes the table now; false (and a log line) when it could not be written.
    bool saveNow() const;
    static std::filesystem::path filePath();
    static std::string filePathString() { return filePath().string(); }

    // Forgets the table, the queue and the delegate (tests).
    static void resetForTests();

private:
    AchievementsManager() = default;

    std::vector<std::shared_ptr<AchievementGroup>> grupos_;
    std::deque<std::string> achievementsToShow_;
    bool mostrandoBanner_ = false;
    AchievementCompletedDelegate* completedDelegate_ = nullptr;
};
