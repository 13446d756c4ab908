// The cloud database's tables: each one's name, key schema (a hash key and an optional range
// key, of type S or N) and provisioned throughput, kept in the store's "database_tables" and
// all read at start. The game's two tables are always there, and are the only ones a device may
// use (the grants of the operations' rows, database_operation_table.cpp): no one makes others,
// and a table an older cloud made by CreateTable stays in the store, out of every device's reach.
#pragma once
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "store/cloud_store.h"

namespace cloud {

// The game's tables: one item per match, one per player.
inline constexpr const char* kMatchTable = "revarid_uvar_ivazovod_arod";
inline constexpr const char* kPlayerTable = "ravivev_uzuru_zuri";

struct KeyAttribute {
    std::string name;
    std::string type;  // "S" or "N"
};

struct TableSchema {
    std::string name;
    KeyAttribute hashKey;
    std::optional<KeyAttribute> rangeKey;
    double created = 0;  // seconds since 1970
    long long readUnits = 10, writeUnits = 10;
};

class DatabaseTables {
public:
    explicit DatabaseTables(CloudStore& store) : store_(store) {}

    // Creates the store's table, adds the game's tables when they are missing and reads them all.
    bool prepare(std::string* error);
    std::optional<TableSchema> find(const std::string& name);
    // Names in order, those after `after` (all when empty), at most `most`.
    std::vector<std::string> names(const std::string& after, std::size_t most);

private:
    CloudStore& store_;
    std::mutex lock_;
    std::map<std::string, TableSchema> tables_;  // tables are never changed once made
};

}  // namespace cloud
