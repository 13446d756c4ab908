// Small value types shared by the game core: float pairs, vertex colours and the recorded
// race frame.
#pragma once
#include <cstdint>

#include "progression/PenguinType.h"

// A point or a vector in world units (x along the race, y up), single precision.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

// A vertex colour, four bytes R, G, B, A.
struct Cor {
    uint8_t r = 0, g = 0, b = 0, a = 0;
};

// One recorded frame of a run (ten a second of race time): 24 bytes, little-endian.
struct RaceFrame {
    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    float angle = 0.0f;  // direction of the velocity, degrees
    int32_t flags = 0;   // bit 0 finger down, bit 1 walking, bit 2 super fish used
};
static_assert(sizeof(RaceFrame) == 24, "a race frame is 24 bytes");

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
