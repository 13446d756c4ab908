#include "database_operation_table.h"

#include <algorithm>

#include "database_operations.h"

namespace cloud::db {

namespace {

// The tables a device may take an operation on: the game's matches, its players, or both.
constexpr std::array<std::string_view, 2> kMatches = {kMatchTable};
constexpr std::array<std::string_view, 2> kMatchesAndPlayers = {kMatchTable, kPlayerTable};

constexpr std::string_view k2011 = "2011-12-05", k2012 = "2012-08-10";

// An operation asked through the database's address: its parameters are its JSON body's members.
constexpr Operation<DatabaseHandler> atAddress(Operation<DatabaseHandler> row) {
    row.method = kAddress.method;
    row.path = kAddress.path;
    row.body = kAddress.body;
    row.headers = kAddress.headers;
    return row;
}

// What the game does, and no more: it writes, changes, deletes, queries and reads in batches its
// matches; it changes (the opponent set, the device tokens), queries and reads in batches its
// players. GetItem, DescribeTable and ListTables, which change nothing, are there for standard
// tools too (the grants hold in both versions). Every other table, there or not, is out of reach.
// The rows of each version are in the order the refusal of an unknown operation names them.
constexpr Operation<DatabaseHandler> kDatabaseOperations[] = {
    atAddress({.name = "PutItem",
               .version = k2011,
               .parameters = {"TableName", "Item", "Expected", "ReturnValues"},
               .handler = putItem,
               .writes = true,
               .deviceMay = kMatches}),
    atAddress({.name = "GetItem",
               .version = k2011,
               .parameters = {"TableName", "Key", "AttributesToGet", "ConsistentRead"},
               .handler = getItem,
               .deviceMay = kMatchesAndPlayers}),
    atAddress({.name = "GetItem",
               .version = k2012,
               .parameters = {"TableName", "Key", "AttributesToGet", "ConsistentRead", "ReturnConsumedCapacity",
                              "ProjectionExpression", "ExpressionAttributeNames"},
               .handler = getItemCurrent,
               .deviceMay = kMatchesAndPlayers}),
    atAddress({.name = "UpdateItem",
               .version = k2011,
               .parameters = {"TableName", "Key", "AttributeUpdates", "Expected", "ReturnValues"},
               .handler = updateItem,
               .writes = true,
               .deviceMay = kMatchesAndPlayers}),
    atAddress({.name = "DeleteItem",
               .version = k2011,
               .parameters = {"TableName", "Key", "Expected", "ReturnValues"},
               .handler = deleteItem,
               .writes = true,
               .deviceMay = kMatches}),
    atAddress({.name = "Query",
               .version = k2011,
               .parameters = {"TableName", "HashKeyValue", "RangeKeyCondition", "AttributesToGet", "Limit",
                              "ConsistentRead", "Count", "ScanIndexForward", "ExclusiveStartKey"},
               .handler = query,
               .deviceMay = kMatchesAndPlayers}),
    atAddress({.name = "BatchGetItem",
               .version = k2011,
               .parameters = {"RequestItems"},
               .handler = batchGetItem,
               .deviceMay = kMatchesAndPlayers}),
    atAddress({.name = "DescribeTable",
               .version = k2011,
               .parameters = {"TableName"},
               .handler = describeTable,
               .deviceMay = kMatchesAndPlayers}),
    atAddress({.name = "DescribeTable",
               .version = k2012,
               .parameters = {"TableName"},
               .handler = describeTableCurrent,
               .deviceMay = kMatchesAndPlayers}),
    // Lists only the tables a device may use.
    atAddress({.name = "ListTables",
               .version = k2011,
               .parameters = {"ExclusiveStartTableName", "Limit"},
               .handler = listTables,
               .deviceMay = {kNoTable}}),
    atAddress({.name = "ListTables",
               .version = k2012,
               .parameters = {"ExclusiveStartTableName", "Limit"},
               .handler = listTables,
               .deviceMay = {kNoTable}}),
    // The API's other operations of version 2011-12-05, which version 2012-08-10 has too: no
    // device may make, change or scan a table, nor write in batches.
    atAddress({.name = "BatchWriteItem"}),
    atAddress({.name = "CreateTable"}),
    atAddress({.name = "DeleteTable"}),
    atAddress({.name = "Scan"}),
    atAddress({.name = "UpdateTable"}),
};

constexpr ApiVersionName kVersionNames[] = {{k2011, "DynamoDB_20111205."}, {k2012, "DynamoDB_20120810."}};

// The operations `version` answers, in the rows' order.
std::vector<std::string_view> answeredIn(ApiVersion version) {
    std::vector<std::string_view> names;
    for (const auto& operation : kDatabaseOperations)
        if (operation.handler && operation.version == nameOf(version).date) names.push_back(operation.name);
    return names;
}

}  // namespace

ApiVersionName nameOf(ApiVersion version) { return kVersionNames[version == ApiVersion::v2011 ? 0 : 1]; }

std::string parametersOwner(std::string_view name, ApiVersion version) {
    const auto* older = operationIn(name, ApiVersion::v2011);
    const auto* current = operationIn(name, ApiVersion::v2012);
    if (older && current && older->parameters == current->parameters) return std::string(name);
    return std::string(name) + " of version " + std::string(nameOf(version).date);
}

std::vector<const Operation<DatabaseHandler>*> operations() {
    std::vector<const Operation<DatabaseHandler>*> rows;
    for (const auto& operation : kDatabaseOperations) rows.push_back(&operation);
    return rows;
}

const Operation<DatabaseHandler>* operationNamed(std::string_view name) { return rowNamed(kDatabaseOperations, name); }

const Operation<DatabaseHandler>* operationIn(std::string_view name, ApiVersion version) {
    for (const auto& operation : kDatabaseOperations)
        if (operation.name == name && operation.handler && operation.version == nameOf(version).date) return &operation;
    return nullptr;
}

std::vector<std::string_view> deviceTables() {
    std::vector<std::string_view> tables;
    for (const auto& operation : kDatabaseOperations)
        for (std::string_view table : operation.deviceMay)
            if (!table.empty() && table != kNoTable && std::find(tables.begin(), tables.end(), table) == tables.end())
                tables.push_back(table);
    return tables;
}

Refusal unknownOperation() {
    const ApiVersionName older = nameOf(ApiVersion::v2011), current = nameOf(ApiVersion::v2012);
    return coralRefusal("UnknownOperationException",
                        "This database does not answer that operation. It answers the game's API of version " +
                            std::string(older.date) + " (X-Amz-Target " + std::string(older.targetPrefix) +
                            joined(answeredIn(ApiVersion::v2011)) + ") and, of version " + std::string(current.date) +
                            ", which standard tools speak, only " + std::string(current.targetPrefix) +
                            joined(answeredIn(ApiVersion::v2012)) + ".");
}

}  // namespace cloud::db
