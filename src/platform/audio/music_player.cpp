// MusicPlayer on SDL2_mixer: each piece of music is decoded once a run into memory (players of
// the same music share it) and played on one of the
// output's music channels, claimed on play and given back on stop. How much has been played is
// counted by a channel effect on the audio thread; pausing the channel pauses the count.
#include "platform/audio/music_player.h"

#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "platform/audio/audio_output.h"
#include "platform/audio/audio_trace.h"
#include "platform/core/log.h"

namespace platform {

struct MusicPlayer::Playback {
    Mix_Chunk* clip = nullptr;
    std::string name;  // "name.type" as asked for
    int channel = -1;  // the music channel last claimed; valid only while still held
    bool paused = false;
    std::atomic<uint64_t> bytesPlayed{0};  // written on the audio thread

    // Runs on the audio thread for each block the channel mixes; leaves the sound as it is.
    static void countBlock(int /*channel*/, void* /*stream*/, int length, void* self) {
        static_cast<Playback*>(self)->bytesPlayed.fetch_add(static_cast<uint64_t>(length));
    }

    bool holdsChannel() const { return audio_output::holdsMusicChannel(channel, this); }
    bool isSounding() const { return holdsChannel() && Mix_Playing(channel) != 0; }
};

MusicPlayer::MusicPlayer(const std::string& name, const std::string& type) {
    auto file = audio_output::findSound(name, type);
    if (!file) {
        logf("audio: no music resource %s.%s", name.c_str(), type.c_str());
        return;
    }
    if (!audio_output::open()) return;
    Mix_Chunk* clip = audio_output::sharedClip(*file);
    if (clip == nullptr) return;
    playback_ = std::make_unique<Playback>();
    playback_->clip = clip;
    playback_->name = name + "." + type;
}

MusicPlayer::~MusicPlayer() {
    if (!playback_) return;
    stop();  // the clip stays decoded for the next player of the same music
}

bool MusicPlayer::isLoaded() const { return playback_ != nullptr; }

void MusicPlayer::play() {
    if (!playback_) return;
    Playback& p = *playback_;
    if (p.isSounding()) {
        if (p.paused) {
            Mix_Resume(p.channel);
            audio_output::trace("music " + p.name + " resume");
        }
        p.paused = false;
        return;
    }
    const int channel = audio_output::claimMusicChannel(&p);
    if (channel < 0) {
        logLine("audio: every music channel is busy; music not started");
        return;
    }
    p.channel = channel;
    p.paused = false;
    p.bytesPlayed = 0;
    Mix_Volume(channel, audio_output::mixerVolume(volume_ * audio_output::kMusicLevel));
    // Registered before playing so that the first block is counted too; the mixer drops the
    // effect by itself when the channel ends or is halted.
    Mix_RegisterEffect(channel, &Playback::countBlock, nullptr, &p);
    if (Mix_PlayChannel(channel, p.clip, loops_ < 0 ? -1 : loops_) < 0) {
        logf("audio: cannot start music (%s)", Mix_GetError());
        Mix_UnregisterAllEffects(channel);
        audio_output::releaseMusicChannel(channel, &p);
        return;
    }
    audio_output::trace("music " + p.name + " play");
}

void MusicPlayer::pause() {
    if (!playback_ || !playback_->isSounding() || playback_->paused) return;
    Mix_Pause(playback_->channel);
    playback_->paused = true;
    audio_output::trace("music " + playback_->name + " pause");
}

void MusicPlayer::stop() {
    if (!playback_) return;
    Playback& p = *playback_;
    if (p.holdsChannel()) {
        const bool sounding = Mix_Playing(p.channel) != 0;
        Mix_HaltChannel(p.channel);
        audio_output::releaseMusicChannel(p.channel, &p);
        if (sounding) audio_output::trace("music " + p.name + " stop");
    }
    p.channel = -1;
    p.paused = false;
    p.bytesPlayed = 0;
}

bool MusicPlayer::isPlaying() const { return playback_ && playback_->isSounding() && !playback_->paused; }

void MusicPlayer::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    if (playback_ && playback_->holdsChannel())
        Mix_Volume(playback_->channel, audio_output::mixerVolume(volume_ * audio_output::kMusicLevel));
}

double MusicPlayer::duration() const {
    const int rate = audio_output::bytesPerSecond();
    if (!playback_ || rate == 0) return 0.0;
    return static_cast<double>(playback_->clip->alen) / rate;
}

double MusicPlayer::currentTime() const {
    if (!playback_ || !playback_->isSounding() || playback_->clip->alen == 0) return 0.0;
    const uint64_t pass = playback_->clip->alen;
    return static_cast<double>(playback_->bytesPlayed.load() % pass) / audio_output::bytesPerSecond();
}

}  // namespace platform
