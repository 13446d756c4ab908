// GameSettings: the player's switches, with a new game's values. Music and sound are kept in the
// progress file (ProgressFile); the graphics switch is the device's (clouds and snow are drawn),
// turned off by a memory warning. The run's are GameProgress's.
#pragma once

struct GameSettings {
    bool playMusic = true;
    bool playSoundFX = true;
    bool useEnhancedGraphics = false;
};
