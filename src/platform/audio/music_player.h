// A music player: one piece of music from the bundle, played through the shared audio output.
// Several players may exist at once and each pauses and plays on its own (say one paused while
// another plays); up to eight can be sounding or paused at the same time.
//
// The music is found by resource name and type in the main bundle. The build makes its music
// as WAV, so when the named type (mp3, caf, m4a, aif...) is not in the bundle the same name
// with type "wav" is used. A resource that is missing or cannot be read is logged once when the
// player is made; the player is then empty and every call on it does nothing.
//
// Main thread only. With SDL_AUDIODRIVER=dummy it plays silently in real time.
#pragma once
#include <memory>
#include <string>

namespace platform {

class MusicPlayer {
public:
    MusicPlayer(const std::string& name, const std::string& type);
    ~MusicPlayer();  // stops the music
    MusicPlayer(const MusicPlayer&) = delete;
    MusicPlayer& operator=(const MusicPlayer&) = delete;

    // False when the resource was missing or unreadable, or there is no audio output.
    bool isLoaded() const;

    // Extra passes after the first: 0 plays once (the default), n plays n + 1 times,
    // any negative number repeats until stopped. Read when playback starts.
    int numberOfLoops() const { return loops_; }
    void setNumberOfLoops(int loops) { loops_ = loops; }

    // Starts from the beginning, or continues where `pause` left off. Nothing when playing.
    void play();
    // Holds the music at its place; `play` continues from there.
    void pause();
    // Ends playback; the next `play` starts from the beginning.
    void stop();
    // True while sounding: not paused, stopped or run to its end.
    bool isPlaying() const;

    // 0 (silent) to 1 (full, the default); applies at once.
    float volume() const { return volume_; }
    void setVolume(float volume);

    // Length of one pass, and the place within the current pass (0 when not started or ended).
    double duration() const;
    double currentTime() const;

private:
    struct Playback;
    std::unique_ptr<Playback> playback_;
    int loops_ = 0;
    float volume_ = 1.0f;
};

}  // namespace platform
