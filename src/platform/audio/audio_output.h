// Inside platform/audio only: the one SDL2_mixer output the music players and sound effects
// share, opened on first use, how its channels are split between them, and how a sound is
// found in the bundle. Not for use outside this folder.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

struct Mix_Chunk;

namespace platform::audio_output {

// Channels 0 .. kMusicChannels-1 are kept for music players (one each while it plays or is
// paused); the others form the effect group that short sounds pick a free channel from.
inline constexpr int kMusicChannels = 8;
inline constexpr int kEffectChannels = 24;
inline constexpr int kEffectGroup = 1;

// What share of full scale each channel plays at: the game's sounds peak near full scale (0.8),
// so the mix keeps headroom for the music and three effects at their loudest together
// (0.8 x 0.3 x 4 < 1) instead of clipping. A music player's own volume scales its share.
inline constexpr float kEffectLevel = 0.3f;
inline constexpr float kMusicLevel = 0.3f;
// The mixer's volume (0 .. MIX_MAX_VOLUME) for a share of full scale.
int mixerVolume(float share);

// Opens the output the first time it is called (SDL audio subsystem + mixer). False when
// there is no audio; that is logged once and every later call answers false at once.
bool open();
// Bytes a second of the opened output (0 when it is not open).
int bytesPerSecond();

// A music channel for `owner`: one nobody holds, or whose holder's sound has ended. -1 when
// all are busy. Main thread only, like the rest of this folder.
int claimMusicChannel(const void* owner);
bool holdsMusicChannel(int channel, const void* owner);
void releaseMusicChannel(int channel, const void* owner);

// The bundle file for `name`.`type`. The build generates sounds as WAV only, so when a
// file of another type (mp3, caf, m4a, aif...) is not there, `name`.wav is used instead.
std::optional<std::filesystem::path> findSound(const std::string& name, const std::string& type);

// Decodes a whole sound file into the output's format; nullptr (logged) when it cannot be read.
Mix_Chunk* loadClip(const std::filesystem::path& file);
// The same, decoded once a run and kept (music players share it; nobody frees it).
Mix_Chunk* sharedClip(const std::filesystem::path& file);

}  // namespace platform::audio_output
