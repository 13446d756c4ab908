// SoundEffects on the dummy audio driver: playing, caching, stopping, dropping, missing sounds.
#include "audio_fixture.h"
#include "platform/audio/music_player.h"
#include "platform/audio/sound_effects.h"

namespace {

using platform::SoundEffects;
using SoundEffectsTest = AudioTest;

TEST_F(SoundEffectsTest, PlaysCachedSoundsAndStopsThemAll) {
    writeTone("chime", 3.0);
    writeTone("blip", 3.0);
    SoundEffects effects;
    EXPECT_TRUE(effects.play("chime", "caf"));  // no caf in the bundle: chime.wav is played
    EXPECT_TRUE(effects.isAnyPlaying());

    // With the file gone, the next play can succeed only from what the first one kept in memory.
    std::filesystem::remove(bundle_ / "sounds" / "chime.wav");
    EXPECT_TRUE(effects.play("chime", "caf")) << "a sound is read once and kept";
    EXPECT_TRUE(effects.play("blip", "wav"));

    effects.stopAll();
    // Both tones last 3 s, so silence this soon comes from stopAll() and not from sounds running
    // out.
    EXPECT_FALSE(effects.isAnyPlaying());
}

TEST_F(SoundEffectsTest, MissingSoundIsLoggedOnceAndSilent) {
    SoundEffects effects;
    EXPECT_FALSE(effects.preload("thud", "wav"));
    EXPECT_FALSE(effects.play("thud", "wav"));
    EXPECT_FALSE(effects.play("thud", "wav"));
    // The failed preload and the two failed plays share one log line, so a missing sound cannot
    // flood the log.
    EXPECT_EQ(logLinesMentioning("thud.wav").size(), 1u);
    EXPECT_FALSE(effects.isAnyPlaying());
}

TEST_F(SoundEffectsTest, ManyAtOnceNeverTakeTheMusicChannels) {
    writeTone("blip", 3.0);
    writeTone("menu", 3.0);
    SoundEffects effects;
    int started = 0;
    // Each tone lasts 3 s, so earlier ones still hold their channels when later ones ask; a
    // dropped play returns false and adds 0.
    for (int i = 0; i < 64; ++i) started += effects.play("blip", "wav") ? 1 : 0;
    EXPECT_GT(started, 0);
    EXPECT_LT(started, 64) << "effects beyond the free channels are dropped";

    // Started while the effects have used up their channels, so it plays only if music has a
    // channel they cannot take.
    platform::MusicPlayer menu("menu", "mp3");
    menu.play();
    EXPECT_TRUE(menu.isPlaying());
    effects.stopAll();
    EXPECT_TRUE(menu.isPlaying()) << "stopping the effects leaves the music alone";
}

}  // namespace
