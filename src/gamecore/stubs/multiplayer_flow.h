// What the multiplayer race hands its results to, until multiplayer lands: the multiplayer
// flow and the background queues' manager stand in the shell's stand-ins (app/stubs), the time
// measurements are the analytics' own.
#pragma once
#include "services/analytics/PerformanceManager.h"
#include "app/stubs/multiplayer.h"
