// ProgressionHook: what progression, and the libraries above it that do not know
// multiplayer, reach of the game above them: whether multiplayer can be entered, the game's
// standard events, and progression's own screens (progression_screens): the daily bonus told to
// the player and the achievement banners. The run's record, shop and progress file are
// GameProgress's.
// The application delegate sets it when it is made; progression calls
// readHook<ProgressionHook>()->field(...). The fields' defaults are its answers while it is unset,
// as a delegate just made would answer: multiplayer unavailable, no event sent, nothing shown.
// Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>

class AchievementsManagerDelegate;

struct ProgressionHook {
    // MultiplayerUtils's
    std::function<bool()> isMultiplayerModeAvailable = [] { return false; };
    // GameLogic's, with the level's parameters
    std::function<void(const std::string&)> eventoFlurryE = [](const std::string&) {};
    // DailyBonusManager's: `fish` granted on streak day `day`, told to the player.
    std::function<void(int fish, int day)> displayDailyBonus = [](int, int) {};
    // One achievement banner over the screen with `text`; it tells `delegate` when it has gone.
    // Whether a banner was shown.
    std::function<bool(const std::string& text, AchievementsManagerDelegate* delegate)> showAchievementText =
        [](const std::string&, AchievementsManagerDelegate*) { return false; };
    // The level table's: the three-star time of level `fase` of world `mundo` as its design gives
    // it, 0 for a level without a design of its own (worlds 7 and 8) and while unset.
    std::function<float(int mundo, int fase)> tempoTresEstrelas = [](int, int) { return 0.0f; };
};
