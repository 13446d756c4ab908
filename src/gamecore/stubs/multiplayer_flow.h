// Least forms of what the multiplayer race hands its results to, until multiplayer lands: the
// multiplayer flow (MultiplayerFlowManager), the background queues' manager (GameThreadManager)
// and the time measurements (PerformanceManager). Stand-ins, not the real classes.
//
// The flow keeps what it is given in memory (the last finished run with its time and penguin,
// and how often a replay or a result was left), so the race runner and the tests can read it;
// it stores no turn, sends nothing and shows no screen. The two others do nothing.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "gamecore/race_frame.h"

namespace gamecore_stubs {

class MultiplayerFlowManager {
public:
    static MultiplayerFlowManager& sharedFlowManager();

    // A finished multiplayer race: the player's time (negative for a failed run), the recorded
    // run (at most 1200 frames of it are read) and its meaningful length, the penguin.
    void finishedRaceWithBestTime(float tempo, const RaceFrame* corrida, int vectorSize, int moto,
                                  const std::string* userComments, bool replaceLast);
    // A replay has ended.
    void finishedShowingRace() { ++replaysTerminados; }
    // The player left the result overlay.
    void finishedViewingResults() { ++resultadosVistos; }

    struct CorridaEntregue {
        float tempo = 0.0f;
        std::vector<RaceFrame> corrida;  // the meaningful frames
        int moto = 0;
    };
    std::optional<CorridaEntregue> ultimaCorrida;
    int corridasEntregues = 0;
    int replaysTerminados = 0;
    int resultadosVistos = 0;
    void limpaParaTestes();
};

class GameThreadManager {
public:
    static GameThreadManager& sharedGameThreadManager();
    // Lets the background queues run again (there are none yet).
    void isGoingBackToMenu() {}
};

class PerformanceManager {
public:
    static PerformanceManager& sharedPerformanceManager();
    void startMeasure(const std::string& nome) {}
    void finishMeasure(const std::string& nome, bool onlyInDebug) {}
};

}  // namespace gamecore_stubs

using gamecore_stubs::GameThreadManager;
using gamecore_stubs::MultiplayerFlowManager;
using gamecore_stubs::PerformanceManager;
