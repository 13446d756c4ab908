// The game makes sound: what a race plays, heard through the audio layer (the dummy driver):
// the level music starts with the first touch, the effects follow the race (fish, the finish),
// the next level starts it again and a resign pauses it (the pause screen then plays the menu
// music); the main menu's music pauses under the game screen and plays on activation. With the switches off nothing
// plays, and without any audio device the game races silently.
#include "shell_fixture.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>

#include "commands/race_runner.h"
#include "gamecore/screens/GameViewController.h"
#include "platform/audio/music_player.h"
#include "platform/storage/profile.h"
#include "support/temp_dir.h"

namespace {

using shelltest::ShellTest;

// At 20 frames a second: the races are the same on fewer frames.
class Sound : public ShellTest {
protected:
    Sound() : ShellTest(drawnAt(20)) {}
};

bool contains(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Holds the finger from the first touch until the level-cleared overlay shows.
void raceToTheFinish(testsupport::AppHarness& app, GameViewController& screen) {
    const platform::Point middle = app.window().bounds().center();
    const int finger = app.host().touchDown(middle);
    for (double t = 0; t < 90 && !screen.fimDaFaseViewVisible; t += 0.25) app.advance(0.25);
    app.host().touchUp(finger, middle);
}

// What the game showed, for a race that did not end.
std::string seen(const testsupport::AppHarness& app, const testsupport::LogCapture& log) {
    std::string text = "game state " + std::to_string(gameCore().gameState) + ", race time " +
                       std::to_string(gameCore().tempoPassado) + "\n";
    if (platform::Alert* alert = app.topAlert()) text += "alert: " + alert->title() + " / " + alert->message() + "\n";
    return text + log.all();
}

TEST_F(Sound, ARacePlaysTheLevelMusicAndItsEffectsInTheirOrder) {
    delegate().setLaunchChoice(PlayChoice{1, 1, {}});
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.1);
    ASSERT_TRUE(delegate().playMusic && delegate().playSoundFX);
    // The menu music played, then held under the game screen; nothing else before the first touch.
    EXPECT_EQ(sounds, (std::vector<std::string>{"music musicaMenu.mp3 play", "music musicaMenu.mp3 pause"}));
    sounds.clear();
    raceToTheFinish(app, *delegate().controladorJogo);
    ASSERT_TRUE(delegate().controladorJogo->fimDaFaseViewVisible) << seen(app, log);

    ASSERT_FALSE(sounds.empty());
    EXPECT_EQ(sounds.front(), "music mundo1.mp3 play");
    EXPECT_TRUE(contains(sounds, "effect toinhoin.wav")) << "fish eaten";
    EXPECT_EQ(sounds.back(), "effect win.caf");
    for (const std::string& s : sounds) EXPECT_TRUE(s == "music mundo1.mp3 play" || s.rfind("effect ", 0) == 0) << s;

    // The next level's first touch starts the music again (from its start: the music of the
    // last level plays once and may have run out); a resign pauses it.
    app.advance(1.5);
    ASSERT_TRUE(app.tap("botaoNext"));
    sounds.clear();
    const platform::Point middle = app.window().bounds().center();
    app.host().touchUp(app.host().touchDown(middle), middle);
    app.advance(0.5);
    app.application().resignActive();
    ASSERT_GE(sounds.size(), 3u);
    EXPECT_EQ(sounds.front(), "music mundo1.mp3 play");
    // The pause screen then covers the level, with the menu music.
    EXPECT_EQ(sounds[sounds.size() - 2], "music mundo1.mp3 pause");
    EXPECT_EQ(sounds.back(), "music musicaMenu.mp3 resume");
}

TEST_F(Sound, WithTheSwitchesOffNothingPlays) {
    delegate().setLaunchChoice(PlayChoice{1, 1, {}});
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.1);
    delegate().setPlayMusic(false);
    delegate().setPlaySoundFX(false);
    sounds.clear();
    raceToTheFinish(app, *delegate().controladorJogo);
    ASSERT_TRUE(delegate().controladorJogo->fimDaFaseViewVisible) << seen(app, log);
    EXPECT_TRUE(sounds.empty()) << sounds.front();
}

TEST_F(Sound, TheMenuMusicPausesUnderTheGameScreenAndPlaysOnActivation) {
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.1);
    // The main menu made its music, repeating without end, and the loaded progress started it.
    ASSERT_NE(delegate().audioPlayer, nullptr);
    EXPECT_EQ(delegate().audioPlayer->numberOfLoops(), -1);
    EXPECT_EQ(sounds, std::vector<std::string>{"music musicaMenu.mp3 play"});
    // The game screen coming over it (or back over it, the pause screen dismissed) holds it;
    // the next activation continues it.
    sounds.clear();
    delegate().controladorJogo->viewWillAppear(false);
    EXPECT_EQ(sounds, std::vector<std::string>{"music musicaMenu.mp3 pause"});
    sounds.clear();
    app.application().resignActive();
    app.application().becomeActive();
    EXPECT_EQ(sounds, std::vector<std::string>{"music musicaMenu.mp3 resume"});
    delegate().controladorJogo->viewWillAppear(false);
    delegate().setPlayMusic(false);
    sounds.clear();
    app.application().resignActive();
    app.application().becomeActive();
    EXPECT_TRUE(sounds.empty());
}

// Races world 1 level 1 headless with the finger held, where no audio device exists: 0 when the
// race finished and the audio layer sounded nothing.
int raceWithoutAudioDevice() {
    setenv("SDL_AUDIODRIVER", "no-such-audio-device", 1);
    std::vector<std::string> heard;
    platform::setAudioTrace([&](const std::string& what) { heard.push_back(what); });
    testsupport::TempDir profile;
    platform::Profile::setShared(profile.path());
    RaceOptions race;
    race.world = 1;
    race.level = 1;
    race.touches = {ScheduledTouch{0.0, true}};
    const RaceResult result = runRace(race);
    return result.finished && heard.empty() ? 0 : 1;
}

// In a child process of its own: the audio output, once it has failed to open, stays closed for
// the rest of the process.
TEST(SoundWithoutDevice, TheGameRacesSilently) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(raceWithoutAudioDevice()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
