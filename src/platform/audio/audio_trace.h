// What the audio layer sounds, told as it happens, for tests that check what a game plays and
// in which order: "effect toin.wav" when a sound effect starts, and "music mundo1.mp3 play",
// "... pause", "... resume", "... stop" when a music player starts, holds, continues or ends its
// music (names as the game asked for them). Only what reached the audio output is told: nothing
// when a resource is missing or there is no audio device. Main thread only, like the players.
#pragma once
#include <functional>
#include <string>

namespace platform {

using AudioTrace = std::function<void(const std::string& what)>;
// Installs `trace` (empty: none). Returns the previous one.
AudioTrace setAudioTrace(AudioTrace trace);

namespace audio_output {
void trace(const std::string& what);  // for the players of this folder
}

}  // namespace platform
