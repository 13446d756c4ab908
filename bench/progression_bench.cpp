// The progress file: saveRecords with every entry in use (the 271-entry array, the shop's
// array and its 24 encrypted user-defaults entries), and the progress load at start-up; the
// achievements file's save and load with a table well under way.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/ZulFileSaver.h"
#include "platform/core/log.h"
#include "platform/storage/profile.h"
#include "platform/storage/user_defaults.h"
#include "platform/core/run_loop.h"
#include "progression/AchievementsManager.h"
#include "progression/ProgressFile.h"
#include "progression/Records.h"
#include "progression/ShopState.h"

namespace {

// A profile in a fresh temporary folder, with its user-defaults store, for one benchmark.
struct TempProfile {
    TempProfile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vantoro-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        platform::Profile::setShared(root);
        platform::Profile::shared().ensureFolders();
        store = std::make_unique<platform::UserDefaults>(platform::Profile::shared().preferences() / "defaults.plist");
        ZulFileSaver::setUserDefaults(store.get());
        platform::setLogSink([](std::string_view) {});
    }
    ~TempProfile() {
        ZulFileSaver::setUserDefaults(nullptr);
        platform::setLogSink({});
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root;
    std::unique_ptr<platform::UserDefaults> store;
};

// A player well into the game: every level played, starred and timed; most things bought.
void jogadorAvancado(Records& records, ShopState& loja) {
    records.reset();
    for (int mundo = 1; mundo <= 8; ++mundo) {
        for (int fase = 1; fase <= 8; ++fase) {
            records.setNEstrelas(1 + (fase + mundo) % 3, fase, mundo);
            records.setUnlocked(true, fase, mundo);
            records.fezTempo(20.0f + fase * 0.37f + mundo, fase, mundo);
            if (mundo <= 4)
                for (int i = 0; i < 5; ++i) records.jogouFase(fase, mundo);
        }
    }
    loja.comprouSuperPenguin = loja.comprouMagicPenguin = loja.comprouNoAds = true;
    loja.comprouSoldierPenguin = loja.comprouNinjaPenguin = loja.comprouSahara = loja.comprouHawaii = true;
    loja.usePenguin(kPenguinNinja);
    loja.estoqueDePeixes = 17;
    loja.livesRemaining = 3;
    loja.dictionaryOfPrices = {{"dedozedezoz.sahara", "$0.99"}, {"dedozedezoz.superPenguin", "$1.99"}};
}

void BM_saveRecords(benchmark::State& state) {
    TempProfile perfil;
    ShopState loja;
    Records records(&loja);
    jogadorAvancado(records, loja);
    const bool mudaUmaEntrada = state.range(0) != 0;
    for (auto _ : state) {
        // With a changed entry, one encrypted user-defaults value is written as well.
        if (mudaUmaEntrada) loja.livesRemaining = loja.livesRemaining == 3 ? 4 : 3;
        benchmark::DoNotOptimize(ProgressFile::saveRecords(records, true, true));
    }
}
BENCHMARK(BM_saveRecords)->Arg(0)->Arg(1)->ArgNames({"changedEntry"})->Unit(benchmark::kMillisecond);

void BM_progressLoadAtStartUp(benchmark::State& state) {
    TempProfile perfil;
    {
        ShopState loja;
        Records records(&loja);
        jogadorAvancado(records, loja);
        ProgressFile::saveRecords(records, true, false);
    }
    for (auto _ : state) {
        ShopState loja;
        Records records(&loja);
        auto inicio = ProgressFile::initializeRecords(records);
        benchmark::DoNotOptimize(inicio);
        benchmark::DoNotOptimize(loja.estoqueDePeixes);
    }
}
BENCHMARK(BM_progressLoadAtStartUp)->Unit(benchmark::kMillisecond);

// A table with counts everywhere and the first groups completed.
void tabelaAvancada() {
    AchievementsManager& m = AchievementsManager::sharedAchievementsManager();
    AchievementsManager::resetForTests();
    m.reset();
    for (const char* id : {"kAchivGetStars", "kAchivGet24StarsInDesert", "kAchivMultiplayerWins",
                           "kAchivWinConsecutiveGames", "kAchivNumberOfFacebookFriends", "kAchivLikeKivoraPage"})
        for (const auto& a : m.getPendingAchievement(id)) a->setNumber(a->numberNecessaryToComplete() / 2 + 1);
    platform::RunLoop::main().advance(0);  // the deferred writes and banners (no window: dropped)
}

void BM_achievementsSave(benchmark::State& state) {
    TempProfile perfil;
    tabelaAvancada();
    for (auto _ : state) benchmark::DoNotOptimize(AchievementsManager::sharedAchievementsManager().saveNow());
}
BENCHMARK(BM_achievementsSave)->Unit(benchmark::kMillisecond);

void BM_achievementsLoad(benchmark::State& state) {
    TempProfile perfil;
    tabelaAvancada();
    AchievementsManager::sharedAchievementsManager().saveNow();
    for (auto _ : state) {
        AchievementsManager::resetForTests();
        AchievementsManager::sharedAchievementsManager().load();
        benchmark::DoNotOptimize(AchievementsManager::sharedAchievementsManager().allAchievementsGroups().size());
    }
}
BENCHMARK(BM_achievementsLoad)->Unit(benchmark::kMillisecond);

}  // namespace
