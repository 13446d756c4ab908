/*
 * Keeps the table schemas in a map in memory, loaded from the store. prepare writes the rows that
 * have to exist and then reads the whole list into the map; find and names answer from the map and
 * do not touch the store, so they give nothing until prepare has run. The store's lock guards the
 * database work and lock_ guards the map, and prepare takes them in that order.
 */
#include "database_tables.h"

#include "platform/data/statement.h"
#include "token_vending/token_vending_service.h"

namespace cloud {

namespace {

const char* const kGameTables[] = {kMatchTable, kPlayerTable};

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
        // OR IGNORE leaves a row that is already there as it is, so a table's first creation time
        // and its units survive a restart.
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
        // A null range_name marks a table with a hash key alone.
        if (!read.isNull(3)) t.rangeKey = KeyAttribute{read.columnText(3), read.columnText(4)};
        t.created = read.columnDouble(5);
        t.readUnits = read.columnInt64(6);
        t.writeUnits = read.columnInt64(7);
        tables_[t.name] = t;
    }
    return true;
}

std::optional<TableSchema> DatabaseTables::find(const std::string& name) {
    std::lock_guard lock(lock_);
    if (auto it = tables_.find(name); it != tables_.end()) return it->second;
    return std::nullopt;
}

std::vector<std::string> DatabaseTables::names(const std::string& after, std::size_t most) {
    std::lock_guard lock(lock_);
    std::vector<std::string> out;
    // upper_bound starts past `after` even when no table has that name, so a listing can go on
    // from the last name it gave.
    for (auto it = after.empty() ? tables_.begin() : tables_.upper_bound(after); it != tables_.end() && out.size() < most;
         ++it)
        out.push_back(it->first);
    return out;
}

}  // namespace cloud
