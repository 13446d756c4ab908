// OfferPenguinManager: counts failures and finishes of every single-player level in the
// user-defaults store and decides whether the in-game penguin offer is due on a level and which
// paid penguin it names (the first not yet bought of magic, super and kids mode, chosen by the
// level number). Process-wide; main thread only.
// Depends on: platform storage (user defaults), the remote configuration, the shop's state.
#pragma once
#include <map>
#include <string>

class OfferPenguinManager {
public:
    static OfferPenguinManager& getInstance();
    // Tests start from the stored counters of the profile installed now.
    static void resetForTests();

    void failedLevel(int level, int world);
    void finishedLevel(int level, int world);
    bool shouldShowBikeOfferForLevel(int level, int world);
    // The product id to offer, or "" when every one of the three penguins is bought.
    std::string bikeToOfferForLevel(int level, int world) const;
    static std::string getKeyByLevel(int level, int world);
    void save();

    int totalTimesFailed(int level, int world) const { return conta(totalTimesFailedLevel, level, world); }
    int consecutiveTimesFailed(int level, int world) const { return conta(consecutiveTimesFailedLevel, level, world); }
    int timesFinished(int level, int world) const { return conta(timesFinishedLevel, level, world); }

    std::map<std::string, int> totalTimesFailedLevel;
    std::map<std::string, int> consecutiveTimesFailedLevel;
    std::map<std::string, int> timesFinishedLevel;

private:
    OfferPenguinManager();
    static int conta(const std::map<std::string, int>& m, int level, int world);
};
