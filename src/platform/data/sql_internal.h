// Internal to platform_data: the open connection shared by a Database and the Statements
// prepared on it, and a prepared statement's state. A statement keeps its connection
// alive, so statements may outlive their Database object; the connection closes when
// the last of them is gone.
#pragma once
#include <sqlite3.h>

#include <memory>
#include <string>

namespace platform::detail {

struct SqlConnection {
    sqlite3* handle = nullptr;
    int lastCode = SQLITE_OK;
    std::string lastMessage;

    explicit SqlConnection(sqlite3* db) : handle(db) {}
    ~SqlConnection() { sqlite3_close_v2(handle); }
    SqlConnection(const SqlConnection&) = delete;
    SqlConnection& operator=(const SqlConnection&) = delete;

    // Records the outcome of a call; on failure also SQLite's message for it.
    int record(int code) {
        lastCode = code;
        if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE) {
            lastMessage.clear();
        } else {
            const char* message = sqlite3_errmsg(handle);
            lastMessage = message != nullptr ? message : sqlite3_errstr(code);
        }
        return code;
    }
};

struct PreparedStatement {
    std::shared_ptr<SqlConnection> connection;
    sqlite3_stmt* handle = nullptr;
    bool onRow = false;
    int lastCode = SQLITE_OK;

    // Finalised before the connection reference is dropped.
    ~PreparedStatement() { sqlite3_finalize(handle); }
};

}  // namespace platform::detail
