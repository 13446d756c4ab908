// What the multiplayer race hands its results to, until multiplayer lands: the multiplayer
// flow and the background queues' manager stand in the shell's stand-ins (app/stubs), the time
// measurements in the analytics stand-ins.
#pragma once
#include "app/stubs/analytics.h"
#include "app/stubs/multiplayer.h"
