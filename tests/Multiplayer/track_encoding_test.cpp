// The track encoding of a recorded run: a race recorded headless comes back to a hundredth,
// Python's gzip, json and latin-1 read our strings and make strings we read, "null" is the
// empty run, and damaged or oversized tracks are no run at all.
#include <cmath>
#include <numbers>

#include "Multiplayer/DataHelper.h"
#include "Multiplayer/SerializedClassesHelper.h"
#include "gamecore/game_state.h"
#include "commands/race_runner.h"
#include "multiplayer_fixture.h"
#include "support/log_capture.h"
#include "support/python.h"

namespace {

class Track : public MultiplayerTest {
protected:
    // Writes the text to a file for Python (the track holds NUL characters, argv cannot).
    std::string arquivo(const std::string& nome, const std::string& texto) {
        testsupport::writeFile(perfil / nome, texto);
        return (perfil / nome).string();
    }
};

// Ten samples a second of world 1 level 1, raced with the finger held, as the game core
// records its frames: position, velocity, the velocity's angle and the flag bits.
RacePoints corridaGravada() {
    RaceOptions o;
    o.world = 1;
    o.level = 1;
    o.touches = {{0.0, true}, {9.0, false}, {12.0, true}};
    o.seed = 7;
    RacePoints amostras;
    long quadro = 0;
    runRace(o, [&] {
        if (quadro++ % 6 != 0 || amostras.size() >= SerializedClassesHelper::kMaiorCorrida) return false;
        const GameCoreState& s = gameCore();
        const float angulo = static_cast<float>(std::atan2(s.vPinguim.y, s.vPinguim.x) * 180.0 / std::numbers::pi);
        const int flags = (s.tocandoTela ? 1 : 0) | (s.pinguimAndando ? 0 : 2) | (s.hasJustUsedSuperFish ? 4 : 0);
        amostras.emplace_back(s.sPinguim.x, s.sPinguim.y, s.vPinguim.x, s.vPinguim.y, angulo, flags);
        return false;
    });
    return amostras;
}

// Each value times 100 in single precision, toward zero, as the track stores it.
platform::Json inteirosDe(const RacePoints& corrida) {
    platform::Json inteiros = platform::Json::array();
    for (const auto& p : corrida) {
        for (float v : {p.getX(), p.getY(), p.getVelocityX(), p.getVelocityY(), p.getAngle()})
            inteiros.push_back(static_cast<int>(v * 100.0f));
        inteiros.push_back(p.getState());
    }
    return inteiros;
}

const char* kPythonLe = R"(
import gzip, json, sys
text = open(sys.argv[1], encoding='utf-8', newline='').read()
print(json.dumps(json.loads(gzip.decompress(text.encode('latin-1')))))
)";

}  // namespace

TEST_F(Track, ARecordedRaceComesBackToAHundredthAndPythonReadsTheSameIntegers) {
    const RacePoints gravada = corridaGravada();
    ASSERT_GT(gravada.size(), 100u);
    bool voou = false, tocou = false;
    for (const auto& p : gravada) voou |= (p.getState() & 2) != 0, tocou |= (p.getState() & 1) != 0;
    EXPECT_TRUE(voou && tocou) << "the race should fly and touch";

    const auto trilha = SerializedClassesHelper::convertDataPointsArrayToData(&gravada);
    ASSERT_TRUE(trilha);
    const auto lida = SerializedClassesHelper::convertStringToDataPoint(*trilha);
    ASSERT_TRUE(lida);
    ASSERT_EQ(lida->size(), gravada.size());
    for (size_t i = 0; i < gravada.size(); ++i) {
        const DataPoints &a = gravada[i], &b = (*lida)[i];
        const float antes[] = {a.getX(), a.getY(), a.getVelocityX(), a.getVelocityY(), a.getAngle()};
        const float depois[] = {b.getX(), b.getY(), b.getVelocityX(), b.getVelocityY(), b.getAngle()};
        for (int k = 0; k < 5; ++k) {
            // Cut toward zero: the same hundredths, never further from zero, less than a hundredth away.
            EXPECT_EQ(static_cast<int>(depois[k] * 100.0f), static_cast<int>(antes[k] * 100.0f)) << i << "/" << k;
            EXPECT_NEAR(depois[k], static_cast<float>(static_cast<int>(antes[k] * 100.0f)) / 100.0f, std::fabs(antes[k]) * 3e-7f)
                << i << "/" << k;
            EXPECT_LT(std::fabs(antes[k] - depois[k]), 0.0100001f) << i << "/" << k;
            EXPECT_LE(std::fabs(depois[k]), std::fabs(antes[k]) + 1e-6f) << i << "/" << k;
        }
        EXPECT_EQ(b.getState(), a.getState()) << i;
    }

    const auto python = testsupport::runPython(kPythonLe, {arquivo("track.txt", *trilha)});
    ASSERT_EQ(python.exitCode, 0) << python.output;
    EXPECT_EQ(platform::parseJson(python.output), inteirosDe(gravada));
}

TEST_F(Track, TheTrackTextIsCompactJsonOfSixIntegersASample) {
    const RacePoints um{DataPoints(1.5f, -0.25f, 3.0f, 0.0f, 12.34f, 1)};
    const auto trilha = SerializedClassesHelper::convertDataPointsArrayToData(&um);
    ASSERT_TRUE(trilha);
    const auto bytes = DataHelper::getGZipDataFromString(*trilha);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(DataHelper::gzipInflate(*bytes, 1000), "[150,-25,300,0,1234,1]");
    EXPECT_EQ(static_cast<unsigned char>((*bytes)[0]), 0x1f);  // the gzip wrapper
    EXPECT_EQ(static_cast<unsigned char>((*bytes)[1]), 0x8b);

    const RacePoints borda{DataPoints(0.999f, -0.999f, 1.239f, -1.239f, 0.0f, 5)};
    const auto lida = SerializedClassesHelper::convertStringToDataPoint(*SerializedClassesHelper::convertDataPointsArrayToData(&borda));
    ASSERT_TRUE(lida);
    EXPECT_EQ((*lida)[0], DataPoints(0.99f, -0.99f, 1.23f, -1.23f, 0.0f, 5));
}

