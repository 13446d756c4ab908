// Inside the cloud database: its operations on a checked request's JSON, each answering the
// operation's JSON or throwing a db::Refusal. The 2011-12-05 operations are here; the
// 2012-08-10 ones that standard tools use to look at a database (GetItem, DescribeTable,
// ListTables) translate to them in database_current_api.cpp.
#pragma once
#include <mutex>
#include <string>

#include "database_items.h"
#include "database_tables.h"

namespace cloud::db {

struct Store {
    platform::Database& db;
    std::mutex& lock;  // held around every use of the rows
    DatabaseTables& tables;
};

TableSchema tableNamed(DatabaseTables& tables, const Json& name);

Json putItem(Store& store, Json& request);
Json getItem(Store& store, const Json& request);
Json updateItem(Store& store, const Json& request);
Json deleteItem(Store& store, const Json& request);
Json query(Store& store, const Json& request);
Json batchGetItem(Store& store, const Json& request);
Json createTable(Store& store, const Json& request);
Json describeTable(Store& store, const Json& request);
Json listTables(Store& store, const Json& request);

// The 2012-08-10 operations (GetItem, DescribeTable, ListTables) in that version's shapes.
Json performCurrent(Store& store, const std::string& operation, const Json& request);

}  // namespace cloud::db
