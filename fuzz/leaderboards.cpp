// The leaderboard service's kept document, leaderboards.json: any bytes. The service reads the
// player and the reports from it (moving a damaged one aside), and keeps a new report.
#include "fuzz_support.h"
#include "platform/services/leaderboard_service.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto folder = fuzz::freshFolder("leaderboards");
    const auto file = folder / "leaderboards.json";
    if (!fuzz::writeFile(file, fuzz::text(data, size))) return 0;
    platform::LeaderboardService service(file);
    (void)service.localPlayerId();
    (void)service.reportedScores();
    return 0;
}
