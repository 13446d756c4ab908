// The least form of the multiplayer availability that progression reads, until multiplayer
// lands: it answers what a test sets, multiplayer off by default.
#pragma once

class MultiplayerUtils {
public:
    // Whether multiplayer can be offered on this device.
    static bool isMultiplayerModeAvailable();
    static void setMultiplayerModeAvailableForTests(bool available);
};
