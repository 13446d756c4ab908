// The generator's sounds: every name the game loads is written, each is a WAV that an
// independent reader (Python's wave module) accepts, in the format the game's audio output
// opens (44100 Hz, stereo: loading it needs no resampling), the same sound on both channels,
// with sound in it, and output repeats exactly.
#include <map>
#include <sstream>

#include "artgen.h"
#include "audio_fixture.h"
#include "platform/audio/music_player.h"
#include "platform/audio/sound_effects.h"

#include <SDL_mixer.h>

#include <algorithm>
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

// The game's loudest moments: a level's music with the fish, boost and hill sounds on top of each
// other. The mix, as the output hands it to the sound card, keeps headroom: no sample clips.
TEST_F(GeneratedSoundsTest, TheMusicAndThreeEffectsAtOnceNeverClip) {
    artgen::generateSounds(bundle_.path());
    struct Mix {
        std::mutex mutex;
        long samples = 0, clipped = 0;
        int loudest = 0;
    } mix;
    platform::MusicPlayer music("mundo1", "mp3");
    ASSERT_TRUE(music.isLoaded());
    platform::SoundEffects effects;
    ASSERT_TRUE(effects.preload("toinhoin", "wav"));
    Mix_SetPostMix(
        [](void* data, Uint8* stream, int bytes) {
            auto& m = *static_cast<Mix*>(data);
            const auto* s = reinterpret_cast<const int16_t*>(stream);
            std::lock_guard lock(m.mutex);
            for (int i = 0; i < bytes / 2; ++i) {
                const int v = std::abs(static_cast<int>(s[i]));
                m.loudest = std::max(m.loudest, v);
                m.clipped += v >= 32767;
            }
            m.samples += bytes / 2;
        },
        &mix);
    music.play();
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(effects.play("toinhoin", "wav"));
        EXPECT_TRUE(effects.play("toin", "wav"));
        EXPECT_TRUE(effects.play("plum", "wav"));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // The driver mixes in real time, on a thread a busy machine may keep waiting.
    testsupport::waitUntil([&] {
        std::lock_guard lock(mix.mutex);
        return mix.samples > 44100;
    });
    Mix_SetPostMix(nullptr, nullptr);
    music.stop();
    effects.stopAll();
    std::lock_guard lock(mix.mutex);
    ASSERT_GT(mix.samples, 44100) << "the dummy output mixed less than half a second";
    EXPECT_EQ(mix.clipped, 0) << "loudest sample " << mix.loudest;
    EXPECT_GT(mix.loudest, 4000) << "the mix is (nearly) silent";
}

}  // namespace
