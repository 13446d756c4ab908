// EventDataManager: the counters behind the level events (starts and near misses per level,
// the highest level won) and free counters and flags, kept in the user defaults under
// "GameAnalytics_eventDataDictionary" and stored after every change. The game always passes
// world 0 with the level's general number. Main thread.
#pragma once
#include <cstdint>
#include <string>

#include "platform/data/json.h"

class EventDataManager {
public:
    static EventDataManager& sharedInstance();
    static void resetForTests();

    void startLevel(int level, int ofWorld = 0);
    std::int64_t numberOfAttemptsAtLevel(int level, int ofWorld = 0) const;
    void nearMissLevel(int level, int ofWorld = 0);
    std::int64_t numberOfNearMissAtLevel(int level, int ofWorld = 0) const;
    void wonLevel(int level, int ofWorld = 0);
    std::int64_t maxUnlockedLevel() const;
    std::int64_t maxUnlockedWorld() const;

    void incrementCounterForKey(const std::string& key);
    std::int64_t getCounterValueForKey(const std::string& key) const;
    void setFlagForKey(const std::string& key);
    bool flagForKey(const std::string& key) const;

    // Name → number (or truth for flags).
    platform::Json eventDataDictionary = platform::Json::object();

private:
    EventDataManager();
    void store();
    std::int64_t number(const std::string& key) const;
};
