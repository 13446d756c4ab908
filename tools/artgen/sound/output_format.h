// The format the game's audio output opens (platform/audio/audio_output.cpp: 44100 Hz, two
// channels, 16-bit). The sounds are written in it, so that loading one in the game copies its
// samples; a sound in any other format is resampled by the mixer each time the game loads it,
// which cost the start of the game a tenth of a second for the menu music alone.
#pragma once
#include <cstdint>
#include <vector>

namespace artgen::sound {

inline constexpr int kOutputRate = 44100;
inline constexpr int kOutputChannels = 2;

// `pcm` (one channel at kSampleRate) in the output's format, interleaved. The conversion is
// SDL's audio converter, the one the mixer uses when it loads a sound of another format: the
// samples the game plays are the ones it played from the mono file. Throws std::runtime_error
// when SDL cannot convert.
std::vector<int16_t> toOutputFormat(const std::vector<int16_t>& pcm);

}  // namespace artgen::sound
