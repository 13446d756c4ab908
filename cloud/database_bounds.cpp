/*
 * Bounds writes in two independent ways. DeviceWriteRates holds allowances in memory that refill
 * as time passes: spent asks whether one is used up and spend takes a write off it, so a restart
 * gives all of them back whole. The functions in db keep byte counts in the store itself, moved by
 * triggers as items change, and checkRoom compares those counts with the size of a write about to
 * be made. The two prepare functions must have run before the counts can be read.
 */
#include "database_bounds.h"

#include <algorithm>

#include "platform/data/statement.h"
#include "sql_bind.h"

namespace cloud {

namespace {

// Devices whose allowance came back whole are forgotten once this many are known.
constexpr std::size_t kDevicesKept = 4096;

}  // namespace

// The refill is worked out when it is asked for, so no timer is needed. At 256 kilobytes a second
// the burst is 8192; an allowance at -512 is back to zero after 2 seconds and full after 34.
double DeviceWriteRates::leftAt(const Allowance& allowance, Clock::time_point now, double rate, double burst) {
    return std::min(burst, allowance.left + std::chrono::duration<double>(now - allowance.at).count() * rate);
}

// The caller holds lock_. Storing the refilled amount together with `now` keeps the same stretch
// of time from being counted twice.
DeviceWriteRates::Allowance& DeviceWriteRates::allowanceOf(const std::string& device, Clock::time_point now) {
    Allowance& a = devices_.try_emplace(device, Allowance{burst(), now}).first->second;
    a = {leftAt(a, now, rate_, burst()), now};
    return a;
}

DeviceWriteRates::Spent DeviceWriteRates::spent(const std::string& device, bool newDevice) {
    if (device.empty()) return Spent::none;
    std::lock_guard guard(lock_);
    const auto now = Clock::now();
    // Something left is enough, however large the write: with 1 kilobyte left a write of 64 passes
    // and takes the allowance to -63, which has to come back before the next. The test for a rate
    // above zero is needed because a rate of zero has a burst of zero, and would otherwise refuse
    // every write.
    if (rate_ > 0 && allowanceOf(device, now).left <= 0) return Spent::device;
    // newDevices_ is one allowance shared by all new devices. It is looked at after the device's
    // own, so a device that has used up both is told about its own.
    if (newDevice && newRate_ > 0 && leftAt(newDevices_, now, newRate_, newBurst()) <= 0) return Spent::newDevices;
    return Spent::none;
}

void DeviceWriteRates::spend(const std::string& device, bool newDevice, double kilobytes) {
    if (device.empty()) return;
    std::lock_guard guard(lock_);
    const auto now = Clock::now();
    // The shared allowance is charged before the return below, since it can be bounded while
    // single devices are not.
    if (newDevice && newRate_ > 0) newDevices_ = {leftAt(newDevices_, now, newRate_, newBurst()) - kilobytes, now};
    if (rate_ <= 0) return;
    allowanceOf(device, now).left -= kilobytes;
    if (devices_.size() <= kDevicesKept) return;
    // Dropping a device whose allowance is full loses nothing, as it would start again with the
    // whole burst. Those still short are kept, even if that leaves more than kDevicesKept.
    std::erase_if(devices_, [&](const auto& entry) { return leftAt(entry.second, now, rate_, burst()) >= burst(); });
}

namespace db {

// One transaction makes the total and the triggers, so no item can slip in between the first sum
// and the counting. It can run at each start: what exists is left alone, and the sum is taken only
// while database_size has no row.
bool prepareSizeCount(platform::Database& db, std::string* error) {
    std::string why;
    // The cast to BLOB makes length count bytes, where for text it would count characters. An
    // update changes the total by the difference of the texts alone, since the item's 64 bytes are
    // counted already.
    if (inOneTransaction(
            db,
            "CREATE TABLE IF NOT EXISTS database_size (id INTEGER PRIMARY KEY CHECK (id = 1), bytes INTEGER NOT NULL);"
            "INSERT INTO database_size (id, bytes) "
            "  SELECT 1, (SELECT COALESCE(SUM(length(CAST(item AS BLOB)) + 64), 0) FROM database_items) "
            "  WHERE NOT EXISTS (SELECT 1 FROM database_size);"
            "CREATE TRIGGER IF NOT EXISTS database_size_on_insert AFTER INSERT ON database_items BEGIN "
            "  UPDATE database_size SET bytes = bytes + length(CAST(new.item AS BLOB)) + 64; END;"
            "CREATE TRIGGER IF NOT EXISTS database_size_on_update AFTER UPDATE OF item ON database_items BEGIN "
            "  UPDATE database_size SET bytes = bytes + length(CAST(new.item AS BLOB)) - length(CAST(old.item AS BLOB)); "
            "END;"
            "CREATE TRIGGER IF NOT EXISTS database_size_on_delete AFTER DELETE ON database_items BEGIN "
            "  UPDATE database_size SET bytes = bytes - length(CAST(old.item AS BLOB)) - 64; END",
            &why))
        return true;
    *error = "cannot prepare the database's size: " + why;
    return false;
}

// A missing row reads as zero but a failed read throws, so a failing store does not pass for an
// empty database.
std::int64_t keptBytes(platform::Database& db) {
    auto s = db.prepare("SELECT bytes FROM database_size");
    if (!s.isValid()) throw storeFailure();
    const auto step = s.step();
    if (step == platform::Statement::Step::Error) throw storeFailure();
    return step == platform::Statement::Step::Row ? s.columnInt64(0) : 0;
}

bool prepareDeviceCount(platform::Database& db, std::string* error) {
    // Items written before their writer was kept count for nobody.
    std::string why;
    // The column has to be there before the triggers that name it. An update takes the old size
    // from the old writer and gives the new size to the new one: when B writes 200 bytes over A's
    // 100, A's count falls by 164 and B's rises by 264. If addColumn fails, `why` stays empty and
    // the message takes the database's last error.
    if (addColumn(db, "database_items", "writer", "TEXT") &&
        inOneTransaction(
            db,
            "CREATE TABLE IF NOT EXISTS database_device_bytes (device TEXT PRIMARY KEY, bytes INTEGER NOT NULL);"
            "CREATE TRIGGER IF NOT EXISTS database_device_bytes_on_insert AFTER INSERT ON database_items "
            "  WHEN new.writer IS NOT NULL BEGIN "
            "  INSERT INTO database_device_bytes (device, bytes) VALUES (new.writer, length(CAST(new.item AS BLOB)) + 64) "
            "  ON CONFLICT (device) DO UPDATE SET bytes = bytes + excluded.bytes; END;"
            "CREATE TRIGGER IF NOT EXISTS database_device_bytes_on_update AFTER UPDATE OF item, writer ON database_items "
            "BEGIN "
            "  UPDATE database_device_bytes SET bytes = bytes - length(CAST(old.item AS BLOB)) - 64 WHERE device = old.writer;"
            "  INSERT INTO database_device_bytes (device, bytes) "
            "    SELECT new.writer, length(CAST(new.item AS BLOB)) + 64 WHERE new.writer IS NOT NULL "
            "    ON CONFLICT (device) DO UPDATE SET bytes = bytes + excluded.bytes; END;"
            "CREATE TRIGGER IF NOT EXISTS database_device_bytes_on_delete AFTER DELETE ON database_items BEGIN "
            "  UPDATE database_device_bytes SET bytes = bytes - length(CAST(old.item AS BLOB)) - 64 WHERE device = old.writer;"
            "END",
            &why))
        return true;
    *error = "cannot prepare what each device keeps in the database: " + (why.empty() ? db.lastErrorMessage() : why);
    return false;
}

// First takes the write as wholly new, which needs no look at the item; only if that passes a
// bound is the present item read and the growth judged instead. No count is changed here, as the
// triggers do that when the item is written, so the lock must be held from this check through the
// write.
void checkRoom(platform::Database& db, const std::string& table, const Key& key, std::size_t bytes, const WriteRoom& room) {
    const std::int64_t held = keptBytes(db);
    const std::int64_t size = static_cast<std::int64_t>(bytes) + 64;
    // Without a bound per device, or for a write with no device named, the total alone decides.
    const bool shared = room.deviceMost > 0 && !room.device.empty();
    std::int64_t keeps = 0;
    if (shared) {
        auto own = bound(db, "SELECT bytes FROM database_device_bytes WHERE device = ?1", room.device);
        const auto found = own.isValid() ? own.step() : platform::Statement::Step::Error;
        if (found == platform::Statement::Step::Error) throw storeFailure();
        keeps = found == platform::Statement::Step::Row ? own.columnInt64(0) : 0;
    }
    if (held + size <= room.most && (!shared || keeps + size <= room.deviceMost)) return;
    // An item written over gives back its own room, and its writer's.
    auto s = bound(db,
                   "SELECT length(CAST(item AS BLOB)) + 64, writer FROM database_items "
                   "WHERE table_name = ?1 AND hash = ?2 AND range = ?3",
                   table, key.hash, key.range);
    if (!s.isValid()) throw storeFailure();
    const auto step = s.step();
    if (step == platform::Statement::Step::Error) throw storeFailure();
    const std::int64_t before = step == platform::Statement::Step::Row ? s.columnInt64(0) : 0;
    const bool ownBefore = step == platform::Statement::Step::Row && !s.isNull(1) && s.columnText(1) == room.device;
    s.finalize();
    const std::int64_t grows = size - before;
    // A write that does not grow its item passes this even when the database is full, so items can
    // still be made smaller.
    if (grows > 0 && held + grows > room.most) {
        // For a new device room.most is already less by the reserve, so the message adds the two
        // to name the whole bound.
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
    // Another writer's item makes room in the total but not in this device's count. Writing 300
    // bytes over 100 grows the total by 200; it grows the device's count by 200 if the old item
    // was its own, and by 364 if not.
    const std::int64_t deviceGrows = size - (ownBefore ? before : 0);
    if (!shared || deviceGrows <= 0 || keeps + deviceGrows <= room.deviceMost) return;
    throw serviceRefusal("LimitExceededException",
                         "This device's items keep " + std::to_string(keeps) + " bytes of the database, and one "
                         "device's at most " + std::to_string(room.deviceMost) + " (vantoro-cloud --device-bytes); it "
                         "takes this write once some of them are deleted.");
}

}  // namespace db

}  // namespace cloud
