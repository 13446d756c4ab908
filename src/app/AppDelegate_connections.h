// The hooks as the application delegate connects them (AppDelegate::connectLibraries), for the
// delegate and for the tests that connect a lower library as the game does.
#pragma once
#include "progression/ProgressionHook.h"

// Progression's hook as the game connects it: the multiplayer switch, the game's events, the
// daily bonus and achievement banners of progression's screens, the level table's star times.
ProgressionHook progressionHookOfTheGame();
