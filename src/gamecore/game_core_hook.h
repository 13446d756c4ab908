// What the game core reaches of the game around it, set by the application delegate when it is
// made (setHook of src/base/SharedHook.h) and read by the core with readHook. The progress
// record, the shop's state, the progress file and the player's switches are GameProgress's; the
// star-time table is given to GameLogic::setWorldInfoManager.
//
// GameCoreHook: the game screen and the bonus round shown over the game screen. Unset (or a field
// left empty), it answers as a delegate just made would: no game screen, no bonus round.
//
// MultiplayerRaceHook: where a multiplayer race hands its result to the multiplayer flow.
// Unset (or a field left empty), nothing is told.
// Main thread only.
// Depends on: the game screen's state (game_screen_state.h), the race frames.
#pragma once
#include <functional>
#include <string>

class GameScreenState;
struct RaceFrame;

struct GameCoreHook {
    std::function<GameScreenState*()> controladorJogo;
    // BonusRoundToViewManager's: YES when the wheel is shown over the screen after the level.
    std::function<bool(GameScreenState* tela, int fase, int mundo)> showBonusRoundOnTopOfController;
};

struct MultiplayerRaceHook {
    // GameThreadManager's: the background queues may run again.
    std::function<void()> isGoingBackToMenu;
    // MultiplayerFlowManager's, with the same arguments.
    std::function<void(float tempo, const RaceFrame* corrida, int vectorSize, int moto, const std::string* userComments,
                       bool replaceLast)>
        finishedRaceWithBestTime;
    std::function<void()> finishedShowingRace;
    std::function<void()> finishedViewingResults;
};

// The fields' answers, the unset ones included.
namespace gamecorehook {
GameScreenState* controladorJogo();
bool showBonusRoundOnTopOfController(GameScreenState* tela, int fase, int mundo);
}  // namespace gamecorehook
