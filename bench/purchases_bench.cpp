// One purchase of 15 fish through the store stand-in answering "buy": the payment, the ledger's
// records, the grant with its pending entry, the progress file and the encrypted user
// defaults, the finish, and the listener told. The store's simulated answer delay passes on a
// manual clock, so only the work is timed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/ZulFileSaver.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/services/store.h"
#include "platform/storage/profile.h"
#include "platform/storage/user_defaults.h"
#include "progression/ProgressFile.h"
#include "progression/GameProgress.h"
#include "progression/Records.h"
#include "progression/screens/ShopViewController.h"

namespace {

struct Listener : ShopEventListener {
    int respostas = 0;
    void handleOnShopTransactionCompleted(const std::string&, bool ok) override { respostas += ok ? 1 : 0; }
};

void BM_purchase(benchmark::State& state) {
    std::string pattern = (std::filesystem::temp_directory_path() / "vantoro-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    const std::filesystem::path root = pattern;
    platform::setLogSink([](std::string_view) {});
    platform::Profile::setShared(root);
    platform::Profile::shared().ensureFolders();
    {
        platform::UserDefaults defaults(platform::Profile::shared().preferences() / "defaults.plist");
        ZulFileSaver::setUserDefaults(&defaults);
        platform::ManualClock clock;
        platform::RunLoop loop(clock);
        platform::RunLoop::setMain(&loop);
        loop.adoptCurrentThread();
        platform::Store store(std::filesystem::path(VANTORO_SOURCE_DIR) / "assets/store/catalog.json",
                              root / "Library/Store/ledger.sqlite");
        store.setAnswer(platform::StoreAnswer::Buy);
        {
            ShopViewController shop;
            shop.setStore(&store);
            Records records(&shop);
            GameProgress::shared().records = &records;
            ProgressFile::initializeRecords(records);
            loop.advance(1);
            Listener ouvinte;
            shop.registerShopEventListener(&ouvinte);
            for (auto _ : state) {
                const int antes = ouvinte.respostas;
                shop.buyProduct("dedozedezoz.fishes15", kShopOriginShopView);
                while (ouvinte.respostas == antes) loop.advance(0.1);
            }
            shop.deregisterShopEventListener(&ouvinte);
            GameProgress::shared().records = nullptr;
        }
        platform::RunLoop::setMain(nullptr);
        ZulFileSaver::setUserDefaults(nullptr);
    }
    platform::setLogSink({});
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_purchase)->Unit(benchmark::kMillisecond);

}  // namespace
