// A game process for the purchase crash test: opens the shop on a profile, buys one product
// with the store answering "buy", says where it is ("at <point>") and waits to be killed there.
//   purchase_child PROFILE CATALOG PRODUCT POINT
// POINT: "purchased" (the store's answer has arrived, the shop has not seen it), or "write-N"
// (the N-th file written whole after the purchase started: user defaults, progress file...).
// A purchase that ends before reaching its point prints "done".
#include <unistd.h>

#include <cstdio>
#include <string>

#include "base/ZulFileSaver.h"
#include "platform/core/calendar.h"
#include "platform/core/clock.h"
#include "platform/device/device_profile.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/storage/atomic_file.h"
#include "platform/storage/profile.h"
#include "platform/storage/user_defaults.h"
#include "progression/ProgressFile.h"
#include "progression/GameProgress.h"
#include "progression/Records.h"
#include "progression/screens/ShopViewController.h"

namespace {

std::string ponto;
bool comprando = false;
int escritas = 0;

[[noreturn]] void esperaSerMorto(const std::string& onde) {
    const std::string linha = "at " + onde + "\n";
    if (write(STDOUT_FILENO, linha.data(), linha.size()) < 0) _exit(3);
    for (;;) pause();
}

void chegouEm(const std::string& onde) {
    if (onde == ponto) esperaSerMorto(onde);
}

// Every file written whole while the purchase runs is a point to be killed after.
void depoisDeEscrever(platform::AtomicWriteStep passo) {
    if (comprando && passo == platform::AtomicWriteStep::renamed) chegouEm("write-" + std::to_string(++escritas));
}

// Hears of the purchase before the shop does.
struct Spy : platform::StoreObserver {
    void updatedTransactions(const platform::TransactionList& transactions) override {
        for (const auto& t : transactions)
            if (t->state == platform::TransactionState::Purchased) chegouEm("purchased");
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    ponto = argv[4];
    platform::setLogSink([](std::string_view) {});
    platform::Profile::setShared(argv[1]);
    platform::Profile::shared().ensureFolders();
    platform::UserDefaults defaults(platform::Profile::shared().preferences() / "com.kivora.vantoro.plist");
    ZulFileSaver::setUserDefaults(&defaults);
    // The day the test's own starts are on (15 May 2013, UTC).
    platform::ManualClock clock(platform::referenceFromLocal(2013, 5, 15, 12, 0, 0, "UTC"));
    auto device = platform::DeviceProfile::make(platform::DeviceKind::Phone);
    device.timeZone = "UTC";
    platform::DeviceProfile::setCurrent(device);
    platform::Clock::setShared(&clock);
    platform::RunLoop loop(clock);
    platform::RunLoop::setMain(&loop);
    loop.adoptCurrentThread();
    platform::setAtomicWriteProbe(depoisDeEscrever);

    platform::Store store(argv[2], platform::Profile::shared().root() / "Library/Store/ledger.sqlite");
    store.setAnswer(platform::StoreAnswer::Buy);
    Spy espiao;
    store.addObserver(&espiao);
    ShopViewController shop;
    shop.setStore(&store);
    Records records(&shop);
    GameProgress::shared().records = &records;
    ProgressFile::initializeRecords(records);
    loop.advance(1);
    comprando = true;
    shop.buyProduct(argv[3], kShopOriginShopView);
    loop.advance(1);
    std::printf("done\n");
    return 0;
}
