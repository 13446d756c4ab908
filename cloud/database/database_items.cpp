/*
 * Turns attribute values, items and keys from requests into the one form the store keeps, measures
 * and compares them, and reads and writes the rows of database_items. Keys pass through keyText
 * and whole items through normalizeItem, which give numbers one canonical text, so that sameValue
 * and the key lookups can compare plain texts. ItemRows then works on the resulting Key, and its
 * ordered reads rest on the range text that keyText chose. Along with an item it can hand back the
 * row's counted size, writer and address, the figures KeptBytes and checkRoom work with. Bad input
 * and store errors alike leave as a thrown Refusal.
 */
#include "database_items.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "decimal_number.h"
#include "platform/data/statement.h"

namespace cloud::db {

// The helpers down to storeFailure only build a Refusal; the caller throws it. They differ in the
// prefix put before the error's name, which is part of the type the client receives.
Refusal validation(const std::string& message) { return {"com.amazon.coral.validate#ValidationException", message}; }
Refusal serviceRefusal(const std::string& name, const std::string& message) {
    return {"com.amazonaws.dynamodb.v20111205#" + name, message};
}
Refusal coralRefusal(const std::string& name, const std::string& message) {
    return {"com.amazon.coral.service#" + name, message};
}
// Carries its own status, 500, since the failure is the store's and not the request's; the helpers
// above leave the status to Refusal's default.
Refusal storeFailure() { return {"com.amazonaws.dynamodb.v20111205#InternalServerError", "store failure", 500}; }

// A parameter that is not applied is refused by name instead of being ignored, so a client does
// not take an answer for one that honoured it. `where` only words the message.
void takesOnly(const Json& object, const ParameterNames& names, const std::string& where) {
    if (const auto name = untakenMember(object, names))
        throw validation("The local cloud does not apply the parameter " + *name + " of " + where + "; it takes " +
                         listed(names) + ".");
}

// Checks one {"<type>": value} object and rewrites it in place where its type has more than one
// spelling, which here means numbers. It has to run before a value is compared, measured or
// stored, because sameValue, kindOf and itemSize take the shape for granted.
void normalizeValue(Json& value, const std::string& attribute) {
    const std::string where = " (attribute " + attribute + ")";
    if (!value.is_object() || value.size() != 1)
        throw validation("Supplied AttributeValue is empty, must contain exactly one of the supported datatypes" + where);
    const std::string kind = value.begin().key();
    const Json& inner = value.begin().value();
    if (kind == "S") {
        if (!inner.is_string()) throw validation("Start of structure or map found where not expected" + where);
        if (inner.get_ref<const std::string&>().empty())
            throw validation("One or more parameter values were invalid: An AttributeValue may not contain an empty string" + where);
        return;
    }
    if (kind == "N") {
        // A number must arrive as a JSON string; a bare JSON number leaves `problem` empty and so
        // gets the general message.
        std::string problem;
        const auto number = inner.is_string() ? DecimalNumber::parse(inner.get_ref<const std::string&>(), &problem)
                                              : std::nullopt;
        if (!number)
            throw validation((problem.empty() ? "The parameter cannot be converted to a numeric value" : problem) + where);
        // Replaces the whole value, which ends the use of `inner`, a reference into it; the new
        // text comes from `number`, not from `inner`.
        value = Json{{"N", number->text()}};
        return;
    }
    if (kind == "SS") {
        if (!inner.is_array() || inner.empty())
            throw validation("One or more parameter values were invalid: An string set  may not be empty" + where);
        // Refuses a repeated entry instead of merging it. The entries keep the order they came in,
        // which is why sameValue sorts before it compares.
        std::set<std::string> seen;
        for (const auto& entry : inner) {
            if (!entry.is_string() || entry.get_ref<const std::string&>().empty())
                throw validation("One or more parameter values were invalid: An string set may not contain an empty string" + where);
            if (!seen.insert(entry.get<std::string>()).second)
                throw validation("Input collection " + inner.dump() + " contains duplicates." + where);
        }
        return;
    }
    throw validation("The local cloud keeps attribute values of the types S, N and SS; " + kind +
                     " is not answered (number sets NS and the binary types B and BS are refused)" + where);
}

// Rewrites the values in place and stops at the first bad one, so after a refusal the item may be
// partly normalized and should be dropped.
void normalizeItem(Json& item) {
    if (!item.is_object()) throw validation("One or more parameter values were invalid: Item is missing");
    for (auto& [name, value] : item.items()) normalizeValue(value, name);
}

// Sets are equal whatever their order: ["b","a"] matches ["a","b"]. Both values must be normalized
// already, or equal numbers spelled differently would count as different.
bool sameValue(const Json& a, const Json& b) {
    if (a.contains("SS") && b.contains("SS")) {
        auto x = a["SS"].get<std::vector<std::string>>(), y = b["SS"].get<std::vector<std::string>>();
        std::sort(x.begin(), x.end());
        std::sort(y.begin(), y.end());
        return x == y;
    }
    return a == b;  // numbers are kept canonical: equal numbers are equal texts
}

// Expects a normalized value: whatever is neither S nor N is reported as SS.
const char* kindOf(const Json& value) { return value.contains("S") ? "S" : value.contains("N") ? "N" : "SS"; }

// Adds up the attribute names and values in bytes, the size that the item limit is checked
// against. It is not the size KeptBytes counts, which is the stored JSON text plus 64.
std::size_t itemSize(const Json& item) {
    std::size_t size = 0;
    for (const auto& [name, value] : item.items()) {
        size += name.size();
        for (const auto& [kind, inner] : value.items()) {
            if (kind == "N") {
                const auto& text = inner.get_ref<const std::string&>();
                const auto digits = std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
                // Two digits take a byte, an odd one is rounded up, and one byte is added; sign
                // and point do not count. "-12.5" has three digits, so (3 + 1) / 2 + 1 = 3 bytes.
                size += static_cast<std::size_t>(digits + 1) / 2 + 1;
            } else if (inner.is_string()) {
                size += inner.get_ref<const std::string&>().size();
            } else if (inner.is_array()) {
                for (const auto& entry : inner) size += entry.get_ref<const std::string&>().size();
            }
        }
    }
    return size;
}

// Each started kilobyte is a unit, with at least one: 0 and 1024 bytes cost 1, 1025 cost 2.
double writeUnits(std::size_t bytes) { return std::max(1.0, std::ceil(static_cast<double>(bytes) / 1024.0)); }
double readUnits(std::size_t bytes, bool consistent) {
    const double units = std::max(1.0, std::ceil(static_cast<double>(bytes) / 1024.0));
    // A read that need not be consistent costs half, so the least is 0.5, and 1025 bytes cost 1.
    return consistent ? units : units / 2;
}

// An item of exactly kLargestItem passes. `update` changes only the message.
void checkItemSize(const Json& item, bool update) {
    if (itemSize(item) > kLargestItem)
        throw validation(update ? "Item size to update has exceeded the maximum allowed size"
                                : "Item size has exceeded the maximum allowed size");
}

void checkAttributesToGet(const Json& attributesToGet) {
    // Anything but an array means no selection, as in project, which then returns the whole item.
    if (!attributesToGet.is_array()) return;
    std::set<std::string> named;
    for (const auto& name : attributesToGet)
        if (name.is_string() && !named.insert(name.get<std::string>()).second)
            throw validation("One or more parameter values were invalid: Duplicate value in attribute name: " +
                             name.get<std::string>());
}

// Names the item lacks are left out without an error, so the result may be an empty object.
Json project(const Json& item, const Json& attributesToGet) {
    if (!attributesToGet.is_array()) return item;
    Json out = Json::object();
    for (const auto& name : attributesToGet)
        if (name.is_string() && item.contains(name.get<std::string>()))
            out[name.get<std::string>()] = item[name.get<std::string>()];
    return out;
}

// Takes the value as a copy, since normalizeValue may rewrite it and the caller's item must stay
// as it is. The type is checked first so that a mismatch is told as a key error.
std::string keyText(Json value, const KeyAttribute& attribute, bool range, const std::string& where) {
    if (!value.is_object() || !value.contains(attribute.type))
        throw validation("One or more parameter values were invalid: Type mismatch for key " + where);
    normalizeValue(value, where);
    if (attribute.type == "S") return value["S"].get<std::string>();
    std::string problem;
    const auto number = DecimalNumber::parse(value["N"].get_ref<const std::string&>(), &problem);
    // The range column is compared and sorted as stored text in select, so a number there is kept
    // as its orderKey; a hash is only matched for equality, for which the canonical text is
    // enough.
    return range ? number->orderKey() : number->text();
}

Key keyFromKeyObject(const TableSchema& table, const Json& key) {
    // The range element must be present exactly when the table has a range key, and the size check
    // refuses further members: a key with only HashKeyElement fails on a table with a range key.
    if (!key.is_object() || !key.contains("HashKeyElement") || key.contains("RangeKeyElement") != table.rangeKey.has_value() ||
        key.size() != (table.rangeKey ? 2u : 1u))
        throw validation("The provided key element does not match the schema");
    Key k{keyText(key["HashKeyElement"], table.hashKey, false, "HashKeyElement"), ""};
    if (table.rangeKey) k.range = keyText(key["RangeKeyElement"], *table.rangeKey, true, "RangeKeyElement");
    return k;
}

// Gives the same Key as keyFromKeyObject does for the same values, since both go through keyText;
// a put and a later get therefore meet in one row.
Key keyOfItem(const TableSchema& table, const Json& item) {
    Key k;
    for (const KeyAttribute* attribute : {&table.hashKey, table.rangeKey ? &*table.rangeKey : nullptr}) {
        if (attribute == nullptr) continue;
        if (!item.contains(attribute->name))
            throw validation("One or more parameter values were invalid: Missing the key " + attribute->name + " in the item");
        (attribute == &table.hashKey ? k.hash : k.range) =
            keyText(item[attribute->name], *attribute, attribute != &table.hashKey, attribute->name);
    }
    return k;
}

// Expects an item that holds its key attributes, as keyOfItem demands; it does not check again.
// Numbers come back as the item has them, not as orderKey texts.
Json keyObjectOf(const TableSchema& table, const Json& item) {
    Json key{{"HashKeyElement", item[table.hashKey.name]}};
    if (table.rangeKey) key["RangeKeyElement"] = item[table.rangeKey->name];
    return key;
}

namespace {

// How a row of (length(CAST(item AS BLOB)) + 64, writer, writer_address) from `first` on counts.
CountedItem countedAt(platform::Statement& s, int first) {
    // A NULL writer or address reads as "", the reverse of what store does when it binds an empty
    // one as NULL.
    return {s.columnInt64(first), s.isNull(first + 1) ? "" : s.columnText(first + 1),
            s.isNull(first + 2) ? "" : s.columnText(first + 2)};
}

// `columns` of the row of `table` under `key`, the statement standing on it; none without one.
std::optional<platform::Statement> rowAt(platform::Database& db, const std::string& columns, const std::string& table,
                                         const Key& k) {
    // `columns` becomes part of the SQL, so callers pass fixed lists; the table and key parts are
    // bound.
    auto s = db.prepare("SELECT " + columns + " FROM database_items WHERE table_name = ?1 AND hash = ?2 AND range = ?3");
    if (!s.isValid() || !s.bindText(1, table) || !s.bindText(2, k.hash) || !s.bindText(3, k.range)) throw storeFailure();
    const auto step = s.step();
    if (step == platform::Statement::Step::Error) throw storeFailure();
    if (step == platform::Statement::Step::Done) return std::nullopt;
    // The statement is returned still standing on its row, so the caller can read the columns
    // without stepping again.
    return s;
}

// The cast makes length count bytes; on text SQLite would count characters. The order of the three
// columns is the one countedAt reads from `first` on.
constexpr const char* kCountedColumns = "length(CAST(item AS BLOB)) + 64, writer, writer_address";

}  // namespace

std::optional<Json> ItemRows::load(const std::string& table, const Key& k, std::optional<CountedItem>* counted) {
    auto s = rowAt(db_, std::string("item, ") + kCountedColumns, table, k);
    if (!s) return std::nullopt;
    // The item is column 0, so the counted columns start at 1. Without a row `counted` is left
    // untouched.
    if (counted) *counted = countedAt(*s, 1);
    return platform::parseJson(s->columnText(0), "stored item");
}

// For callers that need only what the row counts for: the item's text is neither fetched nor
// parsed.
std::optional<CountedItem> ItemRows::counted(const std::string& table, const Key& k) {
    auto s = rowAt(db_, kCountedColumns, table, k);
    if (!s) return std::nullopt;
    return countedAt(*s, 0);
}

void ItemRows::store(const std::string& table, const Key& k, const std::string& itemText, const std::string& writer,
                     const std::string& address) {
    // One statement both inserts and replaces. On a replace the writer and address change with the
    // item, so it counts from then on for whoever wrote it last. The totals in KeptBytes are not
    // touched here; the caller tells them.
    auto s = db_.prepare(
        "INSERT INTO database_items (table_name, hash, range, item, writer, writer_address) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (table_name, hash, range) DO UPDATE SET item = excluded.item, "
        "writer = excluded.writer, writer_address = excluded.writer_address");
    if (!s.isValid() || !s.bindText(1, table) || !s.bindText(2, k.hash) || !s.bindText(3, k.range) ||
        !s.bindText(4, itemText) || !(writer.empty() ? s.bindNull(5) : s.bindText(5, writer)) ||
        !(address.empty() ? s.bindNull(6) : s.bindText(6, address)) || s.step() != platform::Statement::Step::Done)
        throw storeFailure();
}

void ItemRows::erase(const std::string& table, const Key& k) {
    // Deleting a key that has no row also ends in Done, so it is no failure.
    auto s = db_.prepare("DELETE FROM database_items WHERE table_name = ?1 AND hash = ?2 AND range = ?3");
    if (!s.isValid() || !s.bindText(1, table) || !s.bindText(2, k.hash) || !s.bindText(3, k.range) ||
        s.step() != platform::Statement::Step::Done)
        throw storeFailure();
}

void ItemRows::select(const std::string& table, const std::string& hash, const Selection& selection,
                      const std::function<bool(Json&& item)>& take) {
    // The placeholders have fixed numbers, so either condition can be absent without shifting the
    // other; each is bound below only when its condition was added.
    std::string sql = "SELECT item FROM database_items WHERE table_name = ?1 AND hash = ?2";
    if (selection.rangeEquals) sql += " AND range = ?3";
    // `after` is exclusive and follows the direction: going on from "b" gives ranges above "b"
    // forward and below it backward, so the row last seen is not repeated.
    if (selection.after) sql += selection.forward ? " AND range > ?4" : " AND range < ?4";
    sql += selection.forward ? " ORDER BY range" : " ORDER BY range DESC";
    auto s = db_.prepare(sql);
    if (!s.isValid() || !s.bindText(1, table) || !s.bindText(2, hash) ||
        (selection.rangeEquals && !s.bindText(3, *selection.rangeEquals)) ||
        (selection.after && !s.bindText(4, *selection.after)))
        throw storeFailure();
    platform::Statement::Step step;
    while ((step = s.step()) == platform::Statement::Step::Row) {
        auto item = platform::parseJson(s.columnText(0), "stored item");
        // `take` returns false to end the read early, and the remaining rows are not fetched.
        if (item && !take(std::move(*item))) return;
    }
    // The loop ends on Done as well as on Error; without this check a broken read would pass for a
    // complete one.
    if (step == platform::Statement::Step::Error) throw storeFailure();
}

std::pair<long long, long long> ItemRows::totals(const std::string& table) {
    // SUM over no rows is NULL, which COALESCE turns into 0. The aggregate yields one row even for
    // an empty table, so anything but Row is a failure.
    auto s = db_.prepare("SELECT COUNT(*), COALESCE(SUM(length(item)), 0) FROM database_items WHERE table_name = ?1");
    if (!s.isValid() || !s.bindText(1, table) || s.step() != platform::Statement::Step::Row) throw storeFailure();
    return {s.columnInt64(0), s.columnInt64(1)};
}

}  // namespace cloud::db
