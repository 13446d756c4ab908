// The database's operations in the shapes of API version 2012-08-10, for the standard tools
// that look at a database (botocore and the programs on it speak no other version): GetItem
// (with every parameter of that version: AttributesToGet or a ProjectionExpression of names) and
// DescribeTable, answered from the same tables and items as the game's version. Which operations
// that version answers (ListTables too, in the same shape as the game's) is their rows'
// (database_operation_table.cpp).
#include "database_operations.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace cloud::db {

namespace {

// A key of the 2012 form, {"<name>": value, ...}, in the 2011 form.
Json olderKeyObject(const TableSchema& t, const Json& key) {
    const std::size_t parts = t.rangeKey ? 2 : 1;
    if (!key.is_object() || key.size() != parts || !key.contains(t.hashKey.name) ||
        (t.rangeKey && !key.contains(t.rangeKey->name)))
        throw validation("The provided key element does not match the schema");
    Json older{{"HashKeyElement", key[t.hashKey.name]}};
    if (t.rangeKey) older["RangeKeyElement"] = key[t.rangeKey->name];
    return older;
}

// The attribute names a ProjectionExpression names, each a name or a "#placeholder" of
// ExpressionAttributeNames (null when the request has none). The items here hold no maps or
// lists, so a document path into one ("a.b", "a[0]") is refused; names that are reserved words
// elsewhere are taken as they are.
Json projectedNames(const Json& request) {
    if (const Json names = request.value("ExpressionAttributeNames", Json()); names.is_object() && names.empty())
        throw validation("ExpressionAttributeNames must not be empty");
    if (!request.contains("ProjectionExpression")) {
        if (request.contains("ExpressionAttributeNames"))
            throw validation("ExpressionAttributeNames can only be specified when using expressions");
        return Json();
    }
    if (request.contains("AttributesToGet"))
        throw validation("Can not use both expression and non-expression parameters in the same request: "
                         "Non-expression parameters: {AttributesToGet} Expression parameters: {ProjectionExpression}");
    const Json& expression = request["ProjectionExpression"];
    const Json names = request.value("ExpressionAttributeNames", Json::object());
    if (!expression.is_string() || !names.is_object())
        throw validation("ProjectionExpression is a text and ExpressionAttributeNames a map of texts");
    const std::string& text = expression.get_ref<const std::string&>();
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        throw validation("Invalid ProjectionExpression: The expression can not be empty;");
    Json selected = Json::array();
    std::set<std::string> placeholders;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        std::string path = text.substr(at, comma - at);
        at = comma + 1;
        path.erase(0, path.find_first_not_of(" \t\r\n"));
        path.erase(path.find_last_not_of(" \t\r\n") + 1);
        if (path.empty()) throw validation("Invalid ProjectionExpression: Syntax error; an empty document path");
        if (path.find_first_of(".[") != std::string::npos)
            throw validation("Invalid ProjectionExpression: the local cloud keeps no maps or lists, so it answers no "
                             "document path into one: " + path);
        std::string name = path;
        if (path[0] == '#') {
            const Json value = names.value(path, Json());
            if (!value.is_string() || value.get_ref<const std::string&>().empty())
                throw validation("Invalid ProjectionExpression: An expression attribute name used in the document path "
                                 "is not defined; attribute name: " + path);
            placeholders.insert(path);
            name = value.get<std::string>();
        } else if (!std::isalpha(static_cast<unsigned char>(path[0])) ||
                   !std::all_of(path.begin(), path.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; })) {
            throw validation("Invalid ProjectionExpression: Syntax error; token: \"" + path + "\"");
        }
        if (std::find(selected.begin(), selected.end(), Json(name)) != selected.end())
            throw validation("Invalid ProjectionExpression: Two document paths overlap with each other; must remove or "
                             "rewrite one of these paths; path one: [" + name + "], path two: [" + name + "]");
        selected.push_back(name);
    }
    for (const auto& [placeholder, value] : names.items())
        if (!placeholders.count(placeholder))
            throw validation("Value provided in ExpressionAttributeNames unused in expressions: keys: {" + placeholder + "}");
    return selected;
}

}  // namespace

Json getItemCurrent(Store& store, Json& request) {
    const std::string wanted = request.value("ReturnConsumedCapacity", "NONE");
    if (wanted != "NONE" && wanted != "TOTAL" && wanted != "INDEXES")
        throw validation("1 validation error detected: Value '" + wanted +
                         "' at 'returnConsumedCapacity' failed to satisfy constraint: Member must satisfy enum value "
                         "set: [INDEXES, TOTAL, NONE]");
    const TableSchema t = tableNamed(store.tables, request.value("TableName", Json()));
    Json older{{"TableName", t.name}, {"Key", olderKeyObject(t, request.value("Key", Json()))}};
    for (const char* name : {"ConsistentRead", "AttributesToGet"})
        if (request.contains(name)) older[name] = request[name];
    if (Json names = projectedNames(request); !names.is_null()) older["AttributesToGet"] = std::move(names);
    Json answer = getItem(store, older);
    Json current = Json::object();
    if (answer.contains("Item")) current["Item"] = std::move(answer["Item"]);
    if (wanted == "TOTAL" || wanted == "INDEXES")
        current["ConsumedCapacity"] = {{"TableName", t.name}, {"CapacityUnits", answer["ConsumedCapacityUnits"]}};
    return current;
}

Json describeTableCurrent(Store& store, Json& request) {
    const TableSchema t = tableNamed(store.tables, request.value("TableName", Json()));
    const Json older = describeTable(store, request)["Table"];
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

}  // namespace cloud::db
