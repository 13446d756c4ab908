// Inside the cloud database: its operations on a checked request's JSON, each answering the
// operation's JSON or throwing a db::Refusal. The 2011-12-05 operations are here; the
// 2012-08-10 ones that standard tools use to look at a database translate to them in
// database_current_api.cpp. Which operation each version answers is its row's
// (database_operation_table.h).
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

#include "store/cloud_store.h"
#include "database_bounds.h"
#include "database_items.h"
#include "database_tables.h"

namespace cloud::db {

// Told of every write of an item of the tables it watches, under the store's lock, once the row
// is written or deleted: the table, the writing device, the item's hash key, the item before and
// after (null when it was or is no more; `before` of a PutItem is null too unless the watch needs
// it, for loading it costs a read), and the attribute updates of an UpdateItem (null for PutItem
// and DeleteItem, whose `after` is all they wrote).
class ItemWatch {
public:
    virtual ~ItemWatch() = default;
    virtual bool watches(const std::string& table) const = 0;
    virtual bool needsBefore(const std::string& table) const = 0;
    virtual void written(platform::Database& db, const std::string& table, const std::string& device,
                         const std::string& hash, const Json* before, const Json* after, const Json* updates) = 0;
};

struct Store {
    // Runs `read` on a read-only connection of its own: reads never wait for the writer.
    template <typename Read>
    auto reading(Read&& read) {
        CloudStore::Reader reader = readers.reader();
        return read(*reader);
    }
    // Tells the watch of a write of `table`'s item `hash` (see ItemWatch), when it watches that table.
    void written(const std::string& table, const std::string& hash, const Json* before, const Json* after,
                 const Json* updates) const {
        if (watch && watch->watches(table)) watch->written(db, table, device, hash, before, after, updates);
    }
    bool needsBefore(const std::string& table) const {
        return watch && watch->watches(table) && watch->needsBefore(table);
    }

    platform::Database& db;
    std::mutex& lock;  // held around every use of the rows
    DatabaseTables& tables;
    ItemWatch* watch;
    std::string device;    // who writes: the device whose credentials signed the request
    CloudStore& readers;  // read-only connections for the reads
    WriteRoom room{};     // what a write may take of the database, and who writes from where (database_bounds.h)
    KeptBytes* kept = nullptr;  // what the items keep, told of each write (none: nothing is written)
};

TableSchema tableNamed(DatabaseTables& tables, const Json& name);

// The operations' handlers, named by the rows of database_operation_table.cpp, which check the
// request's grants and parameters before they run.
Json putItem(Store& store, Json& request);
Json getItem(Store& store, Json& request);
Json updateItem(Store& store, Json& request);
Json deleteItem(Store& store, Json& request);
Json query(Store& store, Json& request);
Json batchGetItem(Store& store, Json& request);
Json describeTable(Store& store, Json& request);
Json listTables(Store& store, Json& request);  // the same shape in both versions
// GetItem and DescribeTable of version 2012-08-10, in that version's shapes
// (database_current_api.cpp).
Json getItemCurrent(Store& store, Json& request);
Json describeTableCurrent(Store& store, Json& request);

}  // namespace cloud::db
