// Least forms of the analytics pieces the shell calls, until remote configuration, ads and
// analytics land: the maker's event facade, the return-rate manager and the time measurements.
// Each records the call; nothing is sent. (GameAnalytics stands in src/gamecore/stubs.)
#pragma once
#include <string>
#include <vector>

#include "app/stubs/stand_in_calls.h"

namespace app_stubs {

class DoroduvOzurOzorevize {
public:
    static void sendEvent(const std::string& event) { recordCall("DoroduvOzurOzorevize.sendEvent " + event); }
    static void sessionDidEnterBackground() { recordCall("DoroduvOzurOzorevize.sessionDidEnterBackground"); }
    static void sessionDidEnterForeground() {}
};

class UserRetentionManager {
public:
    // Records the call; on the first run of a new install (no progress file yet) it tells the
    // A/B tests that the player is new, as the real manager does from its own stored state.
    UserRetentionManager();
    void userHasEnteredApplicationWithTimeToSendEvent(const std::vector<int>& days) {
        recordCall("UserRetentionManager.userHasEnteredApplicationWithTimeToSendEvent");
    }
};

class PerformanceManager {
public:
    static PerformanceManager& sharedPerformanceManager() {
        static auto* manager = new PerformanceManager();
        return *manager;
    }
    void startMeasure(const std::string& name) {}
    void finishMeasure(const std::string& name, bool OnlyInDebug) { recordCall("PerformanceManager.finishMeasure " + name); }
};

}  // namespace app_stubs

using app_stubs::DoroduvOzurOzorevize;
using app_stubs::PerformanceManager;
using app_stubs::UserRetentionManager;
