// The SQLite result codes callers look at, so they need not include sqlite3.h.
// Values are SQLite's primary result codes.
#pragma once

namespace platform {

enum SqlCode : int {
    kSqlOk = 0,
    kSqlError = 1,
    kSqlBusy = 5,
    kSqlConstraint = 19,
    kSqlMisuse = 21,
    kSqlRange = 25,
    kSqlRow = 100,
    kSqlDone = 101,
};

}  // namespace platform
