// The database's operations in the shapes of API version 2012-08-10, for the standard tools
// that look at a database (botocore and the programs on it speak no other version): GetItem,
// DescribeTable and ListTables, answered from the same tables and items as the game's version.
#include "database_operations.h"

namespace cloud::db {

namespace {

// A key of the 2012 form, {"<name>": value, ...}, in the 2011 form.
Json olderKeyObject(const TableSchema& t, const Json& key) {
    // The size test turns away extra attributes and the name tests missing or misnamed ones, so a
    // key passes only with exactly the schema's parts. The values are carried over as they came.
    // For a table keyed by id and md5, the value under id becomes HashKeyElement and the one under
    // md5 RangeKeyElement.
    const std::size_t parts = t.rangeKey ? 2 : 1;
    if (!key.is_object() || key.size() != parts || !key.contains(t.hashKey.name) ||
        (t.rangeKey && !key.contains(t.rangeKey->name)))
        throw validation("The provided key element does not match the schema");
    Json older{{"HashKeyElement", key[t.hashKey.name]}};
    if (t.rangeKey) older["RangeKeyElement"] = key[t.rangeKey->name];
    return older;
}

Json getItemCurrent(Store& store, const Json& request) {
    const TableSchema t = tableNamed(store.tables, request.value("TableName", Json()));
    Json older = request;
    // Only the key is rewritten; the rest of the request goes to getItem unchanged. A request
    // without a Key gives null here, which olderKeyObject refuses as a key that does not match.
    older["Key"] = olderKeyObject(t, request.value("Key", Json()));
    Json answer = getItem(store, older);
    Json current = Json::object();
    // When getItem answers without an Item, the member is left out rather than sent as null.
    if (answer.contains("Item")) current["Item"] = std::move(answer["Item"]);
    const std::string wanted = request.value("ReturnConsumedCapacity", "NONE");
    // INDEXES gets the same total as TOTAL, with no figures by index. Any other value, or none,
    // leaves the capacity out.
    if (wanted == "TOTAL" || wanted == "INDEXES")
        current["ConsumedCapacity"] = {{"TableName", t.name}, {"CapacityUnits", answer["ConsumedCapacityUnits"]}};
    return current;
}

Json describeTableCurrent(Store& store, const Json& request) {
    const TableSchema t = tableNamed(store.tables, request.value("TableName", Json()));
    // Asked for the item count and the size alone; the rest of the answer is built from the
    // schema.
    const Json older = describeTable(store, request)["Table"];
    // This version splits a key in two lists joined by the attribute's name: one gives its type,
    // the other its part in the key. The hash key goes first in both.
    Json definitions = Json::array({{{"AttributeName", t.hashKey.name}, {"AttributeType", t.hashKey.type}}});
    Json schema = Json::array({{{"AttributeName", t.hashKey.name}, {"KeyType", "HASH"}}});
    if (t.rangeKey) {
        definitions.push_back({{"AttributeName", t.rangeKey->name}, {"AttributeType", t.rangeKey->type}});
        schema.push_back({{"AttributeName", t.rangeKey->name}, {"KeyType", "RANGE"}});
    }
    return Json{{"Table",
                 {{"TableName", t.name},
                  {"TableArn", "arn:aws:dynamodb:us-east-1:000000000000:table/" + t.name},
                  {"AttributeDefinitions", std::move(definitions)},
                  {"KeySchema", std::move(schema)},
                  {"TableStatus", "ACTIVE"},
                  {"CreationDateTime", t.created},
                  {"ProvisionedThroughput",
                   {{"NumberOfDecreasesToday", 0},
                    {"ReadCapacityUnits", t.readUnits},
                    {"WriteCapacityUnits", t.writeUnits}}},
                  {"ItemCount", older["ItemCount"]},
                  {"TableSizeBytes", older["TableSizeBytes"]}}}};
}

}  // namespace

// An operation not named here runs past the try block to the last throw, so that refusal keeps the
// type it was made with.
Json performCurrent(Store& store, const std::string& operation, const Json& request) {
    try {
        if (operation == "GetItem") return getItemCurrent(store, request);
        if (operation == "DescribeTable") return describeTableCurrent(store, request);
        if (operation == "ListTables") return listTables(store, request);  // the same shape in both versions
    } catch (Refusal& refusal) {
        // The service's own refusals carry the version they were asked in.
        const std::string older = "com.amazonaws.dynamodb.v20111205#";
        // Only the prefix is exchanged and the error's name after it is kept; a type with another
        // prefix passes as it is.
        if (refusal.type.starts_with(older))
            refusal.type = "com.amazonaws.dynamodb.v20120810#" + refusal.type.substr(older.size());
        // The refusal was caught by reference, so this throws on the same object with its changed
        // type.
        throw;
    }
    throw unknownOperation();
}

// Gives the refusal back without throwing it; the caller does that.
Refusal unknownOperation() {
    return coralRefusal("UnknownOperationException",
                        "This database does not answer that operation. It answers the game's API of version 2011-12-05 "
                        "(X-Amz-Target DynamoDB_20111205.PutItem, GetItem, UpdateItem, DeleteItem, Query, BatchGetItem, "
                        "CreateTable, DescribeTable and ListTables) and, of version 2012-08-10, which standard tools "
                        "speak, only DynamoDB_20120810.GetItem, DescribeTable and ListTables.");
}

}  // namespace cloud::db
