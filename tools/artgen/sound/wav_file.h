// A tiny WAV writer for the generated sounds: PCM, 16-bit, one channel.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

namespace artgen::sound {

// Writes `samples` as a mono 16-bit PCM WAV file at `sampleRate`. Throws std::runtime_error
// when the file cannot be written.
void writeWav(const std::filesystem::path& file, const std::vector<int16_t>& samples, int sampleRate);

}  // namespace artgen::sound
