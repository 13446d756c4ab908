// SoundEffects on SDL2_mixer: each sound decoded once into memory, played on any free channel
// of the output's effect group.
#include "platform/audio/sound_effects.h"

#include <SDL_mixer.h>

#include <map>

#include "platform/audio/audio_output.h"
#include "platform/audio/audio_trace.h"
#include "platform/core/log.h"

namespace platform {

// The instance is held by a raw pointer that nothing deletes, so its clips are not freed at
// process exit, whatever order other statics go in.
SoundEffects& SoundEffects::shared() {
    static SoundEffects* effects = new SoundEffects();
    return *effects;
}

struct SoundEffects::Cache {
    std::map<std::string, Mix_Chunk*> clips;  // by "name.type"; nullptr remembers a miss

    ~Cache() {
        for (auto& [key, clip] : clips)
            if (clip != nullptr) Mix_FreeChunk(clip);  // halts any channel still playing it
    }
    Mix_Chunk* clipFor(const std::string& name, const std::string& type);
};

SoundEffects::SoundEffects() : cache_(std::make_unique<Cache>()) {}
SoundEffects::~SoundEffects() = default;

// The result is stored even when it is null, so a missing sound is searched for and logged just
// once per cache. The key is the name and type as asked for, not the file found.
Mix_Chunk* SoundEffects::Cache::clipFor(const std::string& name, const std::string& type) {
    const std::string key = name + "." + type;
    if (auto found = clips.find(key); found != clips.end()) return found->second;

    Mix_Chunk* clip = nullptr;
    if (auto file = audio_output::findSound(name, type)) {
        // SDL_mixer converts a clip to the open device's format while loading it, so the output
        // has to be open first.
        if (audio_output::open()) clip = audio_output::loadClip(*file);
    } else {
        logf("audio: no sound resource %s", key.c_str());
    }
    clips.emplace(key, clip);
    return clip;
}

bool SoundEffects::preload(const std::string& name, const std::string& type) {
    return cache_->clipFor(name, type) != nullptr;
}

bool SoundEffects::play(const std::string& name, const std::string& type) {
    Mix_Chunk* clip = cache_->clipFor(name, type);
    if (clip == nullptr) return false;
    // A clip that is not null was loaded with the output open, so no separate check is needed
    // here. The mixer answers -1 when the group has no free channel.
    const int channel = Mix_GroupAvailable(audio_output::kEffectGroup);
    if (channel < 0) return false;  // too many at once: this one is dropped
    // Volume belongs to the channel and outlives the sound played on it, so it is set before each
    // start.
    Mix_Volume(channel, audio_output::mixerVolume(audio_output::kEffectLevel));
    if (Mix_PlayChannel(channel, clip, 0) < 0) return false;
    audio_output::trace("effect " + name + "." + type);
    return true;
}

void SoundEffects::stopAll() {
    if (audio_output::open()) Mix_HaltGroup(audio_output::kEffectGroup);
}

bool SoundEffects::isAnyPlaying() const {
    if (!audio_output::open()) return false;
    // Effect channels follow directly after the music channels: with eight for music and 24 for
    // effects, this checks 8 to 31.
    for (int channel = audio_output::kMusicChannels;
         channel < audio_output::kMusicChannels + audio_output::kEffectChannels; ++channel)
        if (Mix_Playing(channel) != 0) return true;
    return false;
}

}  // namespace platform
