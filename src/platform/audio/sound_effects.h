// Short sound effects: fire and forget, up to 24 at once, mixed over the music. A sound asked
// for while every effect channel is busy is dropped.
//
// Sounds are found by resource name and type in the main bundle, with the same WAV fallback
// as MusicPlayer: when name.type is not there (the build makes no mp3, caf, m4a or aif),
// name.wav is played. Each sound is read once and kept. A missing or unreadable sound is
// logged the first time it is asked for and is silent afterwards; it never stops the game.
//
// Main thread only. With SDL_AUDIODRIVER=dummy everything works silently.
#pragma once
#include <memory>
#include <string>

namespace platform {

class SoundEffects {
public:
    // The effects the whole game plays through; made on first use, never destroyed.
    static SoundEffects& shared();

    SoundEffects();
    ~SoundEffects();  // stops and frees this object's sounds
    SoundEffects(const SoundEffects&) = delete;
    SoundEffects& operator=(const SoundEffects&) = delete;

    // Reads the sound now instead of on its first play. False when it is missing or unreadable.
    bool preload(const std::string& name, const std::string& type);
    // Plays the sound once from the start. False when it could not be played (missing, no
    // audio output, or every effect channel busy).
    bool play(const std::string& name, const std::string& type);
    // Silences every effect sound that is playing (music is not touched).
    void stopAll();
    // True while any effect sound is still sounding.
    bool isAnyPlaying() const;

private:
    struct Cache;
    std::unique_ptr<Cache> cache_;
};

}  // namespace platform
