#include "database_bounds.h"

#include <algorithm>

#include "platform/data/statement.h"
#include "sql_bind.h"

namespace cloud {

namespace {

// Devices whose allowance came back whole are forgotten once this many are known.
constexpr std::size_t kDevicesKept = 4096;

}  // namespace

double DeviceWriteRates::leftAt(const Allowance& allowance, Clock::time_point now) const {
    return std::min(burst(), allowance.left + std::chrono::duration<double>(now - allowance.at).count() * rate_);
}

DeviceWriteRates::Allowance& DeviceWriteRates::allowanceOf(const std::string& device, Clock::time_point now) {
    Allowance& a = devices_.try_emplace(device, Allowance{burst(), now}).first->second;
    a = {leftAt(a, now), now};
    return a;
}

bool DeviceWriteRates::allows(const std::string& device) {
    if (!bounded() || device.empty()) return true;
    std::lock_guard guard(lock_);
    return allowanceOf(device, Clock::now()).left > 0;
}

void DeviceWriteRates::spend(const std::string& device, double kilobytes) {
    if (!bounded() || device.empty()) return;
    std::lock_guard guard(lock_);
    const auto now = Clock::now();
    allowanceOf(device, now).left -= kilobytes;
    if (devices_.size() <= kDevicesKept) return;
    std::erase_if(devices_, [&](const auto& entry) { return leftAt(entry.second, now) >= burst(); });
}

namespace db {

bool prepareSizeCount(platform::Database& db, std::string* error) {
    std::string why;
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

std::int64_t keptBytes(platform::Database& db) {
    auto s = db.prepare("SELECT bytes FROM database_size");
    if (!s.isValid()) throw storeFailure();
    const auto step = s.step();
    if (step == platform::Statement::Step::Error) throw storeFailure();
    return step == platform::Statement::Step::Row ? s.columnInt64(0) : 0;
}

void checkRoom(platform::Database& db, const std::string& table, const Key& key, std::size_t bytes, std::int64_t most) {
    const std::int64_t held = keptBytes(db);
    std::int64_t grows = static_cast<std::int64_t>(bytes) + 64;
    if (held + grows <= most) return;
    // An item written over gives back its own room.
    auto s = bound(db, "SELECT length(CAST(item AS BLOB)) FROM database_items WHERE table_name = ?1 AND hash = ?2 AND range = ?3",
                   table, key.hash, key.range);
    if (!s.isValid()) throw storeFailure();
    const auto step = s.step();
    if (step == platform::Statement::Step::Error) throw storeFailure();
    if (step == platform::Statement::Step::Row) grows = static_cast<std::int64_t>(bytes) - s.columnInt64(0);
    if (grows <= 0 || held + grows <= most) return;
    throw serviceRefusal("LimitExceededException",
                         "The database is full: it keeps " + std::to_string(held) + " bytes of items and at most " +
                             std::to_string(most) + " (vantoro-cloud --database-bytes); it takes this write once items "
                             "are deleted.");
}

}  // namespace db

}  // namespace cloud
