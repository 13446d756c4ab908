/*
 * Turns a signed JSON request into reads and writes of one SQLite table, and the outcome into an
 * answer of the protocol. A request enters at handle, which checks its signature and cuts the
 * operation's name out of the target; perform parses the body and passes it to the function for
 * that operation, which works on rows through ItemRows. Failures travel as thrown Refusal values
 * or JSON exceptions, and perform turns both into answers. The store's mutex stays held from
 * reading the current item to writing the new one, so no other request comes between a condition
 * and its change. prepare must run first, as it creates the table.
 */
#include "database_service.h"

#include <httplib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <regex>
#include <set>

#include "cloud_http.h"
#include "platform/data/statement.h"
#include "token_vending_service.h"

namespace cloud {

namespace {

using platform::Json;

constexpr std::string_view kTargetPrefix = "DynamoDB_20111205.";
// Both limits are counted over a whole batchGetItem request, with its tables taken together, not
// for each table.
constexpr size_t kBatchKeyLimit = 100;
constexpr size_t kBatchByteLimit = 1024 * 1024;

// hashKey and rangeKey name attributes inside the item itself. putItem takes the row's key from
// them, and updateItem refuses to change them and fills them in when it stores.
struct Table {
    const char* name;
    const char* hashKey;
    const char* rangeKey;
};
constexpr Table kTables[] = {{"revarid_uvar_ivazovod_arod", "id", "md5"}, {"ravivev_uzuru_zuri", "id", "md5"}};

// A refusal of the request, as the service names it.
struct Refusal {
    std::string type;  // with its namespace, "com.amazon.coral.validate#ValidationException"
    std::string message;
    int status = 400;
};

// The braces leave out status, so the member's default of 400 applies; store failures in ItemRows
// pass 500 explicitly.
Refusal validation(const std::string& message) {
    return {"com.amazon.coral.validate#ValidationException", message};
}
Refusal serviceRefusal(const std::string& name, const std::string& message) {
    return {"com.amazonaws.dynamodb.v20111205#" + name, message};
}
Refusal coralRefusal(const std::string& name, const std::string& message) {
    return {"com.amazon.coral.service#" + name, message};
}

// Gives a reference into kTables, which lives as long as the program, so callers may keep it. A
// request without TableName arrives here as a null value and is refused just like an unknown name.
const Table& tableNamed(const Json& name) {
    if (name.is_string())
        for (const Table& t : kTables)
            if (name.get<std::string>() == t.name) return t;
    throw serviceRefusal("ResourceNotFoundException", "Requested resource not found");
}

// The length is tested first, so the regex never runs over a long text. The whole text has to
// match: "-0.5e3" passes, while "007", "+5", "1." and an empty text do not.
bool isNumberText(const std::string& text) {
    static const std::regex number(R"(-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][-+]?[0-9]+)?)");
    return text.size() <= 40 && std::regex_match(text, number);
}

// Checks one attribute value of the protocol; throws a ValidationException when it is not one.
void checkValue(const Json& value, const std::string& attribute) {
    const std::string where = " (attribute " + attribute + ")";
    // The size test makes begin() below valid and pins the value to a single type, which kindOf
    // and the arithmetic in updateItem rely on.
    if (!value.is_object() || value.size() != 1)
        throw validation("Supplied AttributeValue is empty, must contain exactly one of the supported datatypes" + where);
    const std::string kind = value.begin().key();
    const Json& inner = value.begin().value();
    if (kind == "S") {
        if (!inner.is_string()) throw validation("Start of structure or map found where not expected" + where);
        if (inner.get_ref<const std::string&>().empty())
            throw validation("One or more parameter values were invalid: An AttributeValue may not contain an empty string" + where);
    } else if (kind == "N") {
        if (!inner.is_string() || !isNumberText(inner.get<std::string>()))
            throw validation("The parameter cannot be converted to a numeric value" + where);
    } else if (kind == "SS") {
        if (!inner.is_array() || inner.empty())
            throw validation("One or more parameter values were invalid: An string set  may not be empty" + where);
        std::set<std::string> seen;
        for (const auto& entry : inner) {
            if (!entry.is_string() || entry.get_ref<const std::string&>().empty())
                throw validation("One or more parameter values were invalid: An string set may not contain an empty string" + where);
            // A repeated entry is refused, not merged: with ["a","b","a"] the third insert reports
            // false and the request fails.
            if (!seen.insert(entry.get<std::string>()).second)
                throw validation("Input collection " + inner.dump() + " contains duplicates." + where);
        }
    } else {
        throw validation("Supplied AttributeValue has an unknown type " + kind + where);
    }
}

// Equal values; sets compare as sets.
bool sameValue(const Json& a, const Json& b) {
    if (a.contains("SS") && b.contains("SS")) {
        // Both lists are copied before sorting, so the stored and the expected value keep their
        // order; ["b","a"] and ["a","b"] compare equal.
        auto x = a["SS"].get<std::vector<std::string>>(), y = b["SS"].get<std::vector<std::string>>();
        std::sort(x.begin(), x.end());
        std::sort(y.begin(), y.end());
        return x == y;
    }
    return a == b;
}

// Adds the attribute names and the text of their values; the type letters and the JSON punctuation
// do not count. {"id":{"S":"ab"},"n":{"N":"12"}} gives 2+2+1+2 = 7. Set entries must be strings,
// or get_ref throws, so the item should have passed checkValue.
size_t itemSize(const Json& item) {
    size_t size = 0;
    for (const auto& [name, value] : item.items()) {
        size += name.size();
        for (const auto& [kind, inner] : value.items()) {
            if (inner.is_string()) size += inner.get_ref<const std::string&>().size();
            if (inner.is_array())
                for (const auto& entry : inner) size += entry.get_ref<const std::string&>().size();
        }
    }
    return size;
}

// Rounds up to whole units of 1024 bytes with a floor of one: 0 and 1024 bytes cost 1, 1025 bytes
// cost 2.
double writeUnits(size_t bytes) { return std::max(1.0, std::ceil(static_cast<double>(bytes) / 1024.0)); }
// Rounds up before halving, so 1500 bytes cost 2 units when consistent and 1 otherwise, and a read
// that finds nothing still costs 0.5.
double readUnits(size_t bytes, bool consistent) {
    const double units = std::max(1.0, std::ceil(static_cast<double>(bytes) / 1024.0));
    return consistent ? units : units / 2;
}

struct Key {
    std::string hash, range;
};

// The test for "S" comes before checkValue so that a key of another type is reported as a key
// mismatch. checkValue then refuses an empty string or a second type beside "S".
std::string keyText(const Json& element, const char* which) {
    if (!element.is_object() || !element.contains("S") || !element["S"].is_string())
        throw validation(std::string("One or more parameter values were invalid: Type mismatch for key ") + which);
    checkValue(element, which);
    return element["S"].get<std::string>();
}

// Both elements are required, because each table in kTables has a range key and a row is addressed
// by the pair.
Key keyFromKeyObject(const Json& key) {
    if (!key.is_object() || !key.contains("HashKeyElement"))
        throw validation("The provided key element does not match the schema");
    if (!key.contains("RangeKeyElement")) throw validation("The provided key element does not match the schema");
    return {keyText(key["HashKeyElement"], "HashKeyElement"), keyText(key["RangeKeyElement"], "RangeKeyElement")};
}

// The reverse of keyFromKeyObject, used to hand unanswered keys back in the form in which they
// were sent.
Json keyObject(const Key& key) {
    return Json{{"HashKeyElement", {{"S", key.hash}}}, {"RangeKeyElement", {{"S", key.range}}}};
}

// Without a list of names the whole item is returned; an empty list gives an empty object. Names
// the item lacks are skipped, and the key attributes are not added unless they are asked for.
Json project(const Json& item, const Json& attributesToGet) {
    if (!attributesToGet.is_array()) return item;
    Json out = Json::object();
    for (const auto& name : attributesToGet)
        if (name.is_string() && item.contains(name.get<std::string>()))
            out[name.get<std::string>()] = item[name.get<std::string>()];
    return out;
}

// Returns quietly when the conditions hold and throws otherwise, so callers must run it before
// they write. current is empty when no item is stored; each attribute then counts as absent, and
// {"Exists": false} holds while a "Value" fails.
void checkExpected(const Json& expected, const std::optional<Json>& current) {
    if (expected.is_null()) return;
    if (!expected.is_object()) throw validation("Expected must be a map");
    for (const auto& [name, rule] : expected.items()) {
        if (!rule.is_object()) throw validation("Expected entry for " + name + " must be a map");
        const bool hasValue = rule.contains("Value");
        // A missing Exists counts as true, so "Value" alone means the attribute must be there and
        // equal. An Exists that is not a boolean counts as false.
        const bool exists = rule.contains("Exists") ? rule["Exists"].is_boolean() && rule["Exists"].get<bool>() : true;
        if (hasValue && !exists)
            throw validation("One or more parameter values were invalid: Cannot expect an attribute to have a specified value while expecting it to not exist");
        if (!hasValue && exists)
            throw validation("One or more parameter values were invalid: Exists is true but no Value was given for " + name);
        // A null pointer stands for both cases of absence: no item at all, or an item without this
        // attribute.
        const Json* stored = current && current->contains(name) ? &(*current)[name] : nullptr;
        if (hasValue) {
            checkValue(rule["Value"], name);
            if (stored == nullptr || !sameValue(*stored, rule["Value"]))
                throw serviceRefusal("ConditionalCheckFailedException", "The conditional request failed");
        } else if (stored != nullptr) {
            throw serviceRefusal("ConditionalCheckFailedException", "The conditional request failed");
        }
    }
}

// Sum of two numbers of the protocol, exactly for integers. A sum beyond what a double holds
// (or an addend beyond it, "1e400") is refused as the service refuses numbers out of its range.
std::string addNumbers(const std::string& a, const std::string& b) {
    long long x = 0, y = 0;
    const auto rx = std::from_chars(a.data(), a.data() + a.size(), x);
    const auto ry = std::from_chars(b.data(), b.data() + b.size(), y);
    long long sum = 0;
    // from_chars stops at the first character it cannot use, so the end pointers tell whether the
    // whole text was an integer: "5" and "-7" give "-2", but "1.5" stops at the point and "1e2" at
    // the e. Those, and sums that overflow 64 bits, go on to the double path.
    if (rx.ec == std::errc() && rx.ptr == a.data() + a.size() && ry.ec == std::errc() && ry.ptr == b.data() + b.size() &&
        !__builtin_add_overflow(x, y, &sum))
        return std::to_string(sum);
    const double total = std::strtod(a.c_str(), nullptr) + std::strtod(b.c_str(), nullptr);
    // strtod yields infinity for an addend like "1e400", and opposite infinities add up to NaN;
    // isfinite catches both. Without this test "inf" or "nan" would be stored, which isNumberText
    // does not accept.
    if (!std::isfinite(total))
        throw validation("Number overflow. Attempting to store a number with magnitude larger than supported range");
    char text[64];
    // 17 significant digits are enough to read the same double back. The text stays a valid number
    // of the protocol: 9223372036854775807 plus 1 becomes "9.2233720368547758e+18".
    std::snprintf(text, sizeof text, "%.17g", total);
    return text;
}

// Falls back to "SS" without looking, so the value must have passed checkValue. Callers compare
// the result through std::string, since comparing two char pointers would compare addresses.
const char* kindOf(const Json& value) { return value.contains("S") ? "S" : value.contains("N") ? "N" : "SS"; }

}  // namespace

// The SQL side: one row an item, its attributes as the protocol's JSON text.
class ItemRows {
public:
    // Takes no lock itself: the caller must hold the store's mutex while it uses the object, as
    // perform and putItem do. The database is kept by reference and has to outlive it.
    explicit ItemRows(platform::Database& db) : db_(db) {}

