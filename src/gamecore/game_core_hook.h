// What the game core reaches of the game around it, set by the application delegate when it is
// made (setHook of src/base/SharedHook.h) and read by the core with readHook. The progress
// record, the shop's state, the progress file and the player's switches are GameProgress's; the
// star-time table is given to GameLogic::setWorldInfoManager.
//
// The core calls readHook<Hook>()->field(...); the fields' defaults are the hooks' answers while
// they are unset, as a delegate just made would answer.
//
// GameCoreHook: the game screen and the bonus round shown over the game screen. Unset: no game
// screen, no bonus round.
//
// MultiplayerRaceHook: where a multiplayer race hands its result to the multiplayer flow.
// Unset: nothing is told.
// Main thread only.
// Depends on: the game screen's state (game_screen_state.h), the race frames.
#pragma once
#include <functional>
#include <string>

class GameScreenState;
struct RaceFrame;

struct GameCoreHook {
    std::function<GameScreenState*()> controladorJogo = [] { return nullptr; };
    // BonusRoundToViewManager's: YES when the wheel is shown over the screen after the level.
    std::function<bool(GameScreenState* tela, int fase, int mundo)> showBonusRoundOnTopOfController =
        [](GameScreenState*, int, int) { return false; };
};

struct MultiplayerRaceHook {
    // GameThreadManager's: the background queues may run again.
    std::function<void()> isGoingBackToMenu = [] {};
    // MultiplayerFlowManager's, with the same arguments.
    std::function<void(float tempo, const RaceFrame* corrida, int vectorSize, int moto, const std::string* userComments,
                       bool replaceLast)>
        finishedRaceWithBestTime = [](float, const RaceFrame*, int, int, const std::string*, bool) {};
    std::function<void()> finishedShowingRace = [] {};
    std::function<void()> finishedViewingResults = [] {};
};

