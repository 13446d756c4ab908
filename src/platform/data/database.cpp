// Database: opening, fixed SQL, transactions and statement preparation over sqlite3.
#include "platform/data/database.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>

#include "platform/core/log.h"
#include "platform/data/sql_internal.h"

namespace platform {

Database::~Database() = default;

// Keeps an outcome for the time when there is no connection to hold it; lastResultCode() and
// lastErrorMessage() read it only then. The constant false lets callers return the call itself.
bool Database::fail(int code, std::string message) {
    closedCode_ = code;
    closedMessage_ = std::move(message);
    return false;
}

bool Database::open(const std::filesystem::path& path, OpenMode mode) {
    // The earlier connection is given up even if this open then fails.
    close();
    int flags = SQLITE_OPEN_FULLMUTEX;
    switch (mode) {
        case OpenMode::ReadWriteCreate: flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE; break;
        case OpenMode::ReadWrite: flags |= SQLITE_OPEN_READWRITE; break;
        case OpenMode::ReadOnly: flags |= SQLITE_OPEN_READONLY; break;
    }
    sqlite3* handle = nullptr;
    const int code = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
    if (code != SQLITE_OK) {
        // The text from sqlite3_errmsg belongs to the handle, so it is copied before the handle is
        // closed. A null handle leaves only the code to describe.
        std::string message = handle != nullptr ? sqlite3_errmsg(handle) : sqlite3_errstr(code);
        sqlite3_close_v2(handle);  // SQLite hands out a handle even when opening fails
        logf("sqlite: cannot open %s: %s", path.c_str(), message.c_str());
        return fail(code, std::move(message));
    }
    connection_ = std::make_shared<detail::SqlConnection>(handle);
    return true;
}

void Database::close() {
    connection_.reset();
    // Until the next open, calls report misuse, and the empty message reads as "database is not
    // open".
    closedCode_ = kSqlMisuse;
    closedMessage_.clear();
}

bool Database::exec(std::string_view sql) {
    // This overwrites the reason of a failed open, so read that reason before making another call.
    if (!connection_) return fail(kSqlMisuse, {});
    // sqlite3_exec wants a terminated string.
    const std::string text(sql);
    const int code = connection_->record(sqlite3_exec(connection_->handle, text.c_str(), nullptr, nullptr, nullptr));
    if (code != SQLITE_OK) {
        logf("sqlite: exec failed (%d): %s", code, connection_->lastMessage.c_str());
        return false;
    }
    return true;
}

Statement Database::prepare(std::string_view sql) {
    if (!connection_) {
        fail(kSqlMisuse, {});
        return Statement();
    }
    // sqlite3_prepare_v2 takes the length as an int. The check also keeps the casts below, for the
    // call and for the log line, from changing the value.
    if (sql.size() > static_cast<std::size_t>(INT_MAX)) {
        connection_->record(SQLITE_TOOBIG);
        return Statement();
    }
    sqlite3_stmt* handle = nullptr;
    // With its length given, the text needs no terminator, unlike in exec(). Only the first
    // statement is compiled: "BEGIN; COMMIT" would prepare just BEGIN.
    const int code = connection_->record(
        sqlite3_prepare_v2(connection_->handle, sql.data(), static_cast<int>(sql.size()), &handle, nullptr));
    if (code != SQLITE_OK || handle == nullptr) {
        // A text with no statement in it prepares to nothing: that is an error here too.
        if (code == SQLITE_OK) connection_->record(SQLITE_MISUSE);
        logf("sqlite: cannot prepare \"%.*s\" (%d): %s", int(sql.size()), sql.data(), connection_->lastCode,
             connection_->lastMessage.c_str());
        sqlite3_finalize(handle);
        return Statement();
    }
    auto prepared = std::make_unique<detail::PreparedStatement>();
    prepared->connection = connection_;
    prepared->handle = handle;
    return Statement(std::move(prepared));
}

bool Database::setBusyTimeout(std::chrono::milliseconds timeout) {
    if (!connection_) return fail(kSqlMisuse, {});
    // The limit is applied in the wide type, before narrowing: 30 days are 2592000000 ms, more
    // than an int holds, and become INT_MAX. Zero or less makes SQLite answer busy at once.
    const auto ms = static_cast<int>(std::min<std::chrono::milliseconds::rep>(timeout.count(), INT_MAX));
    return connection_->record(sqlite3_busy_timeout(connection_->handle, ms)) == SQLITE_OK;
}

// SQLite transactions opened with BEGIN do not nest: a second begin() before commit() or
// rollback() fails.
bool Database::begin() { return exec("BEGIN"); }
bool Database::commit() { return exec("COMMIT"); }
bool Database::rollback() { return exec("ROLLBACK"); }

bool Database::inTransaction() const {
    // Asks SQLite rather than keeping a flag, since some errors make SQLite roll back by itself.
    // Autocommit is off exactly while a transaction is open.
    return connection_ && sqlite3_get_autocommit(connection_->handle) == 0;
}

std::int64_t Database::lastInsertRowId() const {
    // Also 0 when this connection has not inserted a row yet.
    return connection_ ? sqlite3_last_insert_rowid(connection_->handle) : 0;
}

int Database::changes() const { return connection_ ? sqlite3_changes(connection_->handle) : 0; }

int Database::lastResultCode() const { return connection_ ? connection_->lastCode : closedCode_; }

std::string Database::lastErrorMessage() const {
    if (connection_) return connection_->lastMessage;
    return closedMessage_.empty() ? std::string("database is not open") : closedMessage_;
}

}  // namespace platform
