// A statement prepared and bound in one call: `bound(db, "... ?1 ... ?2", a, b)`. Integers bind
// as 64-bit integers, doubles as reals, texts as text, `Blob{bytes}` as a blob (an empty one
// stays an empty blob), an empty optional as NULL. The statement is invalid when preparing or
// any binding failed; the database's lastResultCode() and lastErrorMessage() say why.
#pragma once
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/data/database.h"
#include "platform/data/statement.h"

namespace platform {

// Bytes to bind as a blob rather than as text.
struct Blob {
    std::string_view bytes;
};

namespace detail {

inline bool bindOne(Statement& s, int index, std::integral auto value) {
    return s.bindInt64(index, static_cast<std::int64_t>(value));
}
inline bool bindOne(Statement& s, int index, double value) { return s.bindDouble(index, value); }
inline bool bindOne(Statement& s, int index, std::string_view value) { return s.bindText(index, value); }
inline bool bindOne(Statement& s, int index, const std::string& value) { return s.bindText(index, value); }
inline bool bindOne(Statement& s, int index, const char* value) { return s.bindText(index, value); }
inline bool bindOne(Statement& s, int index, Blob value) { return s.bindBlob(index, value.bytes); }
template <typename T>
bool bindOne(Statement& s, int index, const std::optional<T>& value) {
    return value ? bindOne(s, index, *value) : s.bindNull(index);
}

}  // namespace detail

template <typename... Values>
Statement bound(Database& db, std::string_view sql, const Values&... values) {
    Statement statement = db.prepare(sql);
    int index = 0;
    const bool ok = statement.isValid() && (detail::bindOne(statement, ++index, values) && ...);
    if (!ok) statement.finalize();
    return statement;
}

// Runs a statement that answers no rows. True when it ran to its end.
template <typename... Values>
bool execute(Database& db, std::string_view sql, const Values&... values) {
    Statement statement = bound(db, sql, values...);
    return statement.isValid() && statement.step() == Statement::Step::Done;
}

}  // namespace platform
