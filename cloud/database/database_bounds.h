// The cloud database's bounds, so that no client fills the disk or takes the writer from the
// others, and no crowd of new identities locks out those who were already playing:
//
// - what the database keeps in all (its items' texts and 64 bytes an item), past which a write
//   that would keep more is refused (LimitExceededException, until items are deleted);
// - what each device's items keep (an item counts for the device that wrote it last), past which
//   a write of that device that would keep more is refused alike;
// - what the items of the devices of one client address keep (an item counts for the address
//   it was written from last), as much as fifty devices of a school keep: a bound its devices
//   share fairly (fair_share.h), so that past it a device of the address still writes while
//   what it keeps of the address's stays within the bound divided among the devices that keep
//   some, and identities made by the dozen at one address take no more than their shares;
// - a reserve: a device is new for its first `newDeviceSeconds` after it registered with the
//   token-vending server, and new devices fill the database only up to `reserve()` short of its
//   bound, so that a player who was already playing still races his turns and registers his
//   device token when a crowd of new identities has filled the rest;
// - what each device writes (the write units of its PutItem, UpdateItem and DeleteItem: a
//   kilobyte each started one), and what all new devices write together, past which their
//   writes are throttled as the service throttles them (ProvisionedThroughputExceededException,
//   400, which clients try again after a pause).
//
// What the items keep is counted in memory (KeptBytes): from the items themselves when the
// server starts, then by each write as it is made, under the store's lock.
//
// New devices together therefore fill the database at most at their common rate (after what
// they may write at once), and the reserve is open only to devices a day old, each within its
// own share and its address's. A game writes a turn of at most 64 KB and a player row of about
// one now and then: far inside all of them.
#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "database_items.h"
#include "common/fair_share.h"

namespace cloud {

struct DatabaseBounds {
    std::int64_t bytes = 256LL << 20;       // what the database keeps in all
    std::int64_t deviceBytes = 16LL << 20;  // what one device's items keep; 0: no bound
    // What the items of the devices of one client address keep; 0: no bound. Fifty devices, each
    // having written last sixteen match items of the game's largest turn (40 KB), keep 31.25 MiB.
    std::int64_t addressBytes = 32LL << 20;
    // Of `bytes`, what only devices past their first `newDeviceSeconds` fill; an eighth of
    // `bytes` unless said.
    std::optional<std::int64_t> reserveBytes;
    double newDeviceSeconds = 86400;
    double deviceKilobytesPerSecond = 256;      // what one device writes on average; 0: no bound
    double newDevicesKilobytesPerSecond = 256;  // what all new devices write together; 0: no bound
    // A device, and the new devices together, may write what they would in this many seconds at once.
    static constexpr double kBurstSeconds = 32;

    std::int64_t reserve() const { return reserveBytes ? *reserveBytes : bytes / 8; }
    // Whether a device registered at `registered` is new at `now` (seconds since 1970).
    bool isNew(double registered, double now) const { return registered > now - newDeviceSeconds; }
};

// What one write may take of the database: its bound, less the reserve for a new device, and
// the writing device's share.
struct WriteRoom {
    std::int64_t most = INT64_MAX;  // what the database may keep after the write
    std::int64_t reserve = 0;       // what it keeps besides for others than the writer
    bool newDevice = false;         // the writer is new: `most` is short of the bound by the reserve
    std::int64_t deviceMost = 0;    // what the writing device's items may keep; 0: no bound
    std::string device;             // the writing device ("": none, held to no share)
    std::int64_t addressMost = 0;   // what the items of the writer's address may keep; 0: no bound
    std::string address;            // the writer's client address ("": none, held to no share)
};

// What the database's items keep (their texts and 64 bytes each), in all, for each device, for
// each client address and for each device at each address, each item counting for the device
// and the address that wrote it last. Counted from the items at start (load), then told of each write under the store's lock.
class KeptBytes {
public:
    using Row = db::CountedItem;

