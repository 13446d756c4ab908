// What the multiplayer race hands its results to, until the multiplayer flow lands: the
// multiplayer flow stands in the shell's stand-ins (app/stubs), the time
// measurements in the analytics stand-ins.
#pragma once
#include "app/stubs/analytics.h"
#include "app/stubs/multiplayer.h"
