// Minimal stand-in for the interstitial gate, until remote configuration, ads and analytics
// land. showInterstitial(location, delay) schedules the gate on the main run loop 0.3 s later,
// as the real one does whatever the delay; the gate then shows nothing (no ads controller yet).
// The locations that reached the gate are kept so the core's level end can be checked.
#pragma once
#include <string>
#include <vector>

#include "app/stubs/stand_in_calls.h"

namespace gamecore_stubs {

class InterstitialsManager {
public:
    static void showInterstitial(const std::string& location, double AfterDelay);
    // The gate itself: would show an interstitial at the location when interstitials are on.
    static void showInterstitial(const std::string& location);

    // Interstitials are off until the remote switches that turn them on exist.
    static bool areinterstitialsEnabled() { return false; }
    static void cacheAllInterstitials() { app_stubs::recordCall("InterstitialsManager.cacheAllInterstitials"); }

    // Locations that reached the gate, oldest first; cleared by limpaParaTestes.
    static const std::vector<std::string>& locaisMostrados();
    static void limpaParaTestes();
};

}  // namespace gamecore_stubs

using gamecore_stubs::InterstitialsManager;
