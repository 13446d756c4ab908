/*
 * Keeps the list of tables and their key schemas, in SQLite for the next start and in a map for
 * quick answers. prepare creates the list, adds the game's own tables and fills the map, so it
 * must run before the other methods. After that find, names and count read the map alone, while
 * create writes the row and then the map. lock_ guards the map in each of them.
 */
#include "database_tables.h"

#include "platform/data/statement.h"
#include "token_vending_service.h"

namespace cloud {

namespace {

// The game's tables: one item per match, one per player.
const char* kGameTables[] = {"revarid_uvar_ivazovod_arod", "ravivev_uzuru_zuri"};

}  // namespace

bool DatabaseTables::prepare(std::string* error) {
    std::lock_guard storeLock(store_.lock());
    platform::Database& db = store_.database();
    if (!db.exec("CREATE TABLE IF NOT EXISTS database_tables (name TEXT PRIMARY KEY, hash_name TEXT NOT NULL, "
                 "hash_type TEXT NOT NULL, range_name TEXT, range_type TEXT, created REAL NOT NULL, "
                 "read_units INTEGER NOT NULL, write_units INTEGER NOT NULL)")) {
        *error = "cannot prepare the database's table list: " + db.lastErrorMessage();
        return false;
    }
    for (const char* name : kGameTables) {
        // OR IGNORE keeps a row from an earlier start, so its created time and its units survive a
        // restart.
        auto add = db.prepare(
            "INSERT OR IGNORE INTO database_tables (name, hash_name, hash_type, range_name, range_type, created, "
            "read_units, write_units) VALUES (?1, 'id', 'S', 'md5', 'S', ?2, 10, 10)");
        if (!add.isValid() || !add.bindText(1, name) || !add.bindDouble(2, cloudNow()) ||
            add.step() != platform::Statement::Step::Done) {
            *error = "cannot list the game's tables: " + db.lastErrorMessage();
            return false;
        }
    }
    auto read = db.prepare(
        "SELECT name, hash_name, hash_type, range_name, range_type, created, read_units, write_units "
        "FROM database_tables");
    std::lock_guard lock(lock_);
    while (read.isValid() && read.step() == platform::Statement::Step::Row) {
        TableSchema t;
        t.name = read.columnText(0);
        t.hashKey = {read.columnText(1), read.columnText(2)};
        // A null range name marks a table with a hash key only; create writes such tables with
        // both range columns null.
        if (!read.isNull(3)) t.rangeKey = KeyAttribute{read.columnText(3), read.columnText(4)};
        t.created = read.columnDouble(5);
        t.readUnits = read.columnInt64(6);
        t.writeUnits = read.columnInt64(7);
        tables_[t.name] = t;
    }
    return true;
}

// Returns a copy, which stays valid after the lock is released.
std::optional<TableSchema> DatabaseTables::find(const std::string& name) {
    std::lock_guard lock(lock_);
    if (auto it = tables_.find(name); it != tables_.end()) return it->second;
    return std::nullopt;
}

DatabaseTables::Created DatabaseTables::create(const TableSchema& t) {
    std::lock_guard lock(lock_);
    if (tables_.contains(t.name)) return Created::exists;
    auto add = store_.database().prepare(
        "INSERT INTO database_tables (name, hash_name, hash_type, range_name, range_type, created, read_units, "
        "write_units) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    const bool ranged = t.rangeKey.has_value();
    if (!add.isValid() || !add.bindText(1, t.name) || !add.bindText(2, t.hashKey.name) ||
        !add.bindText(3, t.hashKey.type) || !(ranged ? add.bindText(4, t.rangeKey->name) : add.bindNull(4)) ||
        !(ranged ? add.bindText(5, t.rangeKey->type) : add.bindNull(5)) || !add.bindDouble(6, t.created) ||
        !add.bindInt64(7, t.readUnits) || !add.bindInt64(8, t.writeUnits) ||
        add.step() != platform::Statement::Step::Done)
        return Created::failed;
    // Reached only once the row is written, so a failed insert leaves the map without a table that
    // would vanish at the next start.
    tables_[t.name] = t;
    return Created::made;
}

// Gives one page of names in the map's order, starting strictly after the given one, which need
// not exist: from "a", "b", "c" with after "b" it returns "c". An empty after starts at the
// beginning.
std::vector<std::string> DatabaseTables::names(const std::string& after, std::size_t most) {
    std::lock_guard lock(lock_);
    std::vector<std::string> out;
    for (auto it = after.empty() ? tables_.begin() : tables_.upper_bound(after); it != tables_.end() && out.size() < most;
         ++it)
        out.push_back(it->first);
    return out;
}

std::size_t DatabaseTables::count() {
    std::lock_guard lock(lock_);
    return tables_.size();
}

}  // namespace cloud
