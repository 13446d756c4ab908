/*
 * Decides whether a player is counted for return-rate events and sends the one that matches the
 * days since install. The state is loaded from the user defaults on construction, and a missing
 * install time is what lets setNewUserOfApp take effect later. Each session entry then compares
 * the day count with the caller's list. The instance mutex guards the fields only, and is released
 * before events are sent or values are written.
 */
#include "services/analytics/ZulUserRetentionManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/ZulFileSaver.h"
#include "platform/core/clock.h"
#include "platform/core/utc_text.h"
#include "platform/device/device_profile.h"
#include "platform/storage/user_defaults.h"
#include "services/analytics/GameAnalytics.h"
#include "services/analytics/ZulAnalytics.h"

namespace {

constexpr const char* kTimeKey = "RetentionManager_timeInstalledApp";
constexpr const char* kConsideredKey = "RetentionManager_isUserBeingConsideredForRetention";

// Returns a reference to the pointer itself, so callers can both read and replace it. They must
// hold gSharedMutex.
ZulUserRetentionManager*& retentionSlot() {
    static ZulUserRetentionManager* instance = nullptr;
    return instance;
}
std::mutex gSharedMutex;

}  // namespace

int daysSinceInstall(double installed, double now) {
    // Adding half a day before the floor rounds to the nearest day: 1.4 days gives 1, and 1.5 days
    // gives 2. A clock set back before the install would go negative, hence the clamp to 0.
    const double days = std::floor((now - installed + 43200.0) / 86400.0);
    return days < 0 ? 0 : static_cast<int>(days);
}

std::string installDateText(double installed) {
    return platform::utcText(installed + platform::kReferenceDateUnixSeconds, platform::UtcFormat::dayAndMinute);
}

ZulUserRetentionManager& ZulUserRetentionManager::sharedInstance() {
    std::lock_guard lock(gSharedMutex);
    ZulUserRetentionManager*& instance = retentionSlot();
    // The constructor runs with gSharedMutex held, so nothing it calls may come back to
    // sharedInstance().
    if (instance == nullptr) instance = new ZulUserRetentionManager();
    return *instance;
}

void ZulUserRetentionManager::resetForTests() {
    std::lock_guard lock(gSharedMutex);
    // References obtained from sharedInstance() before this are no longer valid.
    delete retentionSlot();
    retentionSlot() = nullptr;
}

ZulUserRetentionManager::ZulUserRetentionManager() {
    recoverPersistedInformation();
    if (!timeInstalledApp_) {
        // Nothing stored: the install is taken as now, uncounted, until the facade says more.
        timeInstalledApp_ = platform::calendarNow();
        // Nothing is written to the store here. If the run ends before a save, the next one again
        // finds no install time.
        isUserBeingConsideredForRetention_ = false;
        considerNewUserOfApp_ = true;
    }
}

void ZulUserRetentionManager::recoverPersistedInformation() {
    platform::UserDefaults& store = ZulFileSaver::userDefaults();
    const platform::Value time = store.object(kTimeKey);
    std::lock_guard lock(mutex_);
    timeInstalledApp_.reset();
    // A stored value that is not a date counts as nothing stored.
    if (time.isDate()) timeInstalledApp_ = time.asDate();
    isUserBeingConsideredForRetention_ = store.boolean(kConsideredKey);
}

void ZulUserRetentionManager::save() {
    platform::UserDefaults& store = ZulFileSaver::userDefaults();
    std::optional<double> time;
    bool considered = false;
    {
        // Copies both fields under the lock, so the pair is consistent and the store is written
        // without holding it.
        std::lock_guard lock(mutex_);
        time = timeInstalledApp_;
        considered = isUserBeingConsideredForRetention_;
    }
    if (time) store.setObject(kTimeKey, platform::Value::date(*time));
    store.setBool(kConsideredKey, considered);
    store.synchronize();
}

void ZulUserRetentionManager::setNewUserOfApp(bool newUser) { sharedInstance().setNewUserOfAppOnInstance(newUser); }

void ZulUserRetentionManager::setNewUserOfAppOnInstance(bool newUser) {
    {
        std::lock_guard lock(mutex_);
        // Players whose install time was already stored stop here, and their stored flag is left
        // as it is.
        if (!considerNewUserOfApp_) return;
        isUserBeingConsideredForRetention_ = newUser;
    }
    if (newUser) {
        // The callback captures nothing, so it does not depend on this object whenever it runs.
        ZulAnalytics::shared().whenSessionOpen([] { GameAnalytics::sendOneTimeEvent("ReturnRate_Init"); });
    }
    save();
}

void ZulUserRetentionManager::userHasEnteredApplicationWithTimeToSendEvent(const std::vector<int>& days) {
    double installed = 0;
    {
        std::lock_guard lock(mutex_);
        if (!isUserBeingConsideredForRetention_ || !timeInstalledApp_) return;
        installed = *timeInstalledApp_;
    }
    const int d = daysSinceInstall(installed, platform::calendarNow());
    // Only an exact day matches: with 1, 3 and 7 listed, a player who returns on day 8 gets no
    // event for day 7.
    if (std::find(days.begin(), days.end(), d) == days.end()) return;
    char name[32];
    // Each day has its own one-time name, such as "ReturnRate_03", so a second entry on that day
    // repeats the same name.
    std::snprintf(name, sizeof name, "ReturnRate_%02d", d);
    const platform::Json parameters = {{"installDate", installDateText(installed)},
                                       {"timeZone", "UTC"},
                                       {"appVersion", platform::DeviceProfile::current().shortVersion}};
    GameAnalytics::sendOneTimeEvent(name, &parameters);
    save();
}

std::optional<double> ZulUserRetentionManager::timeInstalledApp() const {
    std::lock_guard lock(mutex_);
    return timeInstalledApp_;
}

bool ZulUserRetentionManager::isUserBeingConsideredForRetention() const {
    std::lock_guard lock(mutex_);
    return isUserBeingConsideredForRetention_;
}