    // Counts what the store's items keep (and drops the counting triggers of older stores).
    bool load(platform::Database& db, std::string* error);
    std::int64_t total() const { return total_; }
    std::int64_t ofDevice(const std::string& device) const { return find(devices_, device); }
    std::int64_t ofAddress(const std::string& address) const { return find(addresses_, address); }
    // What the items `device` wrote last from `address` keep, and how many devices keep items
    // written last from `address`.
    std::int64_t ofDeviceAt(const std::string& address, const std::string& device) const;
    std::size_t devicesAt(const std::string& address) const;
    // An item `before` (none: a new one) is now `after` (none: deleted).
    void replace(const std::optional<Row>& before, const std::optional<Row>& after);

private:
    using Counts = std::unordered_map<std::string, std::int64_t>;
    static std::int64_t find(const Counts& counts, const std::string& who);
    static void add(Counts& counts, const std::string& who, std::int64_t bytes);

    // What the items of (`address`, `device`) keep.
    void addAt(const std::string& address, const std::string& device, std::int64_t bytes);

    std::int64_t total_ = 0;
    Counts devices_, addresses_;
    std::unordered_map<std::string, Counts> devicesAt_;  // by address
};

// Each device's allowance of writes, the rate coming back as time passes up to kBurstSeconds'
// worth, and the new devices' common one, shared fairly among the new devices that write now
// (fair_share.h): past it, a new device writes on while what it wrote of it lately stays within
// the rate divided among them. Any thread.
class DeviceWriteRates {
public:
    DeviceWriteRates(double kilobytesPerSecond, double newDevicesKilobytesPerSecond)
        : rate_(kilobytesPerSecond), newDevices_(newDevicesKilobytesPerSecond * DatabaseBounds::kBurstSeconds,
                                                 newDevicesKilobytesPerSecond) {}

    // Before serving.
    void setRates(double kilobytesPerSecond, double newDevicesKilobytesPerSecond) {
        rate_ = kilobytesPerSecond;
        newDevices_.setRate(newDevicesKilobytesPerSecond * DatabaseBounds::kBurstSeconds, newDevicesKilobytesPerSecond);
    }
    double kilobytesPerSecond() const { return rate_; }
    double newDevicesKilobytesPerSecond() const { return newDevices_.perSecond(); }
    // Which allowance, if any, keeps `device` (new or not) from writing now a write of at least
    // `kilobytes`: its own once its writes have spent it, the new devices' once they have spent
    // it and this one's part of it is past its share.
    enum class Spent { none, device, newDevices };
    Spent spent(const std::string& device, bool newDevice, double kilobytes);
    // Counts `kilobytes` written by `device` (a write may take an allowance below nothing: it
    // waits longer).
    void spend(const std::string& device, bool newDevice, double kilobytes);

private:
    using Clock = std::chrono::steady_clock;
    struct Allowance {
        double left;
        Clock::time_point at;
    };
    double burst() const { return rate_ * DatabaseBounds::kBurstSeconds; }
    // What `allowance` holds at `now`, as much come back since it was counted as `rate` gives
    // (at most `burst`).
    static double leftAt(const Allowance& allowance, Clock::time_point now, double rate, double burst);
    // The allowance of `device` now (a device not seen yet has the whole burst).
    Allowance& allowanceOf(const std::string& device, Clock::time_point now);

    double rate_;
    std::mutex lock_;
    std::unordered_map<std::string, Allowance> devices_;
    SharedRate newDevices_;
};

namespace db {

// Refuses (LimitExceededException) writing `bytes` of item text over `before` (what the key
// holds now, counted as KeptBytes counts it; none for a new item) when the database would then
// keep more than `room.most` bytes, or the writing device's items more than its share, or its
// address's items more than theirs; what the key holds now makes room (for the device and the
// address, when they wrote it last). The caller holds the store's lock.
void checkRoom(const KeptBytes& kept, const std::optional<CountedItem>& before, std::size_t bytes, const WriteRoom& room);

}  // namespace db

}  // namespace cloud
