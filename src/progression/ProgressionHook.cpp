/*
 * Forwards progression's calls to the callbacks in the shared hook: each method fetches the hook
 * with readHook, tests the field it needs and calls it. An empty field gets a neutral answer
 * instead of the exception an empty std::function throws.
 */
#include "progression/ProgressionHook.h"

#include "base/SharedHook.h"

bool ProgressionHook::multiplayerAvailable() {
    const auto s = readHook<ProgressionHook>();
    return s->isMultiplayerModeAvailable ? s->isMultiplayerModeAvailable() : false;
}

void ProgressionHook::event(const std::string& name) {
    const auto s = readHook<ProgressionHook>();
    if (s->eventoFlurryE) s->eventoFlurryE(name);
}

void ProgressionHook::dailyBonus(int fish, int day) {
    const auto s = readHook<ProgressionHook>();
    if (s->displayDailyBonus) s->displayDailyBonus(fish, day);
}

bool ProgressionHook::achievementBanner(const std::string& text, AchievementsManagerDelegate* delegate) {
    const auto s = readHook<ProgressionHook>();
    if (!s->showAchievementText) return false;
    s->showAchievementText(text, delegate);
    return true;
}

// nullopt means no callback is set, which differs from a returned 0.
std::optional<float> ProgressionHook::threeStarTime(int mundo, int fase) {
    const auto s = readHook<ProgressionHook>();
    if (!s->tempoTresEstrelas) return std::nullopt;
    return s->tempoTresEstrelas(mundo, fase);
}
