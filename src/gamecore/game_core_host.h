// What the game core reaches of the game around it, set by the application delegate when it is
// made (GameLogic::setHost, GameLogic::setMultiplayerHandOver). The progress record, the shop's
// state and the progress file come through ProgressionGameState.
//
// GameCoreHost: the game screen, the star-time table, the music, sound and graphics switches and
// the bonus round shown over the game screen. Unset (or a field left empty), it answers as a
// delegate just made would: no game screen, the built-in star times, music and sound on, plain
// graphics, no bonus round.
//
// MultiplayerRaceHandOver: where a multiplayer race hands its result to the multiplayer flow.
// Unset (or a field left empty), nothing is told.
// Main thread only.
// Depends on: the game screen's state (game_screen_state.h), the race frames.
#pragma once
#include <functional>
#include <string>

class GameScreenState;
class WorldInfoManager;
struct RaceFrame;

struct GameCoreHost {
    std::function<GameScreenState*()> controladorJogo;
    std::function<const WorldInfoManager*()> worldInfoManager;
    std::function<bool()> playMusic;
    std::function<bool()> playSoundFX;
    std::function<bool()> useEnhancedGraphics;
    // BonusRoundToViewManager's: YES when the wheel is shown over the screen after the level.
    std::function<bool(GameScreenState* tela, int fase, int mundo)> showBonusRoundOnTopOfController;
};

struct MultiplayerRaceHandOver {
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
namespace gamecorehost {
GameScreenState* controladorJogo();
const WorldInfoManager* worldInfoManager();
bool playMusic();
bool playSoundFX();
bool useEnhancedGraphics();
bool showBonusRoundOnTopOfController(GameScreenState* tela, int fase, int mundo);
}  // namespace gamecorehost
