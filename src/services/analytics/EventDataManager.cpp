/*
 * Holds counters and flags in one JSON object, read from the user defaults once when the shared
 * instance is built. Level methods turn kind, world and level into a key and then take the same
 * path as the free counters. Changes made through the methods end in store(), which writes the
 * whole object back. Counters and flags share one set of names, and the stored type decides which
 * of the two an entry is.
 */
#include "services/analytics/EventDataManager.h"

#include <cstdio>

#include "base/ZulFileSaver.h"
#include "platform/storage/user_defaults.h"

namespace {

constexpr const char* kKey = "GameAnalytics_eventDataDictionary";

EventDataManager*& sharedSlot() {
    static EventDataManager* instance = nullptr;
    return instance;
}

// Level 7 of world 0 gives "attemptsWorld00_Level07"; level 123 keeps its three digits. Saved
// counters are found by this exact text, so a new format would make them read 0.
std::string levelKey(const char* kind, int level, int world) {
    char key[64];
    std::snprintf(key, sizeof key, "%sWorld%02d_Level%02d", kind, world, level);
    return key;
}

}  // namespace

EventDataManager& EventDataManager::sharedInstance() {
    EventDataManager*& instance = sharedSlot();
    if (instance == nullptr) instance = new EventDataManager();
    return *instance;
}

void EventDataManager::resetForTests() {
    delete sharedSlot();
    sharedSlot() = nullptr;
}

EventDataManager::EventDataManager() {
    const platform::Value stored = ZulFileSaver::userDefaults().object(kKey);
    for (const auto& [key, value] : stored.asDict()) {
        // Flags must stay booleans on loading, since flagForKey reads a number as false.
        if (value.isBool()) {
            eventDataDictionary[key] = value.asBool();
        } else if (value.isNumber()) {
            eventDataDictionary[key] = value.asInteger();
        }
    }
}

void EventDataManager::store() {
    platform::Value::Dict dictionary;
    for (const auto& [key, value] : eventDataDictionary.items()) {
        if (value.is_boolean()) {
            dictionary[key] = platform::Value(value.get<bool>());
        } else if (value.is_number()) {
            dictionary[key] = platform::Value(value.get<std::int64_t>());
        }
    }
    platform::UserDefaults& defaults = ZulFileSaver::userDefaults();
    defaults.setObject(kKey, platform::Value(std::move(dictionary)));
    defaults.synchronizeSoon();  // level starts and races never wait for the disk
}

// A missing key or a flag counts as 0, so a first increment gives 1.
std::int64_t EventDataManager::number(const std::string& key) const {
    auto it = eventDataDictionary.find(key);
    return (it != eventDataDictionary.end() && it->is_number()) ? it->get<std::int64_t>() : 0;
}

void EventDataManager::startLevel(int level, int ofWorld) {
    incrementCounterForKey(levelKey("attempts", level, ofWorld));
}

std::int64_t EventDataManager::numberOfAttemptsAtLevel(int level, int ofWorld) const {
    return number(levelKey("attempts", level, ofWorld));
}

void EventDataManager::nearMissLevel(int level, int ofWorld) {
    incrementCounterForKey(levelKey("nearMiss", level, ofWorld));
}

std::int64_t EventDataManager::numberOfNearMissAtLevel(int level, int ofWorld) const {
    return number(levelKey("nearMiss", level, ofWorld));
}

// World is compared before level. With world 0, level 12 stored, winning level 9 there returns
// without a write and level 13 raises the level; winning world 1, level 3 replaces both, though 3
// is lower.
void EventDataManager::wonLevel(int level, int ofWorld) {
    const std::int64_t world = maxUnlockedWorld(), best = maxUnlockedLevel();
    if (world < ofWorld) {
        eventDataDictionary["maxUnlockedLevel"] = level;
        eventDataDictionary["maxUnlockedWorld"] = ofWorld;
    } else if (ofWorld == world && best < level) {
        eventDataDictionary["maxUnlockedLevel"] = level;
    } else {
        return;
    }
    store();
}

std::int64_t EventDataManager::maxUnlockedLevel() const { return number("maxUnlockedLevel"); }
std::int64_t EventDataManager::maxUnlockedWorld() const { return number("maxUnlockedWorld"); }

void EventDataManager::incrementCounterForKey(const std::string& key) {
    eventDataDictionary[key] = number(key) + 1;
    store();
}

std::int64_t EventDataManager::getCounterValueForKey(const std::string& key) const { return number(key); }

void EventDataManager::setFlagForKey(const std::string& key) {
    // Replaces a counter of the same name, which then reads 0.
    eventDataDictionary[key] = true;
    store();
}

bool EventDataManager::flagForKey(const std::string& key) const {
    auto it = eventDataDictionary.find(key);
    return it != eventDataDictionary.end() && it->is_boolean() && it->get<bool>();
}
