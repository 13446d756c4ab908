// How much the analytics sink keeps, so that no client fills the disk through it: every upload,
// batch of service events and install attribution it keeps is noted in its ledger
// (analytics_kept) with its application and the bytes it holds (its texts, and 64 bytes a stored
// row), and what an application keeps and what all keep together stay within their bounds: past
// an application's, its oldest items are dropped; past the bound of all, which the applications
// share (fair_share.h), the oldest of the application that keeps the most; what was dropped is
// counted (analytics_dropped). An item larger than a bound by itself is not kept at all.
//
// Every call but prepare() is made under the store's lock, inside the writing transaction.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/data/database.h"
#include "platform/data/json.h"

namespace cloud {

struct AnalyticsBounds {
    std::int64_t bytes = 64LL << 20;                // all applications together
    std::int64_t bytesPerApplication = 32LL << 20;  // one application key
};

class AnalyticsLedger {
public:
    static constexpr std::int64_t kRowBytes = 64;
    enum class Kind { upload, events, attribution };

    explicit AnalyticsLedger(AnalyticsBounds bounds) : bounds_(bounds) {}

    // Makes the ledger's tables; a store that kept analytics before there was a ledger has them
    // noted now, each old batch of service events under the application "".
    bool prepare(platform::Database& db, std::string* error);
    // Why an item of `bytes` cannot be kept (it is larger than a bound), or "".
    std::string tooLarge(std::int64_t bytes) const;
    // Notes an item kept for `app`: an upload or attribution by its row id, a batch of service
    // events with `item` 0 (its events then carry the ledger's id in their column "batch").
    // The ledger's id, nothing when the store failed.
    std::optional<std::int64_t> note(platform::Database& db, const std::string& app, Kind kind, std::int64_t item,
                                     std::int64_t bytes);
    // Drops the oldest items until `app` and all keep within the bounds. False when the store failed.
    bool keepWithinBounds(platform::Database& db, const std::string& app);
    // What is kept and what was dropped: {"bytes", "applications": {KEY: {"bytes", "uploads",
    // "records", "events", "attributions"}}, "dropped": {"bytes", "uploads", "records", "events",
    // "attributions"}}.
    static platform::Json summary(platform::Database& db);

private:
    // Drops the ledger's item `id` and what it notes. False when the store failed.
    bool drop(platform::Database& db, std::int64_t id);

    AnalyticsBounds bounds_;
};

}  // namespace cloud
