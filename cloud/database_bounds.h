// The cloud database's bounds, so that no client fills the disk or takes the writer from the
// others: what the database keeps in all (its items' texts and 64 bytes an item, counted by the
// store itself), past which a write that would keep more is refused (LimitExceededException,
// until items are deleted), and what each device writes (the write units of its PutItem,
// UpdateItem and DeleteItem: a kilobyte each started one), past which its writes are throttled
// as the service throttles them (ProvisionedThroughputExceededException, 400, which clients try
// again after a pause). A game writes a turn of at most 64 KB and a player row of about one now
// and then: far inside both.
#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "database_items.h"

namespace cloud {

struct DatabaseBounds {
    std::int64_t bytes = 256LL << 20;       // what the database keeps in all
    double deviceKilobytesPerSecond = 256;  // what one device writes on average; 0: no bound
    // A device may write what it would in this many seconds at once.
    static constexpr double kBurstSeconds = 32;
};

// Each device's allowance of writes: `kilobytesPerSecond` coming back as time passes, up to
// kBurstSeconds' worth. Any thread.
class DeviceWriteRates {
public:
    explicit DeviceWriteRates(double kilobytesPerSecond) : rate_(kilobytesPerSecond) {}

    // Before serving.
    void setRate(double kilobytesPerSecond) { rate_ = kilobytesPerSecond; }
    double kilobytesPerSecond() const { return rate_; }
    bool bounded() const { return rate_ > 0; }
    // Whether `device` may write now: what it wrote has not spent its allowance.
    bool allows(const std::string& device);
    // Counts `kilobytes` written by `device` (a write may take it below nothing: it waits longer).
    void spend(const std::string& device, double kilobytes);

private:
    using Clock = std::chrono::steady_clock;
    struct Allowance {
        double left;
        Clock::time_point at;
    };
    double burst() const { return rate_ * DatabaseBounds::kBurstSeconds; }
    // What `allowance` holds at `now`, as much come back since it was counted as the rate gives
    // (at most the burst).
    double leftAt(const Allowance& allowance, Clock::time_point now) const;
    // The allowance of `device` now (a device not seen yet has the whole burst).
    Allowance& allowanceOf(const std::string& device, Clock::time_point now);

    double rate_;
    std::mutex lock_;
    std::unordered_map<std::string, Allowance> devices_;
};

namespace db {

// Keeps the database's size (database_size) counted by the store's triggers on database_items,
// counting once what a store made before them holds.
bool prepareSizeCount(platform::Database& db, std::string* error);
// Refuses (LimitExceededException) writing `bytes` of item text under `key` of `table` when the
// database would then keep more than `most` bytes; what the key holds now makes room. The
// caller holds the store's lock.
void checkRoom(platform::Database& db, const std::string& table, const Key& key, std::size_t bytes, std::int64_t most);
// What the database keeps now, as counted.
std::int64_t keptBytes(platform::Database& db);

}  // namespace db

}  // namespace cloud
