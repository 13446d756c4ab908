// ProgressionHook: what progression, and the libraries above it that do not know
// multiplayer, reach of the game above them: whether multiplayer can be entered, the game's
// standard events, and progression's own screens (progression_screens): the daily bonus told to
// the player and the achievement banners. The run's record, shop and progress file are
// GameProgress's.
// The application delegate sets it when it is made. Unset (or a field left empty), it answers
// as a delegate just made would: multiplayer unavailable, no event sent, nothing shown.
// Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

class AchievementsManagerDelegate;

struct ProgressionHook {
    std::function<bool()> isMultiplayerModeAvailable;       // MultiplayerUtils's
    std::function<void(const std::string&)> eventoFlurryE;  // GameLogic's, with the level's parameters
    // DailyBonusManager's: `fish` granted on streak day `day`, told to the player.
    std::function<void(int fish, int day)> displayDailyBonus;
    // One achievement banner over the screen with `text`; it tells `delegate` when it has gone.
    std::function<void(const std::string& text, AchievementsManagerDelegate* delegate)> showAchievementText;
    // The level table's: the three-star time of level `fase` of world `mundo` as its design gives
    // it, 0 for a level without a design of its own (worlds 7 and 8).
    std::function<float(int mundo, int fase)> tempoTresEstrelas;

    // The fields' answers, the unset ones included.
    static bool multiplayerAvailable();
    static void event(const std::string& name);
    static void dailyBonus(int fish, int day);
    // Whether a banner was shown.
    static bool achievementBanner(const std::string& text, AchievementsManagerDelegate* delegate);
    // The three-star time of the level (0 without a design of its own); nothing when unset.
    static std::optional<float> threeStarTime(int mundo, int fase);
};
