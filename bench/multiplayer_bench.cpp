// Multiplayer data: encoding and decoding a full 1,200-sample track (aim: under 1 ms each), and
// loading a player's 400 games from the local database (aim: under 100 ms), with games whose
// turns carry no runs and with games whose previous turn carries two 40-second runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Multiplayer/MultiplayerDBManager.h"
#include "Multiplayer/MultiplayerLocalDB.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "Multiplayer/SerializedClassesHelper.h"
#include "platform/core/log.h"
#include "platform/storage/profile.h"

namespace {

// One sample per 0.1 s, so 400 samples span 40 s and 1200 span two minutes. The values are smooth
// functions of the time and hold no randomness, which makes each call with the same count return
// the same track. The fifth value is an angle turned from radians into degrees: at i = 0 it is
// atan2(0.8, 4.5), about 10.1.
RacePoints corrida(int amostras) {
    RacePoints c;
    for (int i = 0; i < amostras; ++i) {
        const float t = static_cast<float>(i) * 0.1f;
        c.emplace_back(t * 4.5f, 1.5f + std::sin(t) * 0.8f, 4.5f + std::cos(t), std::cos(t) * 0.8f,
                       std::atan2(std::cos(t) * 0.8f, 4.5f) * 57.29578f, i % 7);
    }
    return c;
}

void BM_EncodeTrack1200(benchmark::State& state) {
    // Drops log messages while the benchmark runs, so that printing them does not count in the
    // time.
    platform::setLogSink([](std::string_view) {});
    const RacePoints c = corrida(1200);
    for (auto _ : state) benchmark::DoNotOptimize(SerializedClassesHelper::convertDataPointsArrayToData(&c));
    platform::setLogSink({});
}
BENCHMARK(BM_EncodeTrack1200)->Unit(benchmark::kMicrosecond);

void BM_DecodeTrack1200(benchmark::State& state) {
    platform::setLogSink([](std::string_view) {});
    const RacePoints c = corrida(1200);
    // The input is the encoder's own output, made before the loop so that only decoding is timed.
    const std::string trilha = *SerializedClassesHelper::convertDataPointsArrayToData(&c);
    for (auto _ : state) benchmark::DoNotOptimize(SerializedClassesHelper::convertStringToDataPoint(trilha));
    state.counters["track_bytes"] = static_cast<double>(trilha.size());
    platform::setLogSink({});
}
BENCHMARK(BM_DecodeTrack1200)->Unit(benchmark::kMicrosecond);

// A player's 400 games in the local database of a fresh profile; `amostras` samples in each
// of the two runs of every game's previous turn.
void BM_Load400Games(benchmark::State& state) {
    platform::setLogSink([](std::string_view) {});
    // mkdtemp overwrites the six X's in place, so from the next line on this string is the real
    // folder's path, used both for the profile and for the removal at the end.
    std::string pattern = (std::filesystem::temp_directory_path() / "vantoro-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    platform::Profile::setShared(pattern);
    platform::Profile::shared().ensureFolders();
    // The benchmark function can be entered several times in one process, each time with a new
    // folder, so the shared database is reset before it is fetched for this one.
    MultiplayerLocalDB::resetForTests();
    auto& banco = MultiplayerLocalDB::sharedMultiplayerLocalDB();
    const auto amostras = static_cast<int>(state.range(0));
    // One transaction spans all 400 inserts, rather than one for each game.
    banco.startTransaction();
    for (int i = 0; i < 400; ++i) {
        // Opponents run from 5000 to 5399, which gives every game a different pair of players; the
        // count checked in the loop depends on that.
        const std::string outro = std::to_string(5000 + i);
        auto turno = std::make_shared<GameTurn>(3, 1 + i % 8, 1 + i % 5, 41.5f, 39.25f, "111", 2, 4);
        // With 0 samples both tracks are empty; with 400 each game carries 800 samples, 320,000
        // over the whole set.
        turno->creatorPoints = corrida(amostras);
        turno->oponnentPoints = corrida(amostras);
        MultiplayerGame jogo(MultiplayerUtils::getTableItemKey("111", outro), User("111", "Ana Silva"),
                             User(outro, "Bruno Costa"), turno, nullptr, true, 1, 1, true, 1, 1);
        MultiplayerDBManager::sharedMultiplayerDBManager().insertMultiplayerGame(jogo);
    }
    banco.finishedTransaction(true);
    size_t bytes = 0;
    // Sums the stored text of the games before timing starts; the counter is in decimal megabytes.
    for (const auto& texto : banco.selectAllGamesUserId("111")) bytes += texto.size();
    state.counters["stored_MB"] = static_cast<double>(bytes) / 1e6;
    for (auto _ : state) {
        auto jogos = MultiplayerDBManager::sharedMultiplayerDBManager().selectAllMultiplayerGamesUserId("111");
        // A load that loses games would look fast, so any count but 400 marks the run as an error.
        if (jogos.size() != 400) state.SkipWithError("not every game came back");
        benchmark::DoNotOptimize(jogos);
    }
    // The reset comes before the removal, so that the shared database is not left over a folder
    // that has been deleted.
    MultiplayerLocalDB::resetForTests();
    std::filesystem::remove_all(pattern);
    platform::setLogSink({});
}
BENCHMARK(BM_Load400Games)->Arg(0)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
