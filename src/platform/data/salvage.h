// What can still be read of a damaged SQLite table. A scan stops at the first page SQLite cannot
// read, and everything after it would be lost with it; so the table is read in stretches of
// rowids instead: when a stretch ends on a damaged page, the next one starts past that page, and
// the rows on the pages beyond are read too. A file cut short is read up to its cut. Rows whose
// own page is damaged, or cut off the end of the file, are gone: their bytes are not there to
// read.
// Depends on: platform data (SQLite).
#pragma once
#include <functional>
#include <string>

#include "platform/data/database.h"

namespace platform {

// Hands every row of `table` that can be read to `each`, in rowid order; the statement's
// columns are `columns` (a SELECT list) in order, then the rowid. The number of rows read.
// `table` and `columns` are the caller's own SQL text, never outside input. `db` must be opened
// read-only: it is read leniently (PRAGMA writable_schema, under which SQLite reads a file cut
// shorter than its header says instead of refusing it whole), which is safe only where nothing
// can be written.
long salvageRows(Database& db, const std::string& table, const std::string& columns,
                 const std::function<void(Statement& row)>& each);

}  // namespace platform
