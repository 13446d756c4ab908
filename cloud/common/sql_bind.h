// The cloud's SQL helpers: `bound` and `execute` (platform/data/bound_statement.h) and what only
// the cloud's own tables need, one transaction of fixed SQL and a column added to an older store.
#pragma once
#include <string>
#include <string_view>

#include "platform/data/bound_statement.h"

namespace cloud {

using platform::bound;
using platform::execute;

// Runs `sql` as one transaction (BEGIN IMMEDIATE ... COMMIT): all of it, or none of it rolled
// back. False on failure, with SQLite's reason in `why`.
inline bool inOneTransaction(platform::Database& db, std::string_view sql, std::string* why) {
    if (db.exec("BEGIN IMMEDIATE") && db.exec(sql) && db.exec("COMMIT")) return true;
    *why = db.lastErrorMessage();
    db.exec("ROLLBACK");
    return false;
}

// Adds to `table` a column that stores made before it lack (nothing when it is there).
inline bool addColumn(platform::Database& db, const std::string& table, const char* column, const char* type) {
    platform::Statement info = bound(db, "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2", table, column);
    if (!info.isValid()) return false;
    const platform::Statement::Step step = info.step();
    info.finalize();
    if (step == platform::Statement::Step::Row) return true;
    return step == platform::Statement::Step::Done &&
           db.exec("ALTER TABLE " + table + " ADD COLUMN " + column + " " + type);
}

}  // namespace cloud
