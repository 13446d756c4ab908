// The shared SDL2_mixer output: lazy opening, the channel split, and sound lookup.
#include "platform/audio/audio_output.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "platform/audio/audio_trace.h"

#include "platform/core/bundle.h"
#include "platform/core/log.h"

namespace platform::audio_output {
namespace {

// The defaults describe silence: not open, zero bytes a second. Owners are only compared by
// address, never read through; null marks a free channel.
struct Output {
    bool isOpen = false;
    int bytesPerSecond = 0;
    std::array<const void*, kMusicChannels> musicOwners{};
};

Output openOutput() {
    Output output;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        logf("audio: no audio subsystem (%s); playing silently", SDL_GetError());
        return output;
    }
    // The build writes the game's sounds in this format (tools/artgen/sound/output_format.h), so
    // loading them needs no resampling.
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        logf("audio: cannot open the audio output (%s); playing silently", Mix_GetError());
        // Undoes the successful subsystem start above, so that a failed opening leaves nothing
        // half started.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return output;
    }
    // Asks the mixer what it really opened, as playing times are worked out from this rate. 44100
    // Hz, two channels and 16 bits give 44100 x 2 x 2 = 176400 bytes a second.
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&frequency, &format, &channels);
    output.bytesPerSecond = frequency * channels * static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8);

    const int total = kMusicChannels + kEffectChannels;
    Mix_AllocateChannels(total);
    Mix_ReserveChannels(kMusicChannels);  // effects played on "any channel" never take these
    // The group's bounds are inclusive: with 8 music and 24 effect channels it covers 8 to 31.
    Mix_GroupChannels(kMusicChannels, total - 1, kEffectGroup);
    output.isOpen = true;
    return output;
}

Output& output() {
    // A failed opening is kept as well, so it is not tried again during the run.
    static Output* shared = new Output(openOutput());  // opened once, kept for the whole run
    return *shared;
}

}  // namespace

bool open() { return output().isOpen; }

// Shares outside 0 to 1 are clamped, then rounded to the nearest step: 0.3 of 128 is 38.4, so 38.
int mixerVolume(float share) {
    return static_cast<int>(std::lround(std::clamp(share, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

int bytesPerSecond() { return output().bytesPerSecond; }

int claimMusicChannel(const void* owner) {
    Output& out = output();
    if (!out.isOpen) return -1;
    for (int channel = 0; channel < kMusicChannels; ++channel) {
        const void*& holder = out.musicOwners[static_cast<size_t>(channel)];
        // A paused channel still counts as playing, so paused music keeps its place. Taking over a
        // finished channel overwrites the holder, after which the earlier owner's
        // `holdsMusicChannel` answers false.
        if (holder == nullptr || holder == owner || Mix_Playing(channel) == 0) {
            holder = owner;
            return channel;
        }
    }
    return -1;
}

bool holdsMusicChannel(int channel, const void* owner) {
    // The range test comes first, so -1 (no channel) answers false without indexing the array or
    // opening the output.
    return channel >= 0 && channel < kMusicChannels && output().musicOwners[static_cast<size_t>(channel)] == owner;
}

void releaseMusicChannel(int channel, const void* owner) {
    // Does nothing unless `owner` still holds the channel, so a player that lost it cannot free it
    // under the new holder.
    if (holdsMusicChannel(channel, owner)) output().musicOwners[static_cast<size_t>(channel)] = nullptr;
}

Mix_Chunk* sharedClip(const std::filesystem::path& file) {
    static auto* clips = new std::map<std::filesystem::path, Mix_Chunk*>();
    auto found = clips->find(file);
    if (found != clips->end()) return found->second;
    Mix_Chunk* clip = loadClip(file);
    // Only successes are kept; a file that could not be read is tried, and logged, again on the
    // next call.
    if (clip != nullptr) clips->emplace(file, clip);
    return clip;
}

namespace {
AudioTrace& traceSlot() {
    static auto* slot = new AudioTrace();
    return *slot;
}
}  // namespace

void trace(const std::string& what) {
    // An empty function tests false, so without an installed trace the call does nothing.
    if (AudioTrace& t = traceSlot()) t(what);
}

std::optional<std::filesystem::path> findSound(const std::string& name, const std::string& type) {
    const Bundle& bundle = Bundle::main();
    if (auto path = bundle.pathForResource(name, type)) return path;
    // A missing "wav" is not looked up twice; for "mp3" the same name is tried again as "wav".
    if (type != "wav") return bundle.pathForResource(name, "wav");
    return std::nullopt;
}

// The output must be open first, since the mixer converts the sound to the opened format while
// loading.
Mix_Chunk* loadClip(const std::filesystem::path& file) {
    Mix_Chunk* clip = Mix_LoadWAV(file.c_str());
    if (clip == nullptr) logf("audio: cannot read %s (%s)", file.c_str(), Mix_GetError());
    return clip;
}

}  // namespace platform::audio_output

namespace platform {
AudioTrace setAudioTrace(AudioTrace trace) {
    // The old trace is moved out before the new one goes in, so a test can put it back afterwards.
    AudioTrace previous = std::move(audio_output::traceSlot());
    audio_output::traceSlot() = std::move(trace);
    return previous;
}
}  // namespace platform
