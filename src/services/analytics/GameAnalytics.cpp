/*
 * Sends events to two receivers, the platform's analytics service and ZulAnalytics, and drives
 * their sessions. One-time events pass through a stored list of names first and then take the
 * ordinary sending path. A service key must be set before a session starts. Starting or returning
 * to the foreground resumes the client's session-open queue, where the return-rate check waits;
 * entering the background suspends it. The service key and the GameAnalytics one-time list have a
 * mutex each, because work on other queues can reach them.
 */
#include "services/analytics/GameAnalytics.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <mutex>
#include <optional>

#include "base/ZulFileSaver.h"
#include "platform/device/device_identifier.h"
#include "platform/device/device_profile.h"
#include "platform/services/analytics_service.h"
#include "platform/storage/user_defaults.h"
#include "services/analytics/ZulAnalytics.h"
#include "services/analytics/ZulUserRetentionManager.h"
#include "services/analytics/analytics_exception.h"
#include "services/analytics/analytics_install.h"

namespace {

constexpr const char* kOneTimeKey = "GameAnalytics_arrayWithEventsAlreadySent";
constexpr const char* kGameOneTimeKey = "GameAnalyticsOneTimeEvents_arrayWithEventsAlreadySent";

std::mutex gKeyMutex;
// The one-time list is also used from the analytics client's session-open queue.
std::recursive_mutex gOneTimeMutex;
// Never freed, so it stays usable while the program ends. An empty optional means that no key was
// set, which differs from a key set to empty text. Hold gKeyMutex while using the reference.
std::optional<std::string>& serviceKey() {
    static auto* key = new std::optional<std::string>();
    return *key;
}

GameAnalytics*& gameAnalyticsSlot() {
    static GameAnalytics* instance = nullptr;
    return instance;
}
GameAnalyticsOneTimeEvents*& oneTimeSlot() {
    static GameAnalyticsOneTimeEvents* instance = nullptr;
    return instance;
}

// A missing or non-array entry gives an empty list, and items that aren't strings are dropped.
std::vector<std::string> loadList(const char* key) {
    std::vector<std::string> names;
    const platform::Value stored = ZulFileSaver::userDefaults().object(key);
    if (stored.isArray()) {
        for (const platform::Value& name : stored.asArray()) {
            if (name.isString()) names.push_back(name.asString());
        }
    }
    return names;
}

void storeList(const char* key, const std::vector<std::string>& names) {
    platform::Value::Array array;
    for (const std::string& name : names) array.emplace_back(name);
    platform::UserDefaults& store = ZulFileSaver::userDefaults();
    store.setObject(key, platform::Value(std::move(array)));
    store.synchronizeSoon();  // sent from level starts, which never wait for the disk
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// No map gives JSON null, while an empty map gives an empty object; sendEvent treats the two
// differently.
platform::Json fromParameters(const Parameters* parameters) {
    if (parameters == nullptr) return nullptr;
    platform::Json object = platform::Json::object();
    for (const auto& [key, value] : *parameters) object[key] = value;
    return object;
}

// "%g" keeps six significant digits: 0.5 gives "0.5", but 1234567 gives "1.23457e+06".
std::string decimalText(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void runReturnRateCheck() {
    ZulUserRetentionManager::sharedInstance().userHasEnteredApplicationWithTimeToSendEvent(
        GameAnalytics::returnRateDays());
}

}  // namespace

const std::vector<int>& GameAnalytics::returnRateDays() {
    // Never destroyed: the session-open queue may still read it while the program ends.
    static const auto* days = new std::vector<int>{1, 2, 3, 4, 5, 7, 10, 14, 21, 28, 35, 42};
    return *days;
}

// --- Events -------------------------------------------------------------------------------------

void GameAnalytics::sendEvent(const std::string& name) {
    platform::AnalyticsService::shared().logEvent(name);
    ZulAnalytics::shared().tagEvent(name);
}

// A null pointer and JSON that isn't an object both count as no parameters. The service then gets
// an empty object and the maker's client a JSON null.
void GameAnalytics::sendEvent(const std::string& name, const platform::Json* withParameters) {
    const bool given = withParameters != nullptr && withParameters->is_object();
    platform::AnalyticsService::shared().logEvent(name, given ? *withParameters : platform::Json::object());
    ZulAnalytics::shared().tagEvent(name, given ? *withParameters : platform::Json(nullptr));
}

void GameAnalytics::sendEvent(const std::string& name, const Parameters* withParameters) {
    const platform::Json parameters = fromParameters(withParameters);
    sendEvent(name, withParameters ? &parameters : static_cast<const platform::Json*>(nullptr));
}

void GameAnalytics::sendEvent(const std::string& name, double withValue) {
    ZulAnalytics::shared().tagEvent(name, platform::Json{{"value", decimalText(withValue)}});
}

void GameAnalytics::sendEvent(const std::string& name, double withValue, const std::string& andInfo) {
    ZulAnalytics::shared().tagEvent(name, platform::Json{{"info", andInfo}, {"value", decimalText(withValue)}});
}

void GameAnalytics::sendEvent(const std::string& name, double withValue, const platform::Json& andParameters) {
    platform::Json attributes = andParameters.is_object() ? andParameters : platform::Json::object();
    // Written into a copy, so the caller's object stays unchanged; a "value" the caller supplied
    // is replaced.
    attributes["value"] = decimalText(withValue);
    ZulAnalytics::shared().tagEvent(name, attributes);
}

void GameAnalytics::tagScreen(const std::string& screen) { ZulAnalytics::shared().tagScreen(screen); }

// --- One-time events ----------------------------------------------------------------------------

GameAnalytics::GameAnalytics() : arrayWithEventsAlreadySent(loadList(kOneTimeKey)) {}

GameAnalytics& GameAnalytics::sharedInstance() {
    // Covers creation too, so two threads making the first call can't build two instances.
    std::lock_guard lock(gOneTimeMutex);
    GameAnalytics*& instance = gameAnalyticsSlot();
    if (instance == nullptr) instance = new GameAnalytics();
    return *instance;
}

void GameAnalytics::resetForTests() {
    // The one-time lock is taken before the key lock. Code that needs both must keep this order,
    // or two threads could block each other.
    std::lock_guard oneTime(gOneTimeMutex);
    delete gameAnalyticsSlot();
    gameAnalyticsSlot() = nullptr;
    std::lock_guard lock(gKeyMutex);
    serviceKey().reset();
}

void GameAnalytics::sendOneTimeEvent(const std::string& name) { sharedInstance().sendOneTimeEventNow(name, nullptr); }

void GameAnalytics::sendOneTimeEvent(const std::string& name, const platform::Json* withParams) {
    sharedInstance().sendOneTimeEventNow(name, withParams);
}

void GameAnalytics::sendOneTimeEventNow(const std::string& name, const platform::Json* withParams) {
    // Held over the check, the send and the update, so two threads can't both find the name
    // missing and send it twice.
    std::lock_guard lock(gOneTimeMutex);
    if (contains(arrayWithEventsAlreadySent, name)) return;
    sendEvent("OneTime_" + name, withParams);
    // The list keeps the bare name: "Start" goes out as "OneTime_Start" but is stored as "Start",
    // which is what the check above compares.
    arrayWithEventsAlreadySent.push_back(name);
    storeList(kOneTimeKey, arrayWithEventsAlreadySent);
}

GameAnalyticsOneTimeEvents::GameAnalyticsOneTimeEvents() : arrayWithEventsAlreadySent(loadList(kGameOneTimeKey)) {}

GameAnalyticsOneTimeEvents& GameAnalyticsOneTimeEvents::sharedInstance() {
    GameAnalyticsOneTimeEvents*& instance = oneTimeSlot();
    if (instance == nullptr) instance = new GameAnalyticsOneTimeEvents();
    return *instance;
}

void GameAnalyticsOneTimeEvents::resetForTests() {
    delete oneTimeSlot();
    oneTimeSlot() = nullptr;
}

void GameAnalyticsOneTimeEvents::sendOneTimeEvent(const std::string& name, const Parameters* withSpecificInformation) {
    // This list is separate from the one in GameAnalytics, so the same name can go out once
    // through each class.
    if (contains(arrayWithEventsAlreadySent, name)) return;
    // The game core's event entry hands name and parameters on unchanged to the facade.
    GameAnalytics::sendEvent("[ONE TIME EVENT] " + name, withSpecificInformation);
    arrayWithEventsAlreadySent.push_back(name);
    storeList(kGameOneTimeKey, arrayWithEventsAlreadySent);
}

// --- Sessions -----------------------------------------------------------------------------------

void GameAnalytics::setFlurryID(const std::string& key) {
    std::lock_guard lock(gKeyMutex);
    serviceKey() = key;
}

std::string GameAnalytics::flurryID() {
    std::lock_guard lock(gKeyMutex);
    return serviceKey().value_or("");
}

void GameAnalytics::startSessionWithFirstSession(bool firstSession) {
    startSessionWithUserAttributes(nullptr, firstSession);
}

void GameAnalytics::startSessionWithUserAttributes(const platform::Json* attributes, bool andFirstSession) {
    ZulAnalytics& client = ZulAnalytics::shared();
    // A profile that held the game before this run is never a new install.
    client.setIsInstallUser(andFirstSession && !analytics_install::hadEarlierInstall());
    std::optional<std::string> key;
    {
        // Only the copy is made under the lock; the service and the client start without holding
        // it.
        std::lock_guard lock(gKeyMutex);
        key = serviceKey();
    }
    // Thrown before either session starts, though the install flag is already set by then. Only a
    // key that was never set fails here; empty text passes.
    if (!key) throw AnalyticsException("Flurry ID not set", "flurry id is invalid");
    platform::AnalyticsService::shared().startSession(*key);
    if (attributes != nullptr) setUserAttributes(*attributes);
    client.startSession(trimmedAppKey());
    // Handed over as a callback, so the check waits for the session to open instead of running
    // here. The resume below takes its turn on the client's work queue.
    client.whenSessionOpen(runReturnRateCheck);
    client.workQueue().async([&client] { client.sessionOpenQueue().resume(); });
}

void GameAnalytics::setUserAttributes(const platform::Json& attributes) {
    if (!attributes.is_object()) return;
    for (const auto& [key, value] : attributes.items()) {
        // Strings go over as they are because dump() would add quotes; other values become JSON
        // text, so 3 gives "3" and true gives "true".
        ZulAnalytics::shared().setValueForIdentifier(key, value.is_string() ? value.get<std::string>() : value.dump());
    }
}

void GameAnalytics::finishSession() {
    ZulAnalytics::shared().closeSession();
    ZulAnalytics::shared().upload();
    platform::AnalyticsService::shared().sendPending();
}

void GameAnalytics::sessionDidEnterBackground() {
    ZulAnalytics& client = ZulAnalytics::shared();
    // Suspended before the session closes; sessionDidEnterForeground does the matching resume.
    client.sessionOpenQueue().suspend();
    client.closeSession();
    client.upload();
    // The service's library sends what it holds when the game leaves the foreground.
    platform::AnalyticsService::shared().sendPending();
}

void GameAnalytics::sessionDidEnterForeground() {
    ZulAnalytics& client = ZulAnalytics::shared();
    client.resumeSession();
    client.workQueue().async([&client] { client.sessionOpenQueue().resume(); });
    // Asked for again at each return to the foreground, so a game that stays in memory for days
    // still gets its return-rate check.
    client.whenSessionOpen(runReturnRateCheck);
    client.upload();
}

void GameAnalytics::considerUserForRetention(bool consider) {
    ZulUserRetentionManager::setNewUserOfApp(consider && !analytics_install::hadEarlierInstall());
}

void GameAnalytics::recoverableUserAttributesOnReinstall(const platform::Json& attributes) {
    std::vector<std::string> names;
    // An object gives its keys and its values are ignored; an array gives its strings. Other input
    // hands the client an empty list.
    if (attributes.is_object()) {
        for (const auto& [key, value] : attributes.items()) names.push_back(key);
    } else if (attributes.is_array()) {
        for (const auto& item : attributes) {
            if (item.is_string()) names.push_back(item.get<std::string>());
        }
    }
    ZulAnalytics::shared().setRecoverableIdentifiers(std::move(names));
}

std::string GameAnalytics::trimmedAppKey() {
    std::string key = platform::DeviceProfile::current().bundleIdentifier;
    std::replace(key.begin(), key.end(), '.', '-');
    return key;
}

std::string GameAnalytics::generateUUID() { return platform::makeRandomUuid(); }