TEST_F(Track, TheEmptyRunIsNull) {
    const RacePoints vazia;
    EXPECT_EQ(SerializedClassesHelper::convertDataPointsArrayToData(nullptr), "null");
    EXPECT_EQ(SerializedClassesHelper::convertDataPointsArrayToData(&vazia), "null");
    testsupport::LogCapture log;
    EXPECT_FALSE(SerializedClassesHelper::convertStringToDataPoint("null"));
    EXPECT_TRUE(log.empty()) << "an empty run is not an error: " << log.all();
}

// Tracks made by Python: gzip and zlib wrappers, an empty array, a 13th element left over,
// and damaged or oversized tracks. One file a case.
TEST_F(Track, StringsMadeByPythonDecodeHere) {
    const char* kPythonFaz = R"(
import gzip, json, os, sys, zlib
def made(name, data):
    open(os.path.join(sys.argv[1], name), 'w', encoding='utf-8', newline='').write(data.decode('latin-1'))
def text(values):
    return json.dumps(values, separators=(',', ':')).encode()
made('two', gzip.compress(text([100, 200, -300, 400, 500, 6, 7, 8, 9, 10, 11, 3])))
made('zlib', zlib.compress(text([100, 200, -300, 400, 500, 6])))
made('empty', gzip.compress(b'[]'))
made('thirteen', gzip.compress(text(list(range(1, 14)))))
made('cut', gzip.compress(text([1, 2, 3, 4, 5, 6]))[:12])
made('bomb', gzip.compress(b'[' + b'0,' * (1 << 20) + b'0]'))
made('long', gzip.compress(text([1] * 6 * 1201)))
made('object', gzip.compress(b'{"x": 1}'))
made('strings', gzip.compress(b'["1","2","3","4","5","6"]'))
made('plain', b'[1,2,3,4,5,6]')
)";
    const auto python = testsupport::runPython(kPythonFaz, {perfil.path().string()});
    ASSERT_EQ(python.exitCode, 0) << python.output;
    const std::pair<const char*, std::optional<size_t>> casos[] = {
        {"two", 2},          {"zlib", 1},          {"empty", 0},           {"thirteen", 2},
        {"cut", std::nullopt}, {"bomb", std::nullopt}, {"long", std::nullopt}, {"object", std::nullopt},
        {"strings", std::nullopt}, {"plain", std::nullopt},
    };
    for (const auto& [nome, amostras] : casos) {
        testsupport::LogCapture log;
        const auto lida = SerializedClassesHelper::convertStringToDataPoint(testsupport::readFile(perfil / nome));
        ASSERT_EQ(lida.has_value(), amostras.has_value()) << nome;
        if (!lida) continue;
        EXPECT_EQ(lida->size(), *amostras) << nome;
    }
    const auto duas = SerializedClassesHelper::convertStringToDataPoint(testsupport::readFile(perfil / "two"));
    EXPECT_EQ((*duas)[0], DataPoints(1.0f, 2.0f, -3.0f, 4.0f, 5.0f, 6));
    EXPECT_EQ((*duas)[1], DataPoints(0.07f, 0.08f, 0.09f, 0.1f, 0.11f, 3));
}

TEST_F(Track, TextOutsideLatin1IsNoTrack) {
    EXPECT_FALSE(DataHelper::getGZipDataFromString("\xE2\x82\xAC"));  // the euro sign
    EXPECT_FALSE(SerializedClassesHelper::convertStringToDataPoint("\xE2\x82\xAC"));
    EXPECT_EQ(DataHelper::getGZipDataFromString("\xC3\xBF\x01"), std::string("\xFF\x01"));
    EXPECT_EQ(DataHelper::getStringFromGZipData(std::string("\x00\xFF", 2)), std::string("\x00\xC3\xBF", 3));
}

TEST_F(Track, ARunReadBackIsWrittenAgainWithTheSameIntegers) {
    // Positions far along the hills and every sign: a run that goes from device to device (read
    // from a track, written again with the match) keeps every hundredth.
    RacePoints corrida;
    for (int i = 0; i < 1200; ++i) {
        const float t = static_cast<float>(i);
        corrida.emplace_back(t * 3.7311f, std::sin(t) * 9.13f - 2.0f, 4.5f + std::cos(t * 0.7f) * 3.3f,
                             -std::cos(t) * 0.81f, std::fmod(t * 13.7f, 360.0f) - 180.0f, i % 7);
    }
    const auto primeira = SerializedClassesHelper::convertDataPointsArrayToData(&corrida);
    ASSERT_TRUE(primeira);
    auto lida = SerializedClassesHelper::convertStringToDataPoint(*primeira);
    ASSERT_TRUE(lida);
    for (int volta = 0; volta < 3; ++volta) {
        const auto outraVez = SerializedClassesHelper::convertDataPointsArrayToData(&*lida);
        ASSERT_TRUE(outraVez);
        EXPECT_EQ(*outraVez, *primeira) << "round " << volta;
        lida = SerializedClassesHelper::convertStringToDataPoint(*outraVez);
    }
}
