// MusicPlayer on the dummy audio driver: play, pause, resume, stop, loops, and missing music.
#include "audio_fixture.h"
#include "platform/audio/music_player.h"

namespace {

using platform::MusicPlayer;
using MusicPlayerTest = AudioTest;

// Takes one player through its whole cycle, checking that pause keeps the position and stop
// rewinds it.
TEST_F(MusicPlayerTest, PlaysPausesResumesAndStops) {
    writeTone("theme", 3.0);
    MusicPlayer music("theme", "mp3");  // no mp3 in the bundle: theme.wav is played
    ASSERT_TRUE(music.isLoaded());
    EXPECT_NEAR(music.duration(), 3.0, 0.01);
    EXPECT_FALSE(music.isPlaying());

    // A negative count repeats without end, so the 3 s tone cannot run out while the later steps
    // poll.
    music.setNumberOfLoops(-1);
    music.play();
    EXPECT_TRUE(music.isPlaying());
    // The position moves only as the driver plays in real time, so it is polled instead of read
    // once.
    ASSERT_TRUE(eventually([&] { return music.currentTime() > 0.0; }));

    music.pause();
    EXPECT_FALSE(music.isPlaying());
    // Read after pause(), so the exact comparison further down holds however long the witness
    // takes.
    const double heldAt = music.currentTime();
    // Another player sounding meanwhile shows the output mixing block after block.
    writeTone("witness", 3.0);
    MusicPlayer witness("witness", "wav");
    witness.play();
    ASSERT_TRUE(eventually([&] { return witness.currentTime() > 0.1; }));
    EXPECT_EQ(music.currentTime(), heldAt) << "a paused player must not move on";
    witness.stop();

    music.play();
    EXPECT_TRUE(music.isPlaying());
    // At least, not equal: the driver may already have mixed a block between play() and this
    // reading.
    EXPECT_GE(music.currentTime(), heldAt) << "play after pause continues, it does not restart";

    music.stop();
    EXPECT_FALSE(music.isPlaying());
    EXPECT_EQ(music.currentTime(), 0.0);
    music.play();
    EXPECT_TRUE(music.isPlaying());
    music.stop();
}

TEST_F(MusicPlayerTest, RepeatsForeverWhenLoopsAreNegative) {
    writeTone("short", 0.05);
    MusicPlayer music("short", "wav");
    music.setNumberOfLoops(-1);
    music.play();

    double previous = 0.0;
    const bool wrapped = eventually([&] {
        const double now = music.currentTime();
        // One pass lasts 0.05 s, so a reading of 0.04 followed by 0.01 marks a new pass.
        const bool backToStart = now < previous;
        previous = now;
        return backToStart;
    });
    EXPECT_TRUE(wrapped) << "the music never started a second pass";
    // Music that has ended reads 0.0 as well, which would look like a wrap above; still playing
    // rules that out.
    EXPECT_TRUE(music.isPlaying());
    music.stop();
}

TEST_F(MusicPlayerTest, PlaysOnceThenEndsAndCanStartAgain) {
    writeTone("jingle", 0.05);
    MusicPlayer music("jingle", "wav");  // numberOfLoops 0: one pass
    music.play();
    ASSERT_TRUE(eventually([&] { return !music.isPlaying(); }));
    // A pass that runs out leaves the position at 0.0, just as stop() does.
    EXPECT_EQ(music.currentTime(), 0.0);

    music.play();
    EXPECT_TRUE(music.isPlaying());
    music.stop();
}

// The two players swap roles twice, and both states are checked along the way, so a pause or play
// that leaked into the other player would show.
TEST_F(MusicPlayerTest, TwoPlayersPauseAndPlayIndependently) {
    writeTone("menu", 3.0);
    writeTone("level", 3.0);
    MusicPlayer menu("menu", "mp3");
    MusicPlayer level("level", "mp3");
    menu.setNumberOfLoops(-1);

    menu.play();
    menu.pause();
    level.play();
    EXPECT_FALSE(menu.isPlaying());
    EXPECT_TRUE(level.isPlaying());

    level.pause();
    menu.play();
    EXPECT_TRUE(menu.isPlaying());
    EXPECT_FALSE(level.isPlaying());

    menu.pause();
    level.play();
    EXPECT_TRUE(level.isPlaying());
}

TEST_F(MusicPlayerTest, VolumeIsKeptWithinRange) {
    writeTone("theme", 1.0);
    MusicPlayer music("theme", "wav");
    music.play();
    music.setVolume(0.25f);
    EXPECT_FLOAT_EQ(music.volume(), 0.25f);
    music.setVolume(3.0f);
    EXPECT_FLOAT_EQ(music.volume(), 1.0f);
    music.setVolume(-1.0f);
    EXPECT_FLOAT_EQ(music.volume(), 0.0f);
    // Volume 0 only silences the music; it neither pauses nor stops it.
    EXPECT_TRUE(music.isPlaying());
}

TEST_F(MusicPlayerTest, MissingOrUnreadableMusicIsLoggedAndIgnored) {
    testsupport::writeFile(bundle_ / "sounds" / "broken.wav", "RIFF? not really a sound file");
    for (const char* name : {"nowhere", "broken"}) {
        SCOPED_TRACE(name);
        MusicPlayer music(name, "mp3");
        EXPECT_FALSE(music.isLoaded());
        // Counted before the calls below, so the single line comes from constructing the player.
        // The capture spans both rounds, and the distinct names keep their lines apart.
        EXPECT_EQ(logLinesMentioning(name).size(), 1u);

        // Without loaded music every control call must do nothing, in whatever order the game
        // makes them.
        music.setNumberOfLoops(-1);
        music.play();
        music.pause();
        music.play();
        music.stop();
        EXPECT_FALSE(music.isPlaying());
        EXPECT_EQ(music.currentTime(), 0.0);
        EXPECT_EQ(music.duration(), 0.0);
    }
}

}  // namespace
