// Inside the cloud database: its refusals, the rules of attribute values and items (types S, N
// and SS; numbers kept in their canonical form; items of at most 64 KB), keys as the rows keep
// them, and the rows themselves (one a row, its attributes as the protocol's JSON text).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "database_tables.h"
#include "http/operation_parameters.h"
#include "platform/data/database.h"
#include "platform/data/json.h"

namespace cloud::db {

using platform::Json;

// A refusal of the request, as the service names it.
struct Refusal {
    std::string type;  // with its namespace, "com.amazon.coral.validate#ValidationException"
    std::string message;
    int status = 400;
};
Refusal validation(const std::string& message);
Refusal serviceRefusal(const std::string& name, const std::string& message);  // the API's own namespace
Refusal coralRefusal(const std::string& name, const std::string& message);
Refusal storeFailure();

constexpr std::size_t kLargestItem = 64 * 1024;
// Query and BatchGetItem answer at most this many bytes of items at once.
constexpr std::size_t kLargestAnswer = 1024 * 1024;

// Refuses (ValidationException naming it) a member of `object` other than `names`: what
// `where` ("GetItem of version 2011-12-05", "Expected.ltn") takes. Nothing the database does not
// apply is let through as if it had been. An operation's own parameters are its row's
// (database_operation_table.cpp); the handlers check those of the structures inside it.
void takesOnly(const Json& object, const ParameterNames& names, const std::string& where);

// Checks `value` as an attribute value of the protocol and rewrites its number in canonical
// form; throws a ValidationException naming `attribute` when it is not one.
void normalizeValue(Json& value, const std::string& attribute);
// Every attribute of an item so.
void normalizeItem(Json& item);
bool sameValue(const Json& a, const Json& b);
const char* kindOf(const Json& value);
// The size the service counts for an item: names and values in bytes (a number about one byte
// for two digits).
std::size_t itemSize(const Json& item);
double writeUnits(std::size_t bytes);
double readUnits(std::size_t bytes, bool consistent);
// Throws the ValidationException of an item over 64 KB (`update`: as UpdateItem words it).
void checkItemSize(const Json& item, bool update);
Json project(const Json& item, const Json& attributesToGet);
// Refuses (ValidationException) a list of attributes to get that names one twice.
void checkAttributesToGet(const Json& attributesToGet);

// A key as the rows keep it: the hash key's text, the range key's ordering text ("" in a table
// without one).
struct Key {
    std::string hash, range;
};
// The row text of a key attribute's value (normalized); throws when it is not of the schema's type.
std::string keyText(Json value, const KeyAttribute& attribute, bool range, const std::string& where);
// A key in the 2011 form {"HashKeyElement": V, "RangeKeyElement": V}.
Key keyFromKeyObject(const TableSchema& table, const Json& key);
Key keyOfItem(const TableSchema& table, const Json& item);
// An item's key in the 2011 form.
Json keyObjectOf(const TableSchema& table, const Json& item);

// A stored item as the database's bounds count it: its text's bytes and 64, and the device and
// the client address that wrote it last ("": none).
struct CountedItem {
    std::int64_t bytes = 0;
    std::string device, address;
};

class ItemRows {
public:
    explicit ItemRows(platform::Database& db) : db_(db) {}

    // The item under `key`, and in `counted` (when given) how it counts.
    std::optional<Json> load(const std::string& table, const Key& key, std::optional<CountedItem>* counted = nullptr);
    // How the item under `key` counts (none when there is none), without reading it as JSON.
    std::optional<CountedItem> counted(const std::string& table, const Key& key);
    // Keeps `itemText` under `key`, written by `writer` (the device, "" for none) from `address`
    // (the client's, "" for none).
    void store(const std::string& table, const Key& key, const std::string& itemText, const std::string& writer,
               const std::string& address);
    void erase(const std::string& table, const Key& key);

    struct Selection {
        std::optional<std::string> rangeEquals;  // only the item of this range key
        std::optional<std::string> after;        // items past this range key (in the order asked)
        bool forward = true;                     // by range key upwards
    };
    // Hands the items of one hash key to `take` in range-key order, until it answers false.
    void select(const std::string& table, const std::string& hash, const Selection& selection,
                const std::function<bool(Json&& item)>& take);
    // How many items a table holds and their bytes as stored.
    std::pair<long long, long long> totals(const std::string& table);

private:
    platform::Database& db_;
};

}  // namespace cloud::db
