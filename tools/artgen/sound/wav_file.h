// A tiny WAV writer for the generated sounds: PCM, 16-bit.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace artgen::sound {

// Writes `samples` (interleaved when there are several channels) as a 16-bit PCM WAV file at
// `sampleRate`. Throws std::runtime_error when the file cannot be written.
void writeWav(const std::filesystem::path& file, const std::vector<int16_t>& samples, int sampleRate, int channels = 1);

}  // namespace artgen::sound
