// Mono kSampleRate to the output's format with SDL_ConvertAudio (no SDL_Init needed).
#include "output_format.h"

#include <SDL.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "synth.h"

namespace artgen::sound {

std::vector<int16_t> toOutputFormat(const std::vector<int16_t>& pcm) {
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16LSB, 1, kSampleRate, AUDIO_S16LSB, kOutputChannels, kOutputRate) < 0)
        throw std::runtime_error(std::string("artgen: no audio conversion: ") + SDL_GetError());
    const size_t bytes = pcm.size() * sizeof(int16_t);
    // The converter works in place and needs len_mult times the input's room.
    std::vector<int16_t> samples(pcm.size() * static_cast<size_t>(cvt.len_mult) + 1);
    std::memcpy(samples.data(), pcm.data(), bytes);
    cvt.buf = reinterpret_cast<Uint8*>(samples.data());
    cvt.len = static_cast<int>(bytes);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0)
        throw std::runtime_error(std::string("artgen: audio conversion failed: ") + SDL_GetError());
    samples.resize(static_cast<size_t>(cvt.needed ? cvt.len_cvt : cvt.len) / sizeof(int16_t));
    return samples;
}

}  // namespace artgen::sound
