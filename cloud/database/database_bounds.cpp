/*
 * Bounds what devices write to the database, both how fast and how much of it stays.
 * DeviceWriteRates is asked with spent() and charged with spend(), under its own lock. KeptBytes
 * holds running byte counts in memory: load() fills them from the stored items, and replace() must
 * then be told of every change to those items. checkRoom compares one write with these counts and
 * throws when it does not fit. KeptBytes takes no lock here, so its callers must keep their calls
 * from overlapping.
 */
#include "database_bounds.h"

#include <algorithm>

#include "platform/data/statement.h"
#include "common/sql_bind.h"

namespace cloud {

namespace {

// Devices whose allowance came back whole are forgotten once this many are known.
constexpr std::size_t kDevicesKept = 4096;

}  // namespace

// What was left plus what came back since, never above `burst`. The start may be negative: -4
// left, 3 s later at a rate of 2, gives 2.
double DeviceWriteRates::leftAt(const Allowance& allowance, Clock::time_point now, double rate, double burst) {
    return std::min(burst, allowance.left + std::chrono::duration<double>(now - allowance.at).count() * rate);
}

// The caller holds lock_. A device not known yet starts with a full allowance. Storing the new
// time with the new amount keeps the same seconds from being counted twice.
DeviceWriteRates::Allowance& DeviceWriteRates::allowanceOf(const std::string& device, Clock::time_point now) {
    Allowance& a = devices_.try_emplace(device, Allowance{burst(), now}).first->second;
    a = {leftAt(a, now, rate_, burst()), now};
    return a;
}

// Only asks and charges nothing. The device's own rate asks just for something left, not for the
// size of the write: with 1 kilobyte left a write of 5 passes and leaves -4, and at a rate of 2
// the device then waits a little over 2 s. A write without a device is not held back.
DeviceWriteRates::Spent DeviceWriteRates::spent(const std::string& device, bool newDevice, double kilobytes) {
    if (device.empty()) return Spent::none;
    {
        // The block ends the lock before the rate shared by new devices is asked.
        std::lock_guard guard(lock_);
        if (rate_ > 0 && allowanceOf(device, Clock::now()).left <= 0) return Spent::device;
    }
    if (newDevice && newDevices_.perSecond() > 0 && !newDevices_.mayTake(device, kilobytes)) return Spent::newDevices;
    return Spent::none;
}

void DeviceWriteRates::spend(const std::string& device, bool newDevice, double kilobytes) {
    if (device.empty()) return;
    // Stands before the test of rate_, so that new devices are charged to their shared rate even
    // when the rate per device is switched off.
    if (newDevice && newDevices_.perSecond() > 0) newDevices_.take(device, kilobytes);
    if (rate_ <= 0) return;
    std::lock_guard guard(lock_);
    const auto now = Clock::now();
    allowanceOf(device, now).left -= kilobytes;
    // Forgetting a device whose allowance is full loses nothing, as it would start full again.
    // Those still below it stay, so the map can remain above the limit.
    if (devices_.size() <= kDevicesKept) return;
    std::erase_if(devices_, [&](const auto& entry) { return leftAt(entry.second, now, rate_, burst()) >= burst(); });
}

std::int64_t KeptBytes::find(const Counts& counts, const std::string& who) {
    const auto it = counts.find(who);
    return it == counts.end() ? 0 : it->second;
}

// An entry that falls to 0 is removed, so the size of a map is the number of those who keep
// something. devicesAt() relies on this.
void KeptBytes::add(Counts& counts, const std::string& who, std::int64_t bytes) {
    if (who.empty() || bytes == 0) return;
    auto [it, added] = counts.try_emplace(who, 0);
    it->second += bytes;
    if (it->second == 0) counts.erase(it);
}

// The lookup creates the address's map if it was missing; it is removed again when nothing was put
// in it or its last device left.
void KeptBytes::addAt(const std::string& address, const std::string& device, std::int64_t bytes) {
    if (address.empty() || device.empty()) return;
    Counts& counts = devicesAt_[address];
    add(counts, device, bytes);
    if (counts.empty()) devicesAt_.erase(address);
}

std::int64_t KeptBytes::ofDeviceAt(const std::string& address, const std::string& device) const {
    const auto at = devicesAt_.find(address);
    return at == devicesAt_.end() ? 0 : find(at->second, device);
}

std::size_t KeptBytes::devicesAt(const std::string& address) const {
    const auto at = devicesAt_.find(address);
    return at == devicesAt_.end() ? 0 : at->second.size();
}

bool KeptBytes::load(platform::Database& db, std::string* error) {
    // Earlier stores counted in tables kept by triggers on every write; the count lives here now.
    // Items written before their writer or its address was kept count for nobody.
    std::string why;
    // The columns must exist before the counting query below names them. `why` is filled only by
    // the transaction, and it holds the reason from before the rollback; when a column could not
    // be added it is empty and the database's last error is used.
    if (!addColumn(db, "database_items", "writer", "TEXT") || !addColumn(db, "database_items", "writer_address", "TEXT") ||
        !inOneTransaction(db,
                          "DROP TRIGGER IF EXISTS database_size_on_insert; DROP TRIGGER IF EXISTS database_size_on_update;"
                          "DROP TRIGGER IF EXISTS database_size_on_delete; DROP TABLE IF EXISTS database_size;"
                          "DROP TRIGGER IF EXISTS database_device_bytes_on_insert;"
                          "DROP TRIGGER IF EXISTS database_device_bytes_on_update;"
                          "DROP TRIGGER IF EXISTS database_device_bytes_on_delete; DROP TABLE IF EXISTS database_device_bytes",
                          &why)) {
        *error = "cannot prepare the count of what the database keeps: " + (why.empty() ? db.lastErrorMessage() : why);
        return false;
    }
    // Starting from nothing lets load() run again without counting items twice.
    total_ = 0;
    devices_.clear();
    addresses_.clear();
    devicesAt_.clear();
    // length() of a text counts characters, so the cast to BLOB is what makes it count bytes. The
    // 64 added per item must match the one in checkRoom: an item of 100 bytes counts as 164. A
    // writer seen at two addresses comes in two rows, which add() sums.
    auto s = db.prepare(
        "SELECT writer, writer_address, SUM(length(CAST(item AS BLOB)) + 64) FROM database_items "
        "GROUP BY writer, writer_address");
    // Begins as Error, so that a statement that could not be prepared ends in the failure below
    // and does not pass for an empty database.
    platform::Statement::Step step = platform::Statement::Step::Error;
    while (s.isValid() && (step = s.step()) == platform::Statement::Step::Row) {
        const std::int64_t bytes = s.columnInt64(2);
        total_ += bytes;
        // A missing writer becomes "", which add() skips; the bytes still count in the total.
        add(devices_, s.isNull(0) ? "" : s.columnText(0), bytes);
        add(addresses_, s.isNull(1) ? "" : s.columnText(1), bytes);
        addAt(s.isNull(1) ? "" : s.columnText(1), s.isNull(0) ? "" : s.columnText(0), bytes);
    }
    // The loop ends on an error as well as at the end, and only Done means that every row was
    // read.
    if (step == platform::Statement::Step::Done) return true;
    *error = "cannot count what the database keeps: " + db.lastErrorMessage();
    return false;
}

// Takes off the old row and adds the new one; an insertion has no `before`, a deletion no `after`.
// When B writes 200 over A's 164, the total grows by 36, A loses 164 and B gains 200. The rows'
// bytes must include the 64 per item, or the counts drift from what load() finds.
void KeptBytes::replace(const std::optional<Row>& before, const std::optional<Row>& after) {
    for (const auto& [row, sign] : {std::pair{&before, -1}, std::pair{&after, 1}}) {
        if (!*row) continue;
        const std::int64_t bytes = sign * (*row)->bytes;
        total_ += bytes;
        add(devices_, (*row)->device, bytes);
        add(addresses_, (*row)->address, bytes);
        addAt((*row)->address, (*row)->device, bytes);
    }
}

namespace db {

// Returns when the write fits and throws otherwise, changing no count. `bytes` is the item alone,
// while before->bytes is its counted size with the 64.
void checkRoom(const KeptBytes& kept, const std::optional<CountedItem>& before, std::size_t bytes, const WriteRoom& room) {
    const std::int64_t held = kept.total();
    const std::int64_t size = static_cast<std::int64_t>(bytes) + 64;
    // An item written over gives back its own room, and its writer's and its address's.
    const std::int64_t was = before ? before->bytes : 0;
    const std::int64_t grows = size - was;
    // A write that does not grow the total passes this test even when the database is over its
    // bound, and one that fills it exactly passes too. For a new device `most` already lacks the
    // reserve, which is why the message adds it back: 800 and 200 are a database of 1000.
    if (grows > 0 && held + grows > room.most) {
        if (room.newDevice)
            throw serviceRefusal(
                "LimitExceededException",
                "The database keeps " + std::to_string(held) + " bytes of items; a device new here (registered less "
                "than --new-device-seconds ago) writes only while it keeps at most " + std::to_string(room.most) +
                ", the other " + std::to_string(room.reserve) + " bytes of its " + std::to_string(room.most + room.reserve) +
                " being kept for devices that were already playing (vantoro-cloud --database-bytes, "
                "--database-reserve, --new-device-seconds); it takes this write once items are deleted or the device "
                "is no longer new.");
        throw serviceRefusal("LimitExceededException",
                             "The database is full: it keeps " + std::to_string(held) + " bytes of items and at most " +
                                 std::to_string(room.most) + " (vantoro-cloud --database-bytes); it takes this write "
                                 "once items are deleted.");
    }
    // The writer's shares, its device's and its address's, each given back what it wrote last:
    // refused in the words "<whose items> keep N bytes of the database, and <one's> at most M".
    // The address's is shared fairly among its devices: past it, a device of it still writes
    // while what it keeps of the address's stays within the bound divided among those that keep
    // some (itself among them).
    const bool mineAtAddress = before && before->device == room.device && before->address == room.address;
    // The old item is taken off only if this same device wrote it from this same address, since
    // only then is it part of `part`.
    const std::int64_t partGrows = size - (mineAtAddress ? was : 0);
    const std::int64_t part = kept.ofDeviceAt(room.address, room.device);
    // A device that keeps nothing at the address yet is counted as one more, so the bound is
    // divided by at least 1.
    const std::size_t holders = kept.devicesAt(room.address) + (part > 0 ? 0 : 1);
    struct Share {
        std::int64_t most;
        const std::string& who;
        std::int64_t keeps;
        bool wroteIt;
        bool fair;
        const char *whoseItems, *onesItems;
        std::string_view setting;
    };
    // The device's share is tested first, so its refusal is the one reported when both are
    // exceeded.
    for (const Share& share :
         {Share{room.deviceMost, room.device, kept.ofDevice(room.device), before && before->device == room.device, false,
                "This device's items", "one device's", "--device-bytes"},
          Share{room.addressMost, room.address, kept.ofAddress(room.address), before && before->address == room.address,
                true, "The items written from this device's address", "those of one address",
                sharedBound(Shared::addressItems).setting}}) {
        // Depends on who wrote the old item: when B writes 100 over A's 164, the total shrinks by
        // 64 but B's share grows by the full 100.
        const std::int64_t shareGrows = size - (share.wroteIt ? was : 0);
        // A bound of 0 or less is switched off, and an unknown device or address has no share to
        // test.
        if (share.most <= 0 || share.who.empty() || shareGrows <= 0 || share.keeps + shareGrows <= share.most) continue;
        // With a bound of 900 and three holders each may keep 300, so a device going from 250 to
        // 290 still writes though the address is full. A write without a device gets no such
        // share.
        if (share.fair && !room.device.empty() &&
            fairlyHeld(static_cast<double>(share.most), static_cast<double>(share.keeps + shareGrows),
                       static_cast<double>(part + partGrows), holders))
            continue;
        throw serviceRefusal(
            "LimitExceededException",
            std::string(share.whoseItems) + " keep " + std::to_string(share.keeps) + " bytes of the database, and " +
                share.onesItems + " at most " + std::to_string(share.most) + " (vantoro-cloud " +
                std::string(share.setting) + ")" +
                (share.fair ? ", past which a device of it writes only within its share, that bound divided among the " +
                                  std::to_string(holders) + " devices that keep items of it (this one keeps " +
                                  std::to_string(part) + ")"
                            : std::string()) +
                "; it takes this write once some of them are deleted.");
    }
}

}  // namespace db

}  // namespace cloud
