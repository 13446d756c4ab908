// The game screen is GameViewController (gamecore/GameViewController.h); this header is kept
// so the core's files that include it keep building.
#pragma once
#include "gamecore/GameViewController.h"
