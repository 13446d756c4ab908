// RaceFrame: one recorded frame of a run, and the runs made of them.
//
// A run is recorded ten times a second of race time and holds at most 1200 frames (120 s).
// Runs travel as arrays of 1200 frames, of which those up to the run's length are meaningful:
// between the game core and the multiplayer flow, in the flow's two process-wide buffers
// below, and in run files (`vantoro race --record`, `--ghost`).
//
// Stored form of a frame: 24 bytes, little-endian whatever the machine: x, y, vx, vy and the
// angle as IEEE single-precision floats, then the flags as a signed 32-bit integer. A run
// file is frames one after another with nothing around them (1200 frames, 28,800 bytes, when
// written here).
// Depends on nothing but the standard library.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

inline constexpr int kTamanhoDaCorrida = 1200;  // frames of a run array (120 s at ten a second)
inline constexpr int kBytesDoQuadro = 24;       // one stored frame

// Flag bits of a frame.
inline constexpr int32_t kQuadroComDedo = 1;      // a finger was on the screen (diving)
inline constexpr int32_t kQuadroAndando = 2;      // walking, held at the minimum speed
inline constexpr int32_t kQuadroSuperPeixe = 4;   // a super fish was used in this tenth

struct RaceFrame {
    float x = 0.0f;
    float y = 0.0f;
    float vx = 0.0f;
    float vy = 0.0f;
    float angle = 0.0f;  // direction of the velocity, degrees
    int32_t flags = 0;
};
static_assert(sizeof(RaceFrame) == kBytesDoQuadro, "a race frame is 24 bytes");

// The multiplayer flow's two run buffers, filled from a turn's stored runs and handed to the
// core when a race or a replay starts: the opponent's run and the player's own. They exist for
// the whole process; a copy overwrites them from their first frame and leaves the rest as an
// earlier copy left it. Main thread only.
extern RaceFrame corridaDoAdversario[kTamanhoDaCorrida];
extern RaceFrame minhaCorrida[kTamanhoDaCorrida];

// Meaningful frames of a run that took `tempo` seconds (negative for a failed run): 0 for a
// time of 0, else the tenths begun, floor(|10 t|) + 1, never more than the 1200 a run holds.
// A time that is not a number counts as the longest run.
int quadrosDaCorrida(float tempo);

// A frame in its stored form and back.
void escreveQuadro(const RaceFrame& quadro, unsigned char* destino);
RaceFrame leQuadro(const unsigned char* origem);

// The stored form of `quadros` frames.
std::string bytesDaCorrida(const RaceFrame* corrida, int quadros);
// Writes the 1200 frames of `corrida` to `arquivo` atomically. False (with a log line) on failure.
bool gravaCorrida(const std::filesystem::path& arquivo, const RaceFrame* corrida);
// Reads a run file: 1 to 1200 whole frames. Fails with a message when the file cannot be read,
// is empty, is not made of whole frames, holds more than 1200, or a frame holds a value that
// is not a finite number.
std::optional<std::vector<RaceFrame>> leArquivoDeCorrida(const std::filesystem::path& arquivo, std::string* erro);
