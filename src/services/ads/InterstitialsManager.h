// InterstitialsManager: the game's gate in front of the ads controller, class level, no state of
// its own. It adds the game's conditions (the remote switches "adsController_is_enabled" and
// "interstitials_are_enabled", the no-ads purchase, the interstitial-configuration version seen
// at the player's first start against "interstitials_enabled_minimum_version", the rating
// prompt still to come, the system version) and knows the game's two locations, "GameOver" and
// "LevelCleared". The game core asks for an interstitial 0.3 s after a level ends.
//
// The shop and the progress record live above this library: the application delegate hands
// the gate what it reads of them (AdsHook) at start-up. Main thread.
#pragma once
#include <functional>
#include <string>

// What the gate reads of the player's purchases and progress, as readHook<AdsHook>()->field().
// The fields' defaults are its answers while it is unset, as the game reads a missing shop or
// record: nothing bought, version 0, no rating prompt pending.
struct AdsHook {
    std::function<bool()> comprouNoAds = [] { return false; };
    std::function<int()> interstitialsConfigurationWhenFirstOpened = [] { return 0; };
    std::function<bool()> shouldAskRating = [] { return false; };
};

class InterstitialsManager {
public:
    static constexpr const char* kGameOver = "GameOver";
    static constexpr const char* kLevelCleared = "LevelCleared";
    static constexpr double kDelaySeconds = 0.3;

    // The gate: the controller shows an interstitial at the location when the game allows it.
    static void showInterstitial(const std::string& location);
    // The gate 0.3 s later on the main run loop, whatever the delay asked.
    static void showInterstitial(const std::string& location, double AfterDelay);
    static bool areinterstitialsEnabled();
    // Pre-loads "GameOver" and "LevelCleared" when interstitials are enabled.
    static void cacheAllInterstitials();
    static bool isFromVersionThatisNOTAllowedInterstitials();

    // Told of every location that reaches the gate, before the gate decides (tests).
    static void setObserverForTests(std::function<void(const std::string& location)> observer);
};
