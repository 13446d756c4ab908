#include "database_operation_table.h"

#include <algorithm>

#include "database_operations.h"

namespace cloud::db {

namespace {

// The tables a device may take an operation on: the game's matches, its players, or both.
constexpr std::array<std::string_view, 2> kMatches = {kMatchTable};
constexpr std::array<std::string_view, 2> kMatchesAndPlayers = {kMatchTable, kPlayerTable};

// What the game does, and no more: it writes, changes, deletes, queries and reads in batches its
// matches; it changes (the opponent set, the device tokens), queries and reads in batches its
// players. GetItem, DescribeTable and ListTables, which change nothing, are there for standard
// tools too (the grants hold in both versions). Every other table, there or not, is out of reach.
// The first eight rows are in the order the refusal of an unknown operation names them.
constexpr DatabaseOperation kDatabaseOperations[] = {
    {.name = "PutItem",
     .writes = true,
     .v2011 = {.handler = putItem, .parameters = {"TableName", "Item", "Expected", "ReturnValues"}},
     .deviceMay = kMatches},
    {.name = "GetItem",
     .v2011 = {.handler = getItem, .parameters = {"TableName", "Key", "AttributesToGet", "ConsistentRead"}},
     .v2012 = {.handler = getItemCurrent,
               .parameters = {"TableName", "Key", "AttributesToGet", "ConsistentRead", "ReturnConsumedCapacity",
                              "ProjectionExpression", "ExpressionAttributeNames"}},
     .deviceMay = kMatchesAndPlayers},
    {.name = "UpdateItem",
     .writes = true,
     .v2011 = {.handler = updateItem,
               .parameters = {"TableName", "Key", "AttributeUpdates", "Expected", "ReturnValues"}},
     .deviceMay = kMatchesAndPlayers},
    {.name = "DeleteItem",
     .writes = true,
     .v2011 = {.handler = deleteItem, .parameters = {"TableName", "Key", "Expected", "ReturnValues"}},
     .deviceMay = kMatches},
    {.name = "Query",
     .v2011 = {.handler = query,
               .parameters = {"TableName", "HashKeyValue", "RangeKeyCondition", "AttributesToGet", "Limit",
                              "ConsistentRead", "Count", "ScanIndexForward", "ExclusiveStartKey"}},
     .deviceMay = kMatchesAndPlayers},
    {.name = "BatchGetItem",
     .v2011 = {.handler = batchGetItem, .parameters = {"RequestItems"}},
     .deviceMay = kMatchesAndPlayers},
    {.name = "DescribeTable",
     .v2011 = {.handler = describeTable, .parameters = {"TableName"}},
     .v2012 = {.handler = describeTableCurrent, .parameters = {"TableName"}},
     .deviceMay = kMatchesAndPlayers},
    {.name = "ListTables",  // lists only the tables a device may use
     .v2011 = {.handler = listTables, .parameters = {"ExclusiveStartTableName", "Limit"}},
     .v2012 = {.handler = listTables, .parameters = {"ExclusiveStartTableName", "Limit"}},
     .deviceMay = {kNoTable}},
    // The API's other operations of version 2011-12-05, which version 2012-08-10 has too: no
    // device may make, change or scan a table, nor write in batches.
    {.name = "BatchWriteItem"},
    {.name = "CreateTable"},
    {.name = "DeleteTable"},
    {.name = "Scan"},
    {.name = "UpdateTable"},
};

constexpr ApiVersionName kVersionNames[] = {{"2011-12-05", "DynamoDB_20111205."}, {"2012-08-10", "DynamoDB_20120810."}};

// The operations `version` answers, in the rows' order.
std::vector<std::string_view> answeredIn(ApiVersion version) {
    std::vector<std::string_view> names;
    for (const DatabaseOperation& operation : kDatabaseOperations)
        if (operation.in(version).handler) names.push_back(operation.name);
    return names;
}

}  // namespace

ApiVersionName nameOf(ApiVersion version) { return kVersionNames[version == ApiVersion::v2011 ? 0 : 1]; }

bool DatabaseOperation::deviceMayOn(std::string_view table) const {
    return !table.empty() && std::find(deviceMay.begin(), deviceMay.end(), table) != deviceMay.end();
}

std::string DatabaseOperation::parametersOwner(ApiVersion version) const {
    if (v2011.handler && v2012.handler && v2011.parameters == v2012.parameters) return std::string(name);
    return std::string(name) + " of version " + std::string(nameOf(version).date);
}

std::vector<const DatabaseOperation*> operations() {
    std::vector<const DatabaseOperation*> rows;
    for (const DatabaseOperation& operation : kDatabaseOperations) rows.push_back(&operation);
    return rows;
}

const DatabaseOperation* operationNamed(std::string_view name) { return rowNamed(kDatabaseOperations, name); }

std::vector<std::string_view> deviceTables() {
    std::vector<std::string_view> tables;
    for (const DatabaseOperation& operation : kDatabaseOperations)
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
