// Small value types shared by the game core: float pairs, vertex colours, play states, and the
// recorded race frame (race_frame.h).
#pragma once
#include <cstdint>

#include "gamecore/race_frame.h"
#include "progression/PenguinType.h"

// A point or a vector in world units (x along the race, y up), single precision.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

// A vertex colour, four bytes R, G, B, A.
struct Color {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// Play states of the game core (GameState).
enum : int {
    kGameStateSemFase = 0,     // no level loaded
    kGameStateRodando = 1,     // running
    kGameStatePausado = 2,     // paused
    kGameStateEsperando = 3,   // waiting for the first touch
    kGameStateTerminado = 4,   // ended by a game over
};

// Penguin types (PenguinType): the shop's numbers, with the core's names for two of them.
inline constexpr PenguinType kPenguinKids = kPenguinKidsMode;
inline constexpr PenguinType kPenguinPinguinette = kPenguinGirl;
