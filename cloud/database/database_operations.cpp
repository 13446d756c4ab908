/*
 * Answers item and table requests against the stored rows. A handler that addresses items looks up
 * the table's schema, turns the request's key into row texts, and then goes to the rows through
 * ItemRows. Writers hold the store's lock from reading the old item until the write has been
 * counted and reported to store.written, so the condition, the room check and the row all speak of
 * the same state. Readers go through store.reading instead. Refusals are thrown, and in the
 * writers they come before the first change to a row, so a refused request leaves the stored item
 * as it was.
 */
#include "database_operations.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <set>

#include "database_bounds.h"
#include "database_operation_table.h"
#include "decimal_number.h"
#include "token_vending/token_vending_service.h"

namespace cloud::db {

namespace {

// Counts the keys of all tables in one request together: 60 for one table and 40 for another pass,
// one more is refused.
constexpr std::size_t kBatchKeyLimit = 100;
// Both the highest Limit that ListTables takes and the page size when the request gives none.
constexpr long long kLargestListLimit = 100;

// The words the parameter can have at all. One outside this list is refused with the enum message,
// one inside it that the operation does not allow with a different message, so this list is
// checked before `allowed`.
const char* const kReturnValues[] = {"NONE", "ALL_OLD", "UPDATED_OLD", "ALL_NEW", "UPDATED_NEW"};

// The request's ReturnValues ("NONE" when it has none), which must be one of `allowed`.
std::string returnValues(const Json& request, std::initializer_list<std::string_view> allowed) {
    if (!request.contains("ReturnValues")) return "NONE";
    const Json& value = request["ReturnValues"];
    // A value that is not a text is kept as its JSON text, so that the refusal can show it: 5
    // becomes "5", which matches no word of the list.
    const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
    if (std::find(std::begin(kReturnValues), std::end(kReturnValues), text) == std::end(kReturnValues))
        throw validation("1 validation error detected: Value '" + text +
                         "' at 'returnValues' failed to satisfy constraint: Member must satisfy enum value set: "
                         "[ALL_NEW, UPDATED_OLD, ALL_OLD, NONE, UPDATED_NEW]");
    if (std::find(allowed.begin(), allowed.end(), text) == allowed.end())
        throw validation("Return values set to invalid value");
    return text;
}

// A whole number of at least 1 and at most `most` under `name`, or nothing when absent.
std::optional<long long> positiveCount(const Json& request, const char* name, const char* field, long long most) {
    // Only a missing member counts as absent. An explicit null goes on to the check below and is
    // refused.
    if (!request.contains(name)) return std::nullopt;
    const Json& value = request[name];
    // The type is tested first, so the number is read only from an integer; 2.5 or "2" is refused
    // without being converted.
    if (!value.is_number_integer() || value.get<long long>() < 1 || value.get<long long>() > most)
        throw validation("1 validation error detected: Value '" + value.dump() + "' at '" + field +
                         "' failed to satisfy constraint: Member must have value between 1 and " +
                         std::to_string(most));
    return value.get<long long>();
}

// Passes when every entry holds for `current` (nothing when no item has the key), and throws at
// the first that does not. On a missing item {"a": {"Exists": false}} passes, while {"a":
// {"Value": {"N": "1"}}} fails the condition. Callers run it under the lock and before they write.
void checkExpected(const Json& expected, const std::optional<Json>& current) {
    if (expected.is_null()) return;
    if (!expected.is_object()) throw validation("Expected must be a map");
    for (const auto& [name, rule] : expected.items()) {
        if (!rule.is_object()) throw validation("Expected entry for " + name + " must be a map");
        takesOnly(rule, {"Value", "Exists"}, "Expected." + name);
        const bool hasValue = rule.contains("Value");
        // A Value alone means that the attribute must exist with that value, hence the default of
        // true. An empty entry {} therefore ends in the refusal for a missing Value.
        const bool exists = rule.contains("Exists") ? rule["Exists"].is_boolean() && rule["Exists"].get<bool>() : true;
        if (hasValue && !exists)
            throw validation("One or more parameter values were invalid: Cannot expect an attribute to have a specified value while expecting it to not exist");
        if (!hasValue && exists)
            throw validation("One or more parameter values were invalid: Exists is true but no Value was given for " + name);
        // Null both when there is no item and when the item lacks this attribute; the two are
        // treated alike from here on.
        const Json* stored = current && current->contains(name) ? &(*current)[name] : nullptr;
        if (hasValue) {
            // A copy, because the rule is const and normalizing rewrites in place. Stored numbers
            // are canonical, so the expected one must be too before they are compared.
            Json value = rule["Value"];
            normalizeValue(value, name);
            if (stored == nullptr || !sameValue(*stored, value))
                throw serviceRefusal("ConditionalCheckFailedException", "The conditional request failed");
        } else if (stored != nullptr) {
            // Without a Value, Exists is false at this point, so the mere presence of the
            // attribute fails the condition.
            throw serviceRefusal("ConditionalCheckFailedException", "The conditional request failed");
        }
    }
}

// The exact sum of two of the database's numbers (canonical texts).
std::string addNumbers(const std::string& a, const std::string& b) {
    // Parsing either number or adding them can fail. The text left here then becomes the refusal,
    // and the update ends before its row is written.
    std::string problem;
    const auto x = DecimalNumber::parse(a, &problem);
    const auto y = DecimalNumber::parse(b, &problem);
    const auto sum = x && y ? x->plus(*y, &problem) : std::nullopt;
    if (!sum) throw validation(problem);
    return sum->text();
}

// `value` under `name` normalized, from a request's key object.
Json keyValue(const Json& key, const char* name) {
    // The member must be there, since a const JSON object cannot supply a missing one: call this
    // only after keyFromKeyObject has accepted the key. The copy leaves the caller's key as it was
    // sent.
    Json value = key[name];
    normalizeValue(value, name);
    return value;
}

// Applies one of UpdateItem's AttributeUpdates to `item`; true when it puts or adds a value.
bool applyUpdate(Json& item, const std::string& name, const Json& update) {
    // Changes only the caller's working copy of the item. A throw halfway through several updates
    // therefore drops them all, as nothing is written until the last has been applied.
    if (!update.is_object()) throw validation("AttributeUpdates entry for " + name + " must be a map");
    takesOnly(update, {"Value", "Action"}, "AttributeUpdates." + name);
    // An update without an Action is a PUT.
    const std::string action =
        update.contains("Action") && update["Action"].is_string() ? update["Action"].get<std::string>() : "PUT";
    std::optional<Json> value;
    if (update.contains("Value")) {
        value = update["Value"];
        // Done before the action is looked at, so the value of a DELETE is checked and made
        // canonical like that of a PUT or ADD.
        normalizeValue(*value, name);
    }
    // Points into `item`, so the branches below read the old value out before they assign or erase
    // the attribute.
    Json* stored = item.contains(name) ? &item[name] : nullptr;
    const auto noValue = [] {
        return validation(
            "One or more parameter values were invalid: Only DELETE action is allowed when no attribute value is specified");
    };
    if (action == "PUT") {
        if (!value) throw noValue();
        // Replaces whatever was there, of any type; unlike ADD, a PUT has no type to match.
        item[name] = *value;
        return true;
    }
    if (action == "ADD") {
        if (!value) throw noValue();
        if (value->contains("S"))
            throw validation("One or more parameter values were invalid: Action ADD is not supported for the type S");
        // One side is made a std::string so that the texts are compared and not the two pointers.
        if (stored && std::string(kindOf(*stored)) != kindOf(*value)) throw validation("Type mismatch for attribute to update");
        if (value->contains("N")) {
            // A missing attribute counts as 0: ADD of 5 gives 5 on a new attribute and 12 on one
            // that holds 7.
            item[name] = Json{{"N", addNumbers(stored ? (*stored)["N"].get<std::string>() : "0",
                                               (*value)["N"].get<std::string>())}};
        } else {
            // A union that keeps the stored order and appends what is new: ["a", "b"] with ["b",
            // "c"] added gives ["a", "b", "c"].
            std::vector<std::string> set =
                stored ? (*stored)["SS"].get<std::vector<std::string>>() : std::vector<std::string>();
            for (const auto& entry : (*value)["SS"])
                if (std::find(set.begin(), set.end(), entry.get<std::string>()) == set.end())
                    set.push_back(entry.get<std::string>());
            item[name] = Json{{"SS", set}};
        }
        return true;
    }
    if (action == "DELETE") {
        // Without a value the whole attribute goes, whatever its type, and erasing one that is not
        // there does nothing. The false tells updateItem that this update alone does not bring an
        // item into being.
        if (!value) {
            item.erase(name);
            return false;
        }
        if (!value->contains("SS"))
            throw validation("One or more parameter values were invalid: DELETE action with value is not supported for the type " +
                             std::string(kindOf(*value)));
        // A missing attribute is no mismatch: there is nothing to take out, and the item stays as
        // it is.
        if (stored && !stored->contains("SS")) throw validation("Type mismatch for attribute to update");
        if (stored) {
            std::vector<std::string> set = (*stored)["SS"].get<std::vector<std::string>>();
            for (const auto& entry : (*value)["SS"])
                set.erase(std::remove(set.begin(), set.end(), entry.get<std::string>()), set.end());
            // Taking out the last member removes the attribute, so that no empty set is left
            // behind: ["a"] less ["a"] leaves no attribute, ["a", "b"] less ["a"] leaves ["b"].
            if (set.empty())
                item.erase(name);
            else
                item[name] = Json{{"SS", set}};
        }
        return false;
    }
    // Actions are compared exactly, so "put" in small letters ends here as well.
    throw validation("1 validation error detected: Value '" + action + "' at 'attributeUpdates." + name +
                     ".member.action' failed to satisfy constraint");
}

// The attributes of `from` that the updates named.
Json namedIn(const Json& from, const Json& updates) {
    // Names that `from` lacks are skipped, so the result may be empty. An attribute that an update
    // has just created does not show among the old values.
    Json out = Json::object();
    for (const auto& [name, update] : updates.items())
        if (from.contains(name)) out[name] = from[name];
    return out;
}

// A table's description in the 2011 shape.
Json description(const TableSchema& t, const char* status) {
    // RangeKeyElement is added only for a table that has a range key; otherwise the member is left
    // out and not set to null.
    Json schema{{"HashKeyElement", {{"AttributeName", t.hashKey.name}, {"AttributeType", t.hashKey.type}}}};
    if (t.rangeKey)
        schema["RangeKeyElement"] = {{"AttributeName", t.rangeKey->name}, {"AttributeType", t.rangeKey->type}};
    return Json{{"TableName", t.name},
                {"KeySchema", schema},
                {"ProvisionedThroughput", {{"ReadCapacityUnits", t.readUnits}, {"WriteCapacityUnits", t.writeUnits}}},
                {"CreationDateTime", t.created},
                {"TableStatus", status}};
}

// Keeps `text` under `key` in place of the item counted as `before` (none: a new one), within
// the database's bounds, and counts it for the writing device and its address.
void writeRow(Store& store, ItemRows& rows, const std::string& table, const Key& key,
              const std::optional<CountedItem>& before, const std::string& text) {
    // The order matters: the room is checked before the row changes, and the count is replaced
    // only once the row is stored. The caller holds the store's lock, or `before` might no longer
    // describe the row being replaced.
    checkRoom(*store.kept, before, text.size(), store.room);
    rows.store(table, key, text, store.device, store.room.address);
    // The 64 is the fixed part of CountedItem's bytes, so a text of 100 bytes counts as 164. It
    // must agree with how ItemRows counts a stored row, or replacing that row later would take off
    // a different amount than was added.
    store.kept->replace(before, CountedItem{static_cast<std::int64_t>(text.size()) + 64, store.device, store.room.address});
}

}  // namespace

// Returns a copy of the schema. Handlers pass null for a missing TableName, which is refused here
// as a table not found.
TableSchema tableNamed(DatabaseTables& tables, const Json& name) {
    if (!name.is_string()) throw serviceRefusal("ResourceNotFoundException", "Requested resource not found");
    if (auto t = tables.find(name.get<std::string>())) return *t;
    throw serviceRefusal("ResourceNotFoundException",
                         "Requested resource not found: Table: " + name.get<std::string>() + " not found");
}

// The store's lock is taken only around the rows: checking the item and making its text need
// no lock, and every other request waits while one is held.
Json putItem(Store& store, Json& request) {
    const TableSchema t = tableNamed(store.tables, request.value("TableName", Json()));
    if (!request.contains("Item")) throw validation("One or more parameter values were invalid: Item is missing");
    // A reference into the request, so normalizing rewrites the request itself. It has to come
    // before the key, the size and the text are taken, as all three are made from the canonical
    // form.
    Json& item = request["Item"];
    normalizeItem(item);
    const Key key = keyOfItem(t, item);
    checkItemSize(item, false);
    const std::string returns = returnValues(request, {"NONE", "ALL_OLD"});
    const std::string text = item.dump();
    const Json expected = request.value("Expected", Json());
    std::lock_guard locked(store.lock);
    ItemRows rows(store.db);
    // The stored item matters only to a conditional put, one that answers it, or a watch; how it
    // counts, to every put.
    std::optional<CountedItem> before;
    // An empty Expected, {}, is not null and so still loads the old item, though it then has no
    // condition to check.
    const bool reads = !expected.is_null() || returns != "NONE" || store.needsBefore(t.name);
    const auto old = reads ? rows.load(t.name, key, &before) : std::nullopt;
    // The bounds need the old row's count even when its content does not matter, and this gets it
    // without parsing the JSON.
    if (!reads) before = rows.counted(t.name, key);
    checkExpected(expected, old);
    writeRow(store, rows, t.name, key, before, text);
    // `old` is null both for a new item and for one that was not loaded. needsBefore must
    // therefore answer true for any table whose watch has to tell the two apart.
    store.written(t.name, key.hash, old ? &*old : nullptr, &item, nullptr);
    Json answer{{"ConsumedCapacityUnits", writeUnits(itemSize(item))}};
    if (returns == "ALL_OLD" && old) answer["Attributes"] = *old;
    return answer;
}

Json getItem(Store& store, Json& request) {
    // Checked ahead of the table and key, so a list with a repeated name is refused without
    // touching the store.
    checkAttributesToGet(request.value("AttributesToGet", Json()));
    const TableSchema t = tableNamed(store.tables, request.value("TableName", Json()));
    const Key key = keyFromKeyObject(t, request.value("Key", Json()));
    const std::optional<Json> item = store.reading([&](platform::Database& db) { return ItemRows(db).load(t.name, key); });
    // Changes only the units reported; the item has been read the same way in either case.
    const bool consistent = request.value("ConsistentRead", false);
    // Counts the whole item, even when AttributesToGet leaves part of it out. A missing item
    // counts as 0 bytes, and the answer then has no Item member.
    Json answer{{"ConsumedCapacityUnits", readUnits(item ? itemSize(*item) : 0, consistent)}};
    if (item) answer["Item"] = project(*item, request.value("AttributesToGet", Json()));
    return answer;
}

Json deleteItem(Store& store, Json& request) {
    const TableSchema t = tableNamed(store.tables, request.value("TableName", Json()));
    const Key key = keyFromKeyObject(t, request.value("Key", Json()));
    const std::string returns = returnValues(request, {"NONE", "ALL_OLD"});
    std::lock_guard locked(store.lock);
    ItemRows rows(store.db);
    std::optional<CountedItem> before;
    // Loaded on every delete, because the units of the answer come from the old item's size,
    // whatever ReturnValues says.
    const auto current = rows.load(t.name, key, &before);
    checkExpected(request.value("Expected", Json()), current);
    // Deleting a key that has no item succeeds unless Expected demands one; then no row, count or
    // watch is touched.
    if (current) {
        rows.erase(t.name, key);
        // Replacing with nothing gives the old item's bytes back to the bounds.
        store.kept->replace(before, std::nullopt);
        store.written(t.name, key.hash, &*current, nullptr, nullptr);
    }
    Json answer{{"ConsumedCapacityUnits", writeUnits(current ? itemSize(*current) : 0)}};
    if (returns == "ALL_OLD" && current) answer["Attributes"] = *current;
    return answer;
}

Json updateItem(Store& store, Json& request) {
    const TableSchema t = tableNamed(store.tables, request.value("TableName", Json()));
    const Json keyJson = request.value("Key", Json());
    const Key key = keyFromKeyObject(t, keyJson);
    const Json updates = request.value("AttributeUpdates", Json::object());
    if (!updates.is_object()) throw validation("AttributeUpdates must be a map");
    // The key attributes decide which row the item is kept under. Changing one here would leave an
    // item whose attributes disagree with its row's key.
    for (const auto& [name, update] : updates.items())
        if (name == t.hashKey.name || (t.rangeKey && name == t.rangeKey->name))
            throw validation("One or more parameter values were invalid: Cannot update attribute " + name +
                             ". This attribute is part of the key");
    const std::string returns = returnValues(request, {"NONE", "ALL_OLD", "UPDATED_OLD", "ALL_NEW", "UPDATED_NEW"});

    std::lock_guard locked(store.lock);
    ItemRows rows(store.db);
    std::optional<CountedItem> before;
    const auto current = rows.load(t.name, key, &before);
    checkExpected(request.value("Expected", Json()), current);
    // Updates work on a copy, so `current` keeps the old state for the watch and for the OLD
    // return values; a new item starts empty.
    Json item = current.value_or(Json::object());
    bool creates = false;
    // applyUpdate stands on the left of || so that it runs for every update. The other way round,
    // the first PUT or ADD would keep the later updates from being applied.
    for (const auto& [name, update] : updates.items()) creates = applyUpdate(item, name, update) || creates;
    // A request with only DELETE actions, or with no updates, on a key without an item creates
    // nothing.
    const bool stored = current || creates;
    if (stored) {
        // A new item has no key attributes yet, so they are taken from the request. They go in
        // before the size check, as they count towards the item's size.
        item[t.hashKey.name] = keyValue(keyJson, "HashKeyElement");
        if (t.rangeKey) item[t.rangeKey->name] = keyValue(keyJson, "RangeKeyElement");
        checkItemSize(item, true);
        writeRow(store, rows, t.name, key, before, item.dump());
    }
    // Called even when nothing was stored, in which case both the old and the new item are null.
    store.written(t.name, key.hash, current ? &*current : nullptr, stored ? &item : nullptr, &updates);
    Json answer{{"ConsumedCapacityUnits", writeUnits(itemSize(item))}};
    std::optional<Json> shown;
    if (returns == "ALL_OLD") shown = current;
    if (returns == "ALL_NEW" && stored) shown = item;
    if (returns == "UPDATED_OLD" && current) shown = namedIn(*current, updates);
    if (returns == "UPDATED_NEW" && stored) shown = namedIn(item, updates);
    // An empty selection is left out of the answer: UPDATED_OLD for an attribute the item did not
    // have before gives no Attributes member.
    if (shown && !shown->empty()) answer["Attributes"] = std::move(*shown);
    return answer;
}

Json query(Store& store, Json& request) {
    if (request.value("Count", Json()) == Json(true) && request.contains("AttributesToGet"))
        throw validation("Cannot specify the AttributesToGet when choosing to get only the Count");
    checkAttributesToGet(request.value("AttributesToGet", Json()));
    const TableSchema t = tableNamed(store.tables, request.value("TableName", Json()));
    const std::string hash = keyText(request.value("HashKeyValue", Json()), t.hashKey, false, "HashKeyValue");
    ItemRows::Selection selection;
    if (request.contains("RangeKeyCondition")) {
        const Json& condition = request["RangeKeyCondition"];
        takesOnly(condition, {"AttributeValueList", "ComparisonOperator"}, "RangeKeyCondition");
        if (!t.rangeKey) throw validation("Query can be performed only on a table with a HASH,RANGE key schema");
        if (!condition.is_object() || condition.value("ComparisonOperator", "") != "EQ")
            throw validation("The local cloud answers RangeKeyCondition with ComparisonOperator EQ only");
        const Json values = condition.value("AttributeValueList", Json());
        if (!values.is_array() || values.size() != 1)
            throw validation("One or more parameter values were invalid: Invalid number of argument(s) for the EQ ComparisonOperator");
        // The ordering text, the form in which the rows keep range keys, so that equality is
        // decided on the same text.
        selection.rangeEquals = keyText(values[0], *t.rangeKey, true, "RangeKeyCondition");
    }
    const auto limit = positiveCount(request, "Limit", "limit", INT32_MAX);
    if (request.contains("ScanIndexForward") && !request["ScanIndexForward"].is_boolean())
        throw validation("ScanIndexForward must be true or false");
    selection.forward = request.value("ScanIndexForward", true);
    if (request.contains("ExclusiveStartKey")) {
        const Key start = keyFromKeyObject(t, request["ExclusiveStartKey"]);
        // Only the range part of the starting key goes into the selection, so a different hash key
        // would otherwise be ignored without notice.
        if (start.hash != hash) throw validation("The provided starting key is invalid: its hash key is not the query's");
        // Without a range key a hash key has at most one item, so nothing can follow the starting
        // key and the page is empty.
        if (!t.rangeKey) return Json{{"Count", 0}, {"Items", Json::array()}, {"ConsumedCapacityUnits", readUnits(0, false)}};
        selection.after = start.range;
    }

    // A page ends at the limit or after a megabyte of items; the key of its last item is where
    // the next one starts, given only when more items follow.
    std::vector<Json> items;
    std::size_t bytes = 0;
    bool more = false;
    store.reading([&](platform::Database& db) {
        ItemRows(db).select(t.name, hash, selection, [&](Json&& item) {
            // Tested before an item is added, so `more` is set only by an item that really
            // follows. With a Limit of 2 and three items, the third sets it; with exactly two it
            // stays false. The byte bound is also met only after the fact: the item that crosses
            // it is still in the page.
            if ((limit && items.size() >= static_cast<std::size_t>(*limit)) || bytes >= kLargestAnswer) {
                more = true;
                return false;
            }
            bytes += itemSize(item);
            // Kept whole until the page is complete, since the projection may drop the key
            // attributes that LastEvaluatedKey is made from.
            items.push_back(std::move(item));
            return true;
        });
    });
    // Has to precede the reading of Count as a boolean below, which would throw a JSON type error
    // on another type instead of a refusal.
    if (request.contains("Count") && !request["Count"].is_boolean()) throw validation("Count must be true or false");
    Json answer{{"Count", items.size()}, {"ConsumedCapacityUnits", readUnits(bytes, request.value("ConsistentRead", false))}};
    if (!request.value("Count", false)) {
        Json list = Json::array();
        for (const auto& item : items) list.push_back(project(item, request.value("AttributesToGet", Json())));
        answer["Items"] = std::move(list);
    }
    // `more` implies that the page has an item: a Limit is at least 1, and the byte bound is
    // reached only by adding items.
    if (more) answer["LastEvaluatedKey"] = keyObjectOf(t, items.back());
    return answer;
}

Json batchGetItem(Store& store, Json& request) {
    const Json requestItems = request.value("RequestItems", Json());
    if (!requestItems.is_object() || requestItems.empty())
        throw validation("1 validation error detected: Value null at 'requestItems' failed to satisfy constraint");
    // Every table's keys are read before any item: at most 100 in all, none twice.
    struct Asked {
        TableSchema table;
        // The key as it was sent, to be handed back in UnprocessedKeys, next to its row form for
        // loading.
        std::vector<std::pair<Json, Key>> keys;
    };
    std::vector<Asked> asked;
    std::size_t keysInAll = 0;
    for (const auto& [tableName, wanted] : requestItems.items()) {
        Asked table{tableNamed(store.tables, Json(tableName)), {}};
        takesOnly(wanted, {"Keys", "AttributesToGet", "ConsistentRead"}, "RequestItems." + tableName);
        checkAttributesToGet(wanted.value("AttributesToGet", Json()));
        const Json keys = wanted.value("Keys", Json());
        if (!keys.is_array() || keys.empty())
            throw validation("1 validation error detected: Value null at 'requestItems." + tableName +
                             ".member.keys' failed to satisfy constraint");
        // Begins anew for each table, so the same key may be asked of two tables. Hash and range
        // stay apart in the pair, so that "a" with "bc" is not taken for "ab" with "c".
        std::set<std::pair<std::string, std::string>> seen;
        for (const auto& keyJson : keys) {
            Key key = keyFromKeyObject(table.table, keyJson);
            if (!seen.emplace(key.hash, key.range).second)
                throw validation("Provided list of item keys contains duplicates");
            table.keys.emplace_back(keyJson, std::move(key));
        }
        keysInAll += table.keys.size();
        if (keysInAll > kBatchKeyLimit) throw validation("Too many items requested for the BatchGetItem call");
        asked.push_back(std::move(table));
    }
    Json responses = Json::object(), unprocessed = Json::object();
    std::size_t bytes = 0;
    store.reading([&](platform::Database& db) {
        ItemRows rows(db);
        for (const Asked& table : asked) {
            const std::string& tableName = table.table.name;
            const Json& wanted = requestItems.at(tableName);
            const Json attributes = wanted.value("AttributesToGet", Json());
            Json items = Json::array(), left = Json::array();
            std::size_t tableBytes = 0;
            for (const auto& [keyJson, key] : table.keys) {
                // Once the bound is reached, the remaining keys of this table and of the later
                // ones are handed back unread. The test precedes the load, so the answer can
                // exceed the bound by its last item.
                if (bytes >= kLargestAnswer) {
                    left.push_back(keyJson);
                    continue;
                }
                // A key without an item is passed over: it shows neither in Items nor among the
                // unprocessed keys.
                if (auto item = rows.load(tableName, key)) {
                    Json shown = project(*item, attributes);
                    // Measured after the projection, because the bound is on what the answer
                    // carries.
                    const std::size_t size = itemSize(shown);
                    bytes += size;
                    tableBytes += size;
                    items.push_back(std::move(shown));
                }
            }
            // Set for each table asked, even with an empty list when all its keys were left over.
            responses[tableName] = Json{{"Items", std::move(items)},
                                        {"ConsumedCapacityUnits", readUnits(tableBytes, wanted.value("ConsistentRead", false))}};
            if (!left.empty()) {
                Json rest{{"Keys", std::move(left)}};
                // Carried along so that the entry, sent again as RequestItems, asks for the same
                // attributes.
                if (attributes.is_array()) rest["AttributesToGet"] = attributes;
                unprocessed[tableName] = std::move(rest);
            }
        }
    });
    return Json{{"Responses", std::move(responses)}, {"UnprocessedKeys", std::move(unprocessed)}};
}

Json describeTable(Store& store, Json& request) {
    const TableSchema t = tableNamed(store.tables, request.value("TableName", Json()));
    // Counted from the rows at the time of the request, not taken from the schema.
    const auto totals = store.reading([&](platform::Database& db) { return ItemRows(db).totals(t.name); });
    Json table = description(t, "ACTIVE");
    table["ItemCount"] = totals.first;
    table["TableSizeBytes"] = totals.second;
    return Json{{"Table", std::move(table)}};
}

Json listTables(Store& store, Json& request) {
    const long long most = positiveCount(request, "Limit", "limit", kLargestListLimit).value_or(kLargestListLimit);
    const Json start = request.value("ExclusiveStartTableName", Json());
    if (!start.is_null() && !start.is_string()) throw validation("ExclusiveStartTableName must be a text");
    // Only the tables a device may use: no device learns of another (their rows' grants).
    const auto usable = deviceTables();
    std::vector<std::string> names;
    // All names after the start are fetched, because the limit applies to usable tables: limiting
    // first would let hidden ones use up the page. One name more than `most` is collected to tell
    // whether another page follows.
    for (std::string& name : store.tables.names(start.is_string() ? start.get<std::string>() : "", SIZE_MAX))
        if (names.size() <= static_cast<std::size_t>(most) && std::find(usable.begin(), usable.end(), name) != usable.end())
            names.push_back(std::move(name));
    const bool more = names.size() > static_cast<std::size_t>(most);
    // The extra name only proves that more follow. With a Limit of 1 and two usable tables, the
    // second is dropped and the first becomes LastEvaluatedTableName, from which the next request
    // goes on.
    if (more) names.pop_back();
    Json answer{{"TableNames", names}};
    if (more) answer["LastEvaluatedTableName"] = names.back();
    return answer;
}

}  // namespace cloud::db
