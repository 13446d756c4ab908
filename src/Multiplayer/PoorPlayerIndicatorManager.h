// PoorPlayerIndicatorManager: two numbers per player, kept in the cloud's player table and cached
// on the device in "poorPlayerIndicator.plist" (documents folder): the poor-player level (how
// often the player failed the first race of a turn; it softens the level choice of new turns)
// and the erased wins (wins of deleted matches, so that the player's wins total never drops).
//
//   auto& indicadores = PoorPlayerIndicatorManager::sharedPoorPlayerIndicatorManager();
//   int nivel = indicadores.returnLevelOfPoorPlayerForUser(id);   // cached; asks the cloud again
//
// One instance for the run, loaded from the file when made. Used from the main thread and the
// synchroniser's general queue: each dictionary has its own lock; saving takes both.
// Depends on: GameSyncronizer (the cloud's counters), platform storage (property lists, the
// profile), core (random), PerformanceManager.
#pragma once
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "Multiplayer/GameSyncronizer.h"

class PoorPlayerIndicatorManager : public GameSyncronizerBadIndicatorDelegate, public GameSyncronizerIndicatorDelegate {
public:
    static constexpr const char* kWinsErased = "werased";

    static PoorPlayerIndicatorManager& sharedPoorPlayerIndicatorManager();
    // Tests: both dictionaries read again from the file (empty without one).
    static void resetForTests();

    int getCachedPoorPlayerIndicator(const std::string& userId) const;
    // The cached level; a fresh one is asked for at every call.
    int returnLevelOfPoorPlayerForUser(const std::string& userId);
    // One more failed first race: cached, saved, and counted in the cloud.
    void increasePoorPlayerCountFor(const std::string& userId);
    void requestNewPoorPlayerForUser(const std::string& userId);
    void requestIncreasePoorPlayerCount(const std::string& userId);
    // A level above 0 replaces the cached one.
    void handleGotBadIndicator(int level, const std::string& userId) override;
    void requestWinsErasedForUser(const std::string& userId);
    // "werased" 0 or more replaces the cached erased wins.
    void handleIndicatorKey(const std::string& key, int value, const std::string& userId) override;
    // The wins of a deleted match: cached, and added in the cloud (the file follows at the next save).
    void addWinsErased(int wins, const std::string& userId);
    // The cached erased wins (0, with a request, when unknown; asked again 40 times in 100).
    int getWinsErasedForUser(const std::string& userId);
    bool shouldUpdateValue() const;

    static std::filesystem::path filePath();
    void save();
    void load();

private:
    PoorPlayerIndicatorManager();

    mutable std::mutex poorLock_;
    std::map<std::string, int> poorPlayerIndicatorDictionary_;
    mutable std::mutex erasedLock_;
    std::map<std::string, int> winsErasedIndicatorDictionary_;
};
