// The SQLite result codes callers look at, so they need not include sqlite3.h.
// Values are SQLite's primary result codes.
#pragma once

namespace platform {

enum SqlCode : int {
    kSqlOk = 0,
    kSqlError = 1,
    kSqlBusy = 5,
    kSqlCorrupt = 11,   // the file is damaged
    kSqlConstraint = 19,
    kSqlMisuse = 21,
    kSqlRange = 25,
    kSqlNotADatabase = 26,  // the file is not a SQLite database
    kSqlRow = 100,
    kSqlDone = 101,
};

}  // namespace platform
