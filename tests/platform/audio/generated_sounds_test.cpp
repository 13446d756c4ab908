// The generator's sounds: every name the game loads is written, each is a WAV that an
// independent reader (Python's wave module) accepts, in the format the game's audio output
// opens (44100 Hz, stereo: loading it needs no resampling), the same sound on both channels,
// with sound in it, and output repeats exactly.
#include <map>
#include <sstream>

#include "artgen.h"
#include "audio_fixture.h"
#include "platform/audio/music_player.h"
#include "support/python.h"

namespace {

constexpr const char* kReadWaves = R"(
import sys, wave, array, math
for path in sys.argv[1:]:
    with wave.open(path) as w:
        frames = array.array('h', w.readframes(w.getnframes()))
        if sys.byteorder == 'big':
            frames.byteswap()
        rms = math.sqrt(sum(s * s for s in frames) / max(1, len(frames)))
        alike = int(frames[0::2] == frames[1::2])
        print(w.getframerate(), w.getnchannels(), w.getsampwidth(), w.getnframes(), int(rms), alike)
)";

struct WaveFacts {
    int rate = 0, channels = 0, width = 0;
    double seconds = 0;
    int rms = 0;
    int channelsAlike = 0;
};

using GeneratedSoundsTest = AudioTest;

TEST_F(GeneratedSoundsTest, EverySoundIsAPlausibleWave) {
    artgen::generateSounds(bundle_.path());
    const struct { const char* name; double minSeconds, maxSeconds; } expected[] = {
        {"toin", 0.1, 1.0}, {"toinhoin", 0.1, 1.0}, {"plum", 0.1, 1.0}, {"win", 0.5, 3.0},
        {"gameoverbaixo", 0.5, 3.0}, {"musicaMenu", 10.0, 20.0}, {"mundo1", 10.0, 25.0},
    };
    std::vector<std::string> files;
    for (const auto& e : expected) files.push_back((bundle_ / "sounds" / (std::string(e.name) + ".wav")).string());

    const auto result = testsupport::runPython(kReadWaves, files);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::istringstream lines(result.output);
    for (const auto& e : expected) {
        SCOPED_TRACE(e.name);
        WaveFacts facts;
        int frames = 0;
        ASSERT_TRUE(lines >> facts.rate >> facts.channels >> facts.width >> frames >> facts.rms >> facts.channelsAlike);
        facts.seconds = frames / 44100.0;
        EXPECT_EQ(facts.rate, 44100);
        EXPECT_EQ(facts.channels, 2);
        EXPECT_EQ(facts.channelsAlike, 1) << "the left and right channels differ";
        EXPECT_EQ(facts.width, 2);
        EXPECT_GE(facts.seconds, e.minSeconds);
        EXPECT_LE(facts.seconds, e.maxSeconds);
        EXPECT_GT(facts.rms, 1000) << "the sound is (nearly) silent";
    }
}

TEST_F(GeneratedSoundsTest, OutputIsDeterministicAndPlayable) {
    testsupport::TempDir other;
    artgen::generateSounds(bundle_.path());
    artgen::generateSounds(other.path());
    for (const char* name : {"plum.wav", "mundo1.wav"})
        EXPECT_EQ(testsupport::readFile(bundle_ / "sounds" / name), testsupport::readFile(other / "sounds" / name))
            << name;

    platform::MusicPlayer menu("musicaMenu", "mp3");
    ASSERT_TRUE(menu.isLoaded());
    EXPECT_NEAR(menu.duration(), 19.2, 0.01);
}

}  // namespace
