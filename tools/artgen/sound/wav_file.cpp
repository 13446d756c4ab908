// The RIFF/WAVE layout written here: "RIFF" size "WAVE", a 16-byte "fmt " chunk (PCM, 16-bit),
// then one "data" chunk. Every number is little-endian.
#include "wav_file.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace artgen::sound {
namespace {

// Builds the whole file in a string through put16 and put32, then writes it in one go. Shifting
// bytes out one by one gives the same file whatever the machine's byte order. Chunk sizes come
// from the sample count up front, so nothing is patched afterwards.
void put16(std::string& out, uint32_t value) {
    out.push_back(static_cast<char>(value & 0xff));
    out.push_back(static_cast<char>((value >> 8) & 0xff));
}

void put32(std::string& out, uint32_t value) {
    put16(out, value & 0xffff);
    put16(out, value >> 16);
}

}  // namespace

void writeWav(const std::filesystem::path& file, const std::vector<int16_t>& samples, int sampleRate, int channelCount) {
    const auto channels = static_cast<uint32_t>(channelCount);
    const uint32_t bytesPerSample = 2;
    const auto dataBytes = static_cast<uint32_t>(samples.size() * bytesPerSample);

    std::string bytes;
    bytes.reserve(44 + dataBytes);
    bytes += "RIFF";
    // This size leaves out the first 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for the
    // data header make 36.
    put32(bytes, 36 + dataBytes);
    bytes += "WAVEfmt ";
    put32(bytes, 16);
    put16(bytes, 1);  // PCM
    put16(bytes, channels);
    put32(bytes, static_cast<uint32_t>(sampleRate));
    // Bytes per second: 44100 Hz in stereo gives 176400.
    put32(bytes, static_cast<uint32_t>(sampleRate) * channels * bytesPerSample);
    put16(bytes, channels * bytesPerSample);
    put16(bytes, bytesPerSample * 8);
    bytes += "data";
    put32(bytes, dataBytes);
    for (int16_t sample : samples) put16(bytes, static_cast<uint16_t>(sample));

    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in error, so this covers both cases.
    if (!out) throw std::runtime_error("artgen: cannot write " + file.string());
}

}  // namespace artgen::sound
