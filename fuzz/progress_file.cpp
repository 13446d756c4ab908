// The progress file: read into the player's records (and the shop inside them) as at start, but
// for the save that follows the read of a damaged file (saving writes the shop's own files
// through the keychain: too slow to fuzz, and no reader).
//
// Each input gets a fresh folder: a damaged file is moved aside as "<name>.unreadable-N", and
// with the earlier ones left in place every later input would look at up to a thousand names
// first. The analytics events a damaged file logs are waited for, so that no input leaves work
// behind for the next one (nor allocations that look like a leak).
#include "fuzz_support.h"
#include "platform/services/analytics_service.h"
#include "progression/ProgressFile.h"
#include "progression/Records.h"
#include "progression/ShopState.h"
#include "services/analytics/ZulAnalytics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto folder = fuzz::scratchFolder() / "progress";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder, ignored);
    const auto file = folder / "nometres.plist";
    if (!fuzz::writeFile(file, fuzz::text(data, size))) return 0;
    ShopState shop;
    Records records(&shop);
    const ProgressFile::ReadResult read = ProgressFile::read(file);
    if (read.state == ProgressFile::ReadResult::State::Missing) records.reset();
    else records.inicia(read.progress);
    (void)records.nEstrelas();
    (void)records.getNotificationMessage();
    platform::AnalyticsService::shared().waitUntilIdle();
    ZulAnalytics::shared().waitUntilIdle();
    return 0;
}
