// The cloud database's tables: each one's name, key schema (a hash key and an optional range
// key, of type S or N) and provisioned throughput, kept in the store's "database_tables" and
// all read at start (only this process makes tables). The game's two tables are always there;
// CreateTable adds others.
#pragma once
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cloud_store.h"

namespace cloud {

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
    enum class Created { made, exists, failed };
    // Adds a table; the caller holds the store's lock.
    Created create(const TableSchema& table);
    // Names in order, those after `after` (all when empty), at most `most`.
    std::vector<std::string> names(const std::string& after, std::size_t most);
    std::size_t count();

private:
    CloudStore& store_;
    std::mutex lock_;
    std::map<std::string, TableSchema> tables_;  // tables are never changed once made
};

}  // namespace cloud
