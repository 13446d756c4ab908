// The progress file: read into the player's records (and the shop inside them) as at start.
// (Saving writes the shop's own files through the keychain: too slow to fuzz, and no reader.)
#include "fuzz_support.h"
#include "progression/ProgressFile.h"
#include "progression/Records.h"
#include "progression/ShopState.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = fuzz::scratchFolder() / "nometres.plist";
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    if (!fuzz::writeFile(file, fuzz::text(data, size))) return 0;
    ShopState shop;
    Records records(&shop);
    (void)ProgressFile::initializeRecords(records, file);
    (void)records.nEstrelas();
    (void)records.getNotificationMessage();
    return 0;
}
