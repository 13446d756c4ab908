// The store's ledger as the profile may hold it: any bytes as ledger.sqlite, and, after a line
// "--wal--", any bytes as its write-ahead file. The ledger opens whatever it finds (moving what
// is damaged aside), reads its rows, and records a new transaction in a file it keeps.
#include "fuzz_support.h"
#include "platform/services/store_ledger.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto folder = fuzz::freshFolder("store");
    const auto file = folder / "ledger.sqlite";
    std::string_view bytes = fuzz::text(data, size);
    const size_t marker = bytes.find("\n--wal--\n");
    if (!fuzz::writeFile(file, bytes.substr(0, marker))) return 0;
    if (marker != std::string_view::npos && !fuzz::writeFile(file.string() + "-wal", bytes.substr(marker + 9))) return 0;
    platform::StoreLedger ledger(file);
    (void)ledger.all();
    (void)ledger.granted();
    (void)ledger.unfinishedAnswered();
    platform::StoreTransaction t;
    t.transactionIdentifier = "fuzz-transaction";
    t.productIdentifier = "dedozedezoz.kidsMode";
    if (ledger.isKept() && !ledger.insert(t) && ledger.unfinished().empty()) __builtin_trap();
    return 0;
}
