// ZulUserRetentionManager: the maker's return-rate events, "ReturnRate_%02d" once per install
// on the listed days since install, for players whose first run it saw. Its install time and
// whether the player is counted live in the user defaults ("RetentionManager_timeInstalledApp",
// "RetentionManager_isUserBeingConsideredForRetention"). The checks run on the analytics
// client's session-open queue; setNewUserOfApp on the main thread.
#pragma once
#include <mutex>
#include <optional>
#include <vector>

class ZulUserRetentionManager {
public:
    static ZulUserRetentionManager& sharedInstance();
    static void resetForTests();

    // With YES, when no install time was stored yet: "ReturnRate_Init" once (on the session-open
    // queue) and the player counted; with NO, not counted. Stored either way; otherwise nothing.
    static void setNewUserOfApp(bool newUser);
    void setNewUserOfAppOnInstance(bool newUser);
    // Sends the day's one-time event when the whole days since install are in `days`.
    void userHasEnteredApplicationWithTimeToSendEvent(const std::vector<int>& days);

    void recoverPersistedInformation();
    void save();

    std::optional<double> timeInstalledApp() const;  // reference seconds
    bool isUserBeingConsideredForRetention() const;

private:
    ZulUserRetentionManager();

    mutable std::mutex mutex_;
    std::optional<double> timeInstalledApp_;
    bool isUserBeingConsideredForRetention_ = false;
    bool considerNewUserOfApp_ = false;
};

// Whole days between `installed` and `now` (reference seconds), rounded at half a day; 0 when
// negative.
int daysSinceInstall(double installed, double now);
// "yyyy-MM-dd HH:mm" in UTC.
std::string installDateText(double installed);