    // No row is an ordinary result, given as an empty optional, and differs from a failing
    // statement, which throws a 500. checkExpected, deleteItem and updateItem depend on that
    // difference.
    std::optional<Json> load(const Table& t, const Key& k) {
        auto s = db_.prepare("SELECT item FROM database_items WHERE table_name = ?1 AND hash = ?2 AND range = ?3");
        if (!s.isValid() || !s.bindText(1, t.name) || !s.bindText(2, k.hash) || !s.bindText(3, k.range))
            throw Refusal{"com.amazonaws.dynamodb.v20111205#InternalServerError", "store failure", 500};
        const auto step = s.step();
        if (step == platform::Statement::Step::Error)
            throw Refusal{"com.amazonaws.dynamodb.v20111205#InternalServerError", "store failure", 500};
        if (step == platform::Statement::Step::Done) return std::nullopt;
        return platform::parseJson(s.columnText(0), "stored item");
    }
    void store(const Table& t, const Key& k, const Json& item) { storeText(t, k, item.dump()); }
    // The primary key made in prepare covers table, hash and range, so OR REPLACE overwrites the
    // item under the same key instead of adding a second row. It takes finished text so that
    // putItem can serialise before it locks.
    void storeText(const Table& t, const Key& k, const std::string& itemText) {
        auto s = db_.prepare(
            "INSERT OR REPLACE INTO database_items (table_name, hash, range, item) VALUES (?1, ?2, ?3, ?4)");
        if (!s.isValid() || !s.bindText(1, t.name) || !s.bindText(2, k.hash) || !s.bindText(3, k.range) ||
            !s.bindText(4, itemText) || s.step() != platform::Statement::Step::Done)
            throw Refusal{"com.amazonaws.dynamodb.v20111205#InternalServerError", "store failure", 500};
    }
    // Erasing a key that has no row also ends in Done and is no error.
    void erase(const Table& t, const Key& k) {
        auto s = db_.prepare("DELETE FROM database_items WHERE table_name = ?1 AND hash = ?2 AND range = ?3");
        if (!s.isValid() || !s.bindText(1, t.name) || !s.bindText(2, k.hash) || !s.bindText(3, k.range) ||
            s.step() != platform::Statement::Step::Done)
            throw Refusal{"com.amazonaws.dynamodb.v20111205#InternalServerError", "store failure", 500};
    }
    // Items of one hash key (and range key, when given), ordered by range key.
    std::vector<Json> select(const Table& t, const std::string& hash, const std::optional<std::string>& range) {
        // ?3 exists in the first text only, which is why it is bound only when a range is given. A
        // full key matches one row at most, so that text needs no ORDER BY.
        auto s = db_.prepare(range ? "SELECT item FROM database_items WHERE table_name = ?1 AND hash = ?2 AND range = ?3"
                                   : "SELECT item FROM database_items WHERE table_name = ?1 AND hash = ?2 ORDER BY range");
        std::vector<Json> items;
        if (!s.isValid() || !s.bindText(1, t.name) || !s.bindText(2, hash) || (range && !s.bindText(3, *range)))
            throw Refusal{"com.amazonaws.dynamodb.v20111205#InternalServerError", "store failure", 500};
        while (s.step() == platform::Statement::Step::Row)
            if (auto item = platform::parseJson(s.columnText(0), "stored item")) items.push_back(std::move(*item));
        return items;
    }

private:
    platform::Database& db_;
};

namespace {

// The store's lock is taken only around the rows: checking the item and making its text need
// no lock, and every other request waits while one is held.
Json putItem(platform::Database& db, std::mutex& lock, const Json& request) {
    const Table& t = tableNamed(request.value("TableName", Json()));
    const Json& item = request.contains("Item") ? request["Item"] : Json();
    if (!item.is_object()) throw validation("One or more parameter values were invalid: Item is missing");
    for (const auto& [name, value] : item.items()) checkValue(value, name);
    // checkValue has already limited each attribute to one type, so finding "S" here proves a
    // nonempty string key. The contains test must come first, because reading a missing name from
    // a const Json is undefined.
    for (const char* keyName : {t.hashKey, t.rangeKey})
        if (!item.contains(keyName) || !item[keyName].contains("S"))
            throw validation(std::string("One or more parameter values were invalid: Missing the key ") + keyName +
                             " in the item");
    const Key key{item[t.hashKey]["S"].get<std::string>(), item[t.rangeKey]["S"].get<std::string>()};
    const std::string text = item.dump();
    const Json expected = request.value("Expected", Json());
    // From here to the write the lock is held, so the item that Expected was compared with is
    // still the one being replaced.
    std::lock_guard locked(lock);
    ItemRows rows(db);
    // The stored item matters only to a conditional put.
    checkExpected(expected, expected.is_null() ? std::nullopt : rows.load(t, key));
    rows.storeText(t, key, text);
    return Json{{"ConsumedCapacityUnits", writeUnits(itemSize(item))}};
}

// Deleting a missing item succeeds at the minimum of 1 unit, unless Expected asks for a value. The
// charge follows the size of the item that was removed.
Json deleteItem(ItemRows& rows, const Json& request) {
    const Table& t = tableNamed(request.value("TableName", Json()));
    const Key key = keyFromKeyObject(request.value("Key", Json()));
    const auto current = rows.load(t, key);
    checkExpected(request.value("Expected", Json()), current);
    if (current) rows.erase(t, key);
    return Json{{"ConsumedCapacityUnits", writeUnits(current ? itemSize(*current) : 0)}};
}

// Applies the updates to a copy of the stored item and writes that copy once at the end. A refusal
// at any attribute therefore leaves the row as it was, even when earlier attributes of the same
// request were already applied to the copy.
Json updateItem(ItemRows& rows, const Json& request) {
    const Table& t = tableNamed(request.value("TableName", Json()));
    const Key key = keyFromKeyObject(request.value("Key", Json()));
    const Json updates = request.value("AttributeUpdates", Json::object());
    if (!updates.is_object()) throw validation("AttributeUpdates must be a map");
    const auto current = rows.load(t, key);
    checkExpected(request.value("Expected", Json()), current);

    Json item = current.value_or(Json::object());
    // Set by PUT and ADD but not by DELETE, so a request that only deletes from a missing item
    // does not create one holding nothing but its key.
    bool creates = false;
    for (const auto& [name, update] : updates.items()) {
        if (name == t.hashKey || name == t.rangeKey)
            throw validation("One or more parameter values were invalid: Cannot update attribute " + name +
                             ". This attribute is part of the key");
        if (!update.is_object()) throw validation("AttributeUpdates entry for " + name + " must be a map");
        // A missing Action, or one that is not a string, is treated as PUT.
        const std::string action = update.contains("Action") && update["Action"].is_string()
                                       ? update["Action"].get<std::string>()
                                       : "PUT";
        const bool hasValue = update.contains("Value");
        if (hasValue) checkValue(update["Value"], name);
        const Json* value = hasValue ? &update["Value"] : nullptr;
        // Points into the working copy, so it must be read before this attribute is assigned or
        // erased, and it is looked up anew for each name.
        Json* stored = item.contains(name) ? &item[name] : nullptr;
        if (action == "PUT") {
            if (!value) throw validation("One or more parameter values were invalid: Only DELETE action is allowed when no attribute value is specified");
            item[name] = *value;
            creates = true;
        } else if (action == "ADD") {
            if (!value) throw validation("One or more parameter values were invalid: Only DELETE action is allowed when no attribute value is specified");
            if (value->contains("S"))
                throw validation("One or more parameter values were invalid: Action ADD is not supported for the type S");
            if (stored && std::string(kindOf(*stored)) != kindOf(*value))
                throw validation("Type mismatch for attribute to update");
            // A missing number counts as "0", so ADD of {"N":"3"} creates the attribute with "3";
            // with "5" stored it becomes "8".
            if (value->contains("N")) {
                item[name] = Json{{"N", addNumbers(stored ? (*stored)["N"].get<std::string>() : "0",
                                                   (*value)["N"].get<std::string>())}};
            } else {
                // ADD on a set is a union that keeps the stored order and appends what is new:
                // ["a","b"] plus ["b","c"] gives ["a","b","c"].
                std::vector<std::string> set = stored ? (*stored)["SS"].get<std::vector<std::string>>()
                                                      : std::vector<std::string>();
                for (const auto& entry : (*value)["SS"])
                    if (std::find(set.begin(), set.end(), entry.get<std::string>()) == set.end())
                        set.push_back(entry.get<std::string>());
                item[name] = Json{{"SS", set}};
            }
            creates = true;
        } else if (action == "DELETE") {
            // DELETE without a value drops the whole attribute, whatever its type; if the item
            // lacks it, nothing happens. With a value it takes the listed entries out of a set.
            if (!value) {
                item.erase(name);
            } else {
                if (!value->contains("SS"))
                    throw validation("One or more parameter values were invalid: DELETE action with value is not supported for the type " +
                                     std::string(kindOf(*value)));
                if (stored && !stored->contains("SS")) throw validation("Type mismatch for attribute to update");
                if (stored) {
                    std::vector<std::string> set = (*stored)["SS"].get<std::vector<std::string>>();
                    for (const auto& entry : (*value)["SS"])
                        set.erase(std::remove(set.begin(), set.end(), entry.get<std::string>()), set.end());
                    // A set that loses its last entry is removed as an attribute, because the
                    // protocol has no empty sets and checkValue would refuse one.
                    if (set.empty())
                        item.erase(name);
                    else
                        item[name] = Json{{"SS", set}};
                }
            }
        } else {
            throw validation("1 validation error detected: Value '" + action +
                             "' at 'attributeUpdates." + name + ".member.action' failed to satisfy constraint");
        }
    }
    if (current || creates) {
        // A newly created item has no key attributes yet, since the updates may not name them; for
        // an existing item this writes the same values again.
        item[t.hashKey] = Json{{"S", key.hash}};
        item[t.rangeKey] = Json{{"S", key.range}};
        rows.store(t, key, item);
    }
    return Json{{"ConsumedCapacityUnits", writeUnits(itemSize(item))}};
}

// Reads the matching rows first, then orders, cuts, measures and projects them in memory. A
// RangeKeyCondition that is not an object makes value() throw, which perform answers as a
// SerializationException.
Json query(ItemRows& rows, const Json& request) {
    const Table& t = tableNamed(request.value("TableName", Json()));
    const std::string hash = keyText(request.value("HashKeyValue", Json()), "HashKeyValue");
    std::optional<std::string> range;
    if (request.contains("RangeKeyCondition")) {
        const Json& condition = request["RangeKeyCondition"];
        const Json values = condition.value("AttributeValueList", Json());
        if (condition.value("ComparisonOperator", "") != "EQ")
            throw validation("The local cloud answers RangeKeyCondition with ComparisonOperator EQ only");
        if (!values.is_array() || values.size() != 1)
            throw validation("One or more parameter values were invalid: Invalid number of argument(s) for the EQ ComparisonOperator");
        range = keyText(values[0], "RangeKeyCondition");
    }
    std::vector<Json> items = rows.select(t, hash, range);
    // Reversing has to come before the cut by Limit, so that a backward query keeps the highest
    // range keys: of "1", "2", "3" with a Limit of 2 it returns "3", "2".
    if (request.value("ScanIndexForward", true) == false) std::reverse(items.begin(), items.end());
    // A Limit that is zero, negative or not an integer is ignored, and the size test means resize
    // can only shrink the list.
    if (request.contains("Limit") && request["Limit"].is_number_integer() && request["Limit"].get<long long>() > 0 &&
        items.size() > static_cast<size_t>(request["Limit"].get<long long>()))
        items.resize(static_cast<size_t>(request["Limit"].get<long long>()));
    size_t bytes = 0;
    // Measured after the cut but before project, so the units cover whole items even when
    // AttributesToGet or Count shrinks the answer. batchGetItem measures the projected items
    // instead.
    for (const auto& item : items) bytes += itemSize(item);
    Json answer{{"Count", items.size()}, {"ConsumedCapacityUnits", readUnits(bytes, request.value("ConsistentRead", false))}};
    if (!request.value("Count", false)) {
        Json list = Json::array();
        for (const auto& item : items) list.push_back(project(item, request.value("AttributesToGet", Json())));
        answer["Items"] = std::move(list);
    }
    return answer;
}

// Walks the tables and their keys in one pass, loading items until a limit is reached and
// collecting the remaining keys. With 101 keys of small items, 100 are looked up and one returns
// under UnprocessedKeys.
Json batchGetItem(ItemRows& rows, const Json& request) {
    const Json requestItems = request.value("RequestItems", Json());
    if (!requestItems.is_object() || requestItems.empty())
        throw validation("1 validation error detected: Value null at 'requestItems' failed to satisfy constraint");
    Json responses = Json::object(), unprocessed = Json::object();
    size_t answeredKeys = 0, bytes = 0;
    for (const auto& [tableName, wanted] : requestItems.items()) {
        const Table& t = tableNamed(Json(tableName));
        const Json keys = wanted.value("Keys", Json());
        if (!keys.is_array() || keys.empty())
            throw validation("1 validation error detected: Value null at 'requestItems." + tableName + ".member.keys' failed to satisfy constraint");
        const Json attributes = wanted.value("AttributesToGet", Json());
        Json items = Json::array(), left = Json::array();
        size_t tableBytes = 0;
        for (const auto& keyJson : keys) {
            // Parsed before the limits are looked at, so a malformed key refuses the whole request
            // even when it would have been left over.
            const Key key = keyFromKeyObject(keyJson);
            // The byte limit is tested before loading, so the item that crosses it is still
            // answered: at 1048000 bytes a further item of 2000 is included, and the next key is
            // left.
            if (answeredKeys >= kBatchKeyLimit || bytes >= kBatchByteLimit) {
                left.push_back(keyObject(key));
                continue;
            }
            // Counts keys looked up, not items found, so missing items use up the key limit too.
            ++answeredKeys;
            if (auto item = rows.load(t, key)) {
                Json shown = project(*item, attributes);
                const size_t size = itemSize(shown);
                bytes += size;
                tableBytes += size;
                items.push_back(std::move(shown));
            }
        }
        responses[tableName] = Json{{"Items", std::move(items)}, {"ConsumedCapacityUnits", readUnits(tableBytes, wanted.value("ConsistentRead", false))}};
        if (!left.empty()) {
            Json rest{{"Keys", std::move(left)}};
            // The attribute list goes along with the leftover keys, so a client can send this
            // entry back as RequestItems and get the same attributes.
            if (attributes.is_array()) rest["AttributesToGet"] = attributes;
            unprocessed[tableName] = std::move(rest);
        }
    }
    return Json{{"Responses", std::move(responses)}, {"UnprocessedKeys", std::move(unprocessed)}};
}

}  // namespace

// Can run at each start, as an existing table is kept. error is written on failure only and must
// then point to a string.
bool DatabaseService::prepare(std::string* error) {
    std::lock_guard lock(store_.lock());
    if (!store_.database().exec("CREATE TABLE IF NOT EXISTS database_items (table_name TEXT NOT NULL, hash TEXT NOT NULL, "
                                "range TEXT NOT NULL, item TEXT NOT NULL, PRIMARY KEY (table_name, hash, range))")) {
        *error = "cannot prepare the database table: " + store_.database().lastErrorMessage();
        return false;
    }
    return true;
}

// Parses before it looks at the operation, so a body that is not a JSON object gets a
// SerializationException even under an unknown name. It checks no signature; handle does that
// first.
DatabaseService::Answer DatabaseService::perform(const std::string& operation, const std::string& body) {
    try {
        const auto request = platform::parseJson(body, "database request");
        if (!request || !request->is_object()) throw coralRefusal("SerializationException", "Start of structure or map found where not expected.");
        // putItem locks the same mutex itself, and std::mutex is not recursive, so this call has
        // to stay ahead of the guard below.
        if (operation == "PutItem") return {200, putItem(store_.database(), store_.lock(), *request)};
        std::lock_guard lock(store_.lock());
        ItemRows rows(store_.database());
        if (operation == "UpdateItem") return {200, updateItem(rows, *request)};
        if (operation == "DeleteItem") return {200, deleteItem(rows, *request)};
        if (operation == "Query") return {200, query(rows, *request)};
        if (operation == "BatchGetItem") return {200, batchGetItem(rows, *request)};
        throw coralRefusal("UnknownOperationException", "");
    } catch (const Refusal& refusal) {
        return {refusal.status, Json{{"__type", refusal.type}, {"message", refusal.message}}};
    } catch (const Json::exception& e) {
        // Fields of the wrong type end here, because value() and get() throw on them:
        // "ScanIndexForward": "yes" cannot become a bool and is answered with 400.
        return {400, Json{{"__type", "com.amazon.coral.service#SerializationException"}, {"message", e.what()}}};
    }
}

Json DatabaseService::dump() {
    std::lock_guard lock(store_.lock());
    Json all = Json::object();
    // Each table gets an entry, with an empty list when it has no rows.
    for (const Table& t : kTables) {
        Json items = Json::array();
        auto s = store_.database().prepare("SELECT item FROM database_items WHERE table_name = ?1 ORDER BY hash, range");
        if (s.isValid() && s.bindText(1, t.name))
            while (s.step() == platform::Statement::Step::Row)
                if (auto item = platform::parseJson(s.columnText(0), "stored item")) items.push_back(std::move(*item));
        all[t.name] = std::move(items);
    }
    return all;
}

void DatabaseService::handle(const httplib::Request& request, httplib::Response& response) {
    {
        // Comes before the first possible send, so refusals are stamped as well as successful
        // answers.
        stampAnswer(response);
        const std::string target = request.get_header_value("X-Amz-Target");
        const auto send = [&](const Answer& answer) {
            response.status = answer.status;
            // A refusal may quote what the request sent (its date header, its credential's
            // region), bytes that need not be UTF-8: those are written as U+FFFD.
            response.set_content(answer.body.dump(-1, ' ', false, Json::error_handler_t::replace),
                                 "application/x-amz-json-1.0");
        };
        // The signature is judged before the target, so an unsigned request for an unknown
        // operation hears about its signature. Nothing of the body is parsed until it is accepted.
        const SignatureVerdict verdict = checkSignature(request, "dynamodb", lookup_, cloudNow());
        if (!verdict.accepted()) {
            // Indexed by the numeric value of verdict.problem, so the order must follow that enum;
            // a value added there needs its name at the same place here. The empty first entry
            // keeps the others in step.
            static const char* names[] = {"", "MissingAuthenticationTokenException", "IncompleteSignatureException",
                                          "UnrecognizedClientException", "ExpiredTokenException",
                                          "InvalidSignatureException", "InvalidSignatureException"};
            return send({400, Json{{"__type", std::string("com.amazon.coral.service#") +
                                                  names[static_cast<int>(verdict.problem)]},
                                   {"message", verdict.message}}});
        }
        if (!target.starts_with(kTargetPrefix))
            return send({400, Json{{"__type", "com.amazon.coral.service#UnknownOperationException"}, {"message", ""}}});
        // What follows the prefix is the operation: "DynamoDB_20111205.Query" becomes "Query".
        send(perform(target.substr(kTargetPrefix.size()), request.body));
    }
}

}  // namespace cloud
