// What the multiplayer race hands its results to, until the multiplayer flow lands: the flow's
// least form (Multiplayer/stubs); the time measurements are the analytics' own.
#pragma once
#include "services/analytics/PerformanceManager.h"
#include "Multiplayer/stubs/MultiplayerFlowManager.h"
