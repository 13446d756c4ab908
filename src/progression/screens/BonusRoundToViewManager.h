// BonusRoundToViewManager: whether the bonus-round wheel is due after a cleared single-player
// level, and its presentation. The wheel comes at most once a calendar day; its first showings
// wait for the overall level numbers of the remote list "bonus_round_levels" (default 12 and
// 28), and once the list is used up any cleared level qualifies. It never comes once the three
// paid penguins are all bought. The date of the last showing and the number of showings live
// in the user-defaults store. Made fresh for each decision.
// Main thread only.
// Depends on: the shop (what was bought), the remote configuration, analytics, the wheel screen.
#pragma once
#include <optional>
#include <string>
#include <vector>

class VantoroViewController;

class BonusRoundToViewManager {
public:
    static constexpr const char* kLastTimeShowedKey = "BonusRoundToViewManager_lastTimeShowedBonusRound";
    static constexpr const char* kNumberOfTimesKey = "BonusRoundToViewManager_numberOfTimesShowedBonusRound";

    // After level `FinishedLevel` of world `OfWorld` was cleared: presents the wheel over
    // `controller` when it is due; YES when it was presented.
    static bool showBonusRoundOnTopOfController(VantoroViewController* controller, int FinishedLevel, int OfWorld);

    BonusRoundToViewManager();  // reads the stored values and the remote list
    bool showBonusRoundAfterFinishedLevel(int overallLevel) const;
    // The overall level the next showing waits for; -1 once the list is used up.
    int getLevelToShowBonusRound() const;
    static std::string getDateAsString();  // today, "%04d%02d%02d"
    bool alreadyShowedBonusRoundToday() const;
    // Records the showing and presents the wheel.
    void showBonusRoundOnTopOfController(VantoroViewController* controller);

    std::optional<std::string> lastTimeShowedBonusRound;
    int numberOfTimesShowedBonusRound = 0;
    std::vector<int> levelsToShowBonusRound;
};
