// The game's shared state put back as a new game starts, for fixtures and for the restarts a test
// plays: one place that knows every singleton a test may leave behind and the order they go in.
// resetGame puts the parts asked for back in this order: the game core, the achievements, the
// application delegate (a new one over a new store: its record and shop are what the parts after
// it see), the multiplayer flow, multiplayer's games, its database and the cloud client, the social
// module, the ads and promotions, the remote configuration and the A/B tests; with shopAside, the
// store and the achievements once more, last. The parts below the delegate are the models' reset
// (support/model_reset.h), around the delegate and the flow. Linked by the tests of the
// application and above (test_game_reset).
#pragma once

#include "support/model_reset.h"

namespace testsupport {

void resetGame(const GameReset& reset = {});

// At a test's end: the game's shop lets go of the store before the store goes.
void releaseStore();

}  // namespace testsupport
