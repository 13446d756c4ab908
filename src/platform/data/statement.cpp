// Statement: sqlite3_stmt with the connection it belongs to, finalised on destruction.
#include "platform/data/statement.h"

#include <sqlite3.h>

#include "platform/core/log.h"
#include "platform/data/sql_codes.h"
#include "platform/data/sql_internal.h"

namespace platform {

// The special members are defaulted here because destroying the unique_ptr needs the full
// PreparedStatement, which the header only forward-declares.
Statement::Statement() = default;
Statement::~Statement() = default;
Statement::Statement(Statement&& other) noexcept = default;
Statement& Statement::operator=(Statement&& other) noexcept = default;

Statement::Statement(std::unique_ptr<detail::PreparedStatement> prepared) : prepared_(std::move(prepared)) {}

bool Statement::isValid() const { return prepared_ != nullptr; }

// Without prepared state (default-constructed, moved from or finalised) the answer is
// SQLITE_MISUSE. Column reads do not change the code.
int Statement::lastResultCode() const { return prepared_ ? prepared_->lastCode : SQLITE_MISUSE; }

// Needs prepared_ to be set, so callers test it first. The connection goes first because it
// fetches SQLite's message, which a later call on the handle may replace. ROW and DONE count as
// success, like OK.
bool Statement::record(int code) {
    prepared_->lastCode = prepared_->connection->record(code);
    return code == SQLITE_OK || code == SQLITE_DONE || code == SQLITE_ROW;
}

// Like the other binds, this fails without touching SQLite when nothing is prepared. Once stepped,
// a statement must be reset() before it is bound again, or SQLite refuses with SQLITE_MISUSE.
bool Statement::bindInt(int index, int value) {
    return prepared_ && record(sqlite3_bind_int(prepared_->handle, index, value));
}

bool Statement::bindInt64(int index, std::int64_t value) {
    return prepared_ && record(sqlite3_bind_int64(prepared_->handle, index, value));
}

bool Statement::bindDouble(int index, double value) {
    return prepared_ && record(sqlite3_bind_double(prepared_->handle, index, value));
}

bool Statement::bindText(int index, std::string_view utf8) {
    if (!prepared_) return false;
    // A null data pointer would bind NULL; an empty text must stay text.
    const char* data = utf8.data() != nullptr ? utf8.data() : "";
    // The length is passed along, so the view needs no terminating zero. SQLITE_TRANSIENT makes
    // SQLite take its own copy before returning, so the caller's buffer may go afterwards.
    return record(sqlite3_bind_text64(prepared_->handle, index, data, utf8.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

bool Statement::bindBlob(int index, std::string_view bytes) {
    if (!prepared_) return false;
    // An empty view may hold a null pointer, which sqlite3_bind_blob64 would bind as NULL; a
    // zeroblob of length 0 needs no pointer.
    if (bytes.empty()) return record(sqlite3_bind_zeroblob(prepared_->handle, index, 0));
    return record(sqlite3_bind_blob64(prepared_->handle, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
}

bool Statement::bindNull(int index) { return prepared_ && record(sqlite3_bind_null(prepared_->handle, index)); }

Statement::Step Statement::step() {
    if (!prepared_) return Step::Error;
    const int code = sqlite3_step(prepared_->handle);
    record(code);
    // This flag opens the columns to readable(). After Done or Error it is false, so reads give
    // their defaults.
    prepared_->onRow = code == SQLITE_ROW;
    if (code == SQLITE_ROW) return Step::Row;
    if (code == SQLITE_DONE) return Step::Done;
    return Step::Error;
}

bool Statement::reset() {
    if (!prepared_) return false;
    prepared_->onRow = false;
    // sqlite3_reset repeats the error of a failed last step, yet the statement is rewound
    // all the same; that error was reported by step() already.
    sqlite3_reset(prepared_->handle);
    // Recording OK clears the failed step's code and message on both the statement and its
    // connection.
    return record(SQLITE_OK);
}

// Destroying the state finalises the handle, then lets go of the shared connection. Afterwards
// isValid() is false and binds and steps fail; a second call does nothing.
void Statement::finalize() { prepared_.reset(); }

int Statement::columnCount() const { return prepared_ ? sqlite3_column_count(prepared_->handle) : 0; }

std::string Statement::columnName(int column) const {
    if (!prepared_ || column < 0 || column >= columnCount()) return {};
    const char* name = sqlite3_column_name(prepared_->handle, column);
    return name != nullptr ? name : "";
}

// The match is exact, including case, and the leftmost of equal names wins: "SELECT 1 AS n, 2 AS
// n" gives 0 for "n". No row is needed.
int Statement::columnIndex(std::string_view name) const {
    const int count = columnCount();
    for (int i = 0; i < count; ++i) {
        const char* columnName = sqlite3_column_name(prepared_->handle, i);
        if (columnName != nullptr && name == columnName) return i;
    }
    return -1;
}

// The -1 for an unknown name goes on to the by-index readers, where readable() turns it into the
// default value.
int Statement::columnByName(std::string_view name) const {
    const int index = columnIndex(name);
    if (index < 0 && prepared_) logf("sqlite: the result has no column named '%.*s'", int(name.size()), name.data());
    return index;
}

bool Statement::readable(int column) const {
    return prepared_ && prepared_->onRow && column >= 0 && column < columnCount();
}

bool Statement::isNull(int column) const {
    // An unreadable column also counts as null. Ask this before reading the value in another type,
    // since SQLite leaves the column type undefined after a conversion.
    return !readable(column) || sqlite3_column_type(prepared_->handle, column) == SQLITE_NULL;
}

int Statement::columnInt(int column) const {
    // SQLite converts other types, so the text '12' reads as 12. A larger integer keeps its low 32
    // bits: 4294967301 reads as 5. Use columnInt64 for such values.
    return readable(column) ? sqlite3_column_int(prepared_->handle, column) : 0;
}

std::int64_t Statement::columnInt64(int column) const {
    return readable(column) ? sqlite3_column_int64(prepared_->handle, column) : 0;
}

double Statement::columnDouble(int column) const {
    return readable(column) ? sqlite3_column_double(prepared_->handle, column) : 0.0;
}

std::string Statement::columnText(int column) const { return std::string(columnTextView(column)); }

std::string_view Statement::columnTextView(int column) const {
    if (!readable(column)) return {};
    // Ask for the text first, then its length in that form.
    const auto* text = sqlite3_column_text(prepared_->handle, column);
    const int length = sqlite3_column_bytes(prepared_->handle, column);
    // SQL NULL gives a null pointer and so an empty view. The explicit length keeps text with zero
    // bytes inside whole.
    return text != nullptr ? std::string_view(reinterpret_cast<const char*>(text), std::size_t(length))
                           : std::string_view();
}

Bytes Statement::columnBlob(int column) const {
    if (!readable(column)) return {};
    const void* blob = sqlite3_column_blob(prepared_->handle, column);
    const int length = sqlite3_column_bytes(prepared_->handle, column);
    // SQLite gives a null pointer for a zero-length blob as well as for NULL, so both come back
    // empty; isNull() tells them apart.
    return blob != nullptr ? Bytes(static_cast<const char*>(blob), std::size_t(length)) : Bytes();
}

// Each by-name read searches the column names again, so a long loop does better to take
// columnIndex() once and read by index.
bool Statement::isNull(std::string_view name) const { return isNull(columnByName(name)); }
int Statement::columnInt(std::string_view name) const { return columnInt(columnByName(name)); }
std::int64_t Statement::columnInt64(std::string_view name) const { return columnInt64(columnByName(name)); }
double Statement::columnDouble(std::string_view name) const { return columnDouble(columnByName(name)); }
std::string Statement::columnText(std::string_view name) const { return columnText(columnByName(name)); }
Bytes Statement::columnBlob(std::string_view name) const { return columnBlob(columnByName(name)); }

}  // namespace platform
