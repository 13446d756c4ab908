// A statement prepared and bound in one call: `bound(db, "... ?1 ... ?2", a, b)`. Integers bind
// as 64-bit integers, doubles as reals, texts as text, an empty optional as NULL. The statement
// is invalid when preparing or any binding failed.
#pragma once
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/data/database.h"
#include "platform/data/statement.h"

namespace cloud {

namespace detail {

inline bool bindOne(platform::Statement& s, int index, std::integral auto value) {
    return s.bindInt64(index, static_cast<std::int64_t>(value));
}
inline bool bindOne(platform::Statement& s, int index, double value) { return s.bindDouble(index, value); }
inline bool bindOne(platform::Statement& s, int index, std::string_view value) { return s.bindText(index, value); }
inline bool bindOne(platform::Statement& s, int index, const std::string& value) { return s.bindText(index, value); }
inline bool bindOne(platform::Statement& s, int index, const char* value) { return s.bindText(index, value); }
template <typename T>
bool bindOne(platform::Statement& s, int index, const std::optional<T>& value) {
    return value ? bindOne(s, index, *value) : s.bindNull(index);
}

}  // namespace detail

template <typename... Values>
platform::Statement bound(platform::Database& db, std::string_view sql, const Values&... values) {
    platform::Statement statement = db.prepare(sql);
    int index = 0;
    const bool ok = statement.isValid() && (detail::bindOne(statement, ++index, values) && ...);
    if (!ok) statement.finalize();
    return statement;
}

// Runs a statement that answers no rows. True when it ran to its end.
template <typename... Values>
bool execute(platform::Database& db, std::string_view sql, const Values&... values) {
    platform::Statement statement = bound(db, sql, values...);
    return statement.isValid() && statement.step() == platform::Statement::Step::Done;
}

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
