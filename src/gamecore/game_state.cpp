// The game core's one state record (see game_state.h).
#include "gamecore/game_state.h"

#include <new>

namespace {
// Made once and never destroyed, like the file-level statics it stands for. Kept on the
// heap: the level's arrays make it a few hundred kilobytes.
GameCoreState* gState = nullptr;
}  // namespace

GameCoreState& gameCore() {
    if (gState == nullptr) gState = new GameCoreState();
    return *gState;
}

void resetGameCore() {
    GameCoreState& s = gameCore();
    s.~GameCoreState();
    new (&s) GameCoreState();
}
