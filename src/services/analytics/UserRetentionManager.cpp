/*
 * Reports on which days after the install a player comes back. The state (install time, day
 * numbers already sent, whether the player is counted) is read by load() or made by reset(), which
 * tells setNewUserOfApp whether an earlier install was found. Later entries into the application
 * compare the current day number with the configured days and with those already sent. Changes go
 * through save(), so the state must be held by a shared_ptr.
 */
#include "services/analytics/UserRetentionManager.h"

#include <algorithm>

#include "base/SharedHook.h"
#include "base/Utils.h"
#include "platform/core/clock.h"
#include "platform/storage/keyed_archive.h"
#include "services/analytics/DoroduvOzurOzorevize.h"
#include "services/analytics/ZulUserRetentionManager.h"
#include "services/analytics/analytics_install.h"

void UserRetentionManager::registerArchiveClass() {
    platform::registerArchivableClass(kFileName, [](platform::ArchiveDecoder& decoder) {
        auto manager = std::make_shared<UserRetentionManager>();
        decodeBase(*manager, decoder);
        const platform::Value installed = decoder.decodeValue("timeInstalledApp");
        // The day count starts from this time, so an archive without it is refused whole; left at
        // 0, the install would read as the reference date.
        if (!installed.isDate()) {
            decoder.fail("no install time");
            return std::shared_ptr<UserRetentionManager>();
        }
        manager->timeInstalledApp = installed.asDate();
        for (const auto& [day, sent] : decoder.decodeValue("eventsSend").asDict()) manager->eventsSend[day] = sent.asBool();
        manager->isUserBeingConsideredForRetention = decoder.decodeBool("isUserBeingConsideredForRetention");
        return manager;
    });
}

std::shared_ptr<UserRetentionManager> UserRetentionManager::load() {
    // Asked before anything is written, so the answer describes the profile as it was found.
    analytics_install::hadEarlierInstall();
    registerArchiveClass();
    return loadFromDisk<UserRetentionManager>(kFileName);
}

void UserRetentionManager::encode(platform::ArchiveEncoder& encoder) const {
    AbstractFileSaver::encode(encoder);
    encoder.encodeValue("timeInstalledApp", platform::Value::date(timeInstalledApp));
    platform::Value::Dict days;
    for (const auto& [day, sent] : eventsSend) days[day] = platform::Value(sent);
    encoder.encodeValue("eventsSend", platform::Value(std::move(days)));
    encoder.encodeBool("isUserBeingConsideredForRetention", isUserBeingConsideredForRetention);
}

void UserRetentionManager::reset() {
    timeInstalledApp = platform::calendarNow();
    eventsSend.clear();
    isUserBeingConsideredForRetention = false;
    considerNewUserOfApp = true;
    // A state made for a profile that already held the game (an update from a version without
    // this manager, a lost archive) does not count the player as new.
    setNewUserOfApp(!analytics_install::hadEarlierInstall());
}

void UserRetentionManager::setNewUserOfApp(bool newUser) {
    // considerNewUserOfApp is not in the archive, so after a load it is false: the stored decision
    // stays and only the hook hears newUser.
    if (considerNewUserOfApp) {
        if (newUser) DoroduvOzurOzorevize::sendEvent("Return Rate Init");
        isUserBeingConsideredForRetention = newUser;
        save();
    }
    readHook<RetentionHook>()->newUserOfApp(newUser);
}

void UserRetentionManager::userHasEnteredApplicationWithTimeToSendEvent(const std::vector<int>& days) {
    if (!isUserBeingConsideredForRetention) return;
    const int d = daysSinceInstall(timeInstalledApp, platform::calendarNow());
    const std::string key = std::to_string(d);
    // With days {1, 3, 7} and d = 3 the key is "3": the first entry sends "Return Rate 3", a
    // second one the same day stops here. An entry on day 4 sends nothing, and a missed day 3 is
    // not made up.
    if (eventsSend.count(key) != 0) return;
    if (std::find(days.begin(), days.end(), d) == days.end()) return;
    const platform::Json parameters = {{"installDate", installDateText(timeInstalledApp)},
                                       {"timeZone", "UTC"},
                                       {"appVersion", Utils::appVersion()}};
    DoroduvOzurOzorevize::sendEvent("Return Rate " + key, parameters);
    eventsSend[key] = true;
    save();
}

void UserRetentionManager::save() {
    // Saved on the main run loop (the file saver's rule); `this` must be owned by a shared_ptr.
    if (weak_from_this().expired()) return;
    saveToDiskByFileName(kFileName);
}
