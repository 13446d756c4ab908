// Races on recorded runs outside the multiplayer flow (the headless runner's --record and
// --ghost): a level started as the multiplayer race start starts it, with or without a ghost.
#pragma once
#include <vector>

#include "gamecore/race_frame.h"

// Starts level `fase` of world `mundo` as a multiplayer race: against `fantasma` (its frames
// go to the flow's opponent buffer, the rest of the buffer cleared) finished in `tempoDoFantasma`
// seconds (negative: a failed run), or, when `fantasma` is null, recording the player's run
// for an opponent. The ghost is the classic penguin. False when the level cannot be started.
bool comecaCorridaGravada(int fase, int mundo, const std::vector<RaceFrame>* fantasma, float tempoDoFantasma);
