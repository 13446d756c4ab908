// Achievement: one counted goal ("Get %d stars", "Win %d games on multiplayer.") with the count
// that completes it, the count so far and the highest count ever set. Completing it is final.
// An achievement tells its manager (the AchievementMediator) when it completes and asks it to
// save after every count it takes.
//
// Stored in the achievements file as a keyed-archive object of class "Achievement" under the
// keys "achievementId", "isAchievementCompleted", "desc", "partialDescription",
// "shouldShowWhenCompleted", "maxValueAchieved", "numberNecessaryToComplete" and
// "numberGotSoFar". The mediator is not stored; the manager sets it again after loading. The
// manager reads the fields against its table (AchievementTable) and makes the achievement from
// them.
// Main thread only.
// Depends on: platform storage (keyed archives).
#pragma once
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/storage/archivable.h"

class Achievement;

// What an achievement calls on its manager.
class AchievementMediator {
public:
    virtual ~AchievementMediator() = default;
    virtual void hasFinishedAchievement(Achievement& achievement) = 0;
    virtual void save() = 0;
};

class Achievement : public platform::Archivable {
public:
    Achievement(bool isCompleted, std::string achievementId, int necessaryToComplete, int numberGotSoFar,
                AchievementMediator* mediator, std::string description, std::string partialDescription,
                bool showWhenCompleted);
    // The second text equal to the description.
    Achievement(bool isCompleted, std::string achievementId, int necessaryToComplete, int numberGotSoFar,
                AchievementMediator* mediator, const std::string& description, bool showWhenCompleted);
    // ... and shown on completion.
    Achievement(bool isCompleted, std::string achievementId, int necessaryToComplete, int numberGotSoFar,
                AchievementMediator* mediator, const std::string& description);

    void setMediator(AchievementMediator* mediator) { mediator_ = mediator; }
    const std::string& achievementId() const { return achievementId_; }
    bool isCompleted() const { return isAchievementCompleted_; }
    int getNumber() const { return numberGotSoFar_; }
    int getMax() const { return maxValueAchieved_; }
    int numberNecessaryToComplete() const { return numberNecessaryToComplete_; }
    bool shouldShowWhenCompleted() const { return shouldShowWhenCompleted_; }
    const std::string& desc() const { return desc_; }
    const std::string& partialDescription() const { return partialDescription_; }

    // Takes a count: a negative one is refused (NO, nothing saved); otherwise the count so far
    // becomes n (it may go down), the maximum follows it up, reaching the needed count
    // completes the achievement, and the manager saves. YES when this count completed an
    // achievement that is shown on completion (the manager has been told).
    bool setNumber(int n);
    // One more (a count at the largest int stays there).
    void addNumber();
    // The description with its placeholders filled: the first "%d" by the needed count, the
    // second by the count so far; other text, "%%" and any other "%" are shown as they are. The
    // stored text is never used as a format.
    std::string getDescription() const;

    // Keyed archives.
    std::string className() const override { return "Achievement"; }
    void encode(platform::ArchiveEncoder& encoder) const override;
    // The achievement of its stored fields, each of its kind and within its range.
    static std::shared_ptr<Achievement> fromFields(const platform::Value& fields, AchievementMediator* mediator);

private:
    std::string achievementId_;
    bool isAchievementCompleted_ = false;
    std::string desc_;
    std::string partialDescription_;
    bool shouldShowWhenCompleted_ = true;
    AchievementMediator* mediator_ = nullptr;  // the manager; never destroyed
    int maxValueAchieved_ = 0;
    int numberNecessaryToComplete_ = 0;
    int numberGotSoFar_ = 0;
};

// Fills the "%d" placeholders of `formato` in order with `valores` (missing ones with nothing);
// "%%" gives "%"; any other character after "%" is kept with its "%".
std::string preencheContagens(const std::string& formato, std::initializer_list<int> valores);
