// Value accessors, comparison and a readable rendering.
#include "platform/storage/plist_value.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace platform {

namespace {
// The shared answer of failed lookups. Returning it by reference lets lookups be chained, as in
// v["a"]["b"], whatever kinds are met on the way. It is never freed, so such a reference stays
// valid during program exit too.
const Value& nullValue() {
    static const Value* v = new Value();
    return *v;
}

// A real converted to an integer the way a stored number answers for its integer value:
// truncated toward zero and clamped, never undefined for NaN or huge values.
std::int64_t truncateReal(double d) {
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(d)) return 0;
    // The bound is 2^63, one more than the largest int64, which a double cannot hold exactly;
    // hence >= and not >. Within the bounds, 2.9 gives 2 and -2.9 gives -2.
    if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}
}  // namespace

Value::Value(std::shared_ptr<Archivable> object) {
    // A null pointer leaves the value null, so code that finds the kind Object can use the pointer
    // unchecked.
    if (object) v_ = std::move(object);
}

const char* Value::kindName() const {
    switch (kind()) {
        case Kind::Null: return "null";
        case Kind::Bool: return "boolean";
        case Kind::Integer: return "integer";
        case Kind::Real: return "real";
        case Kind::String: return "string";
        case Kind::Date: return "date";
        case Kind::Data: return "data";
        case Kind::Array: return "array";
        case Kind::Dict: return "dictionary";
        case Kind::Uid: return "uid";
        case Kind::Object: return "object";
    }
    return "?";
}

// The fallback is for kinds that are no number, not for zero. Strings are not parsed: "1" gives
// the fallback.
bool Value::asBool(bool fallback) const {
    switch (kind()) {
        case Kind::Bool: return std::get<bool>(v_);
        case Kind::Integer: return std::get<std::int64_t>(v_) != 0;
        case Kind::Real: return std::get<double>(v_) != 0.0;
        default: return fallback;
    }
}

std::int64_t Value::asInteger(std::int64_t fallback) const {
    switch (kind()) {
        case Kind::Bool: return std::get<bool>(v_) ? 1 : 0;
        case Kind::Integer: return std::get<std::int64_t>(v_);
        case Kind::Real: return truncateReal(std::get<double>(v_));
        default: return fallback;
    }
}

double Value::asReal(double fallback) const {
    switch (kind()) {
        case Kind::Bool: return std::get<bool>(v_) ? 1.0 : 0.0;
        // Integers beyond 2^53 may be rounded: 9007199254740993 becomes 9007199254740992.
        case Kind::Integer: return static_cast<double>(std::get<std::int64_t>(v_));
        case Kind::Real: return std::get<double>(v_);
        default: return fallback;
    }
}

// A plain real is not taken for a date; it gives the fallback.
double Value::asDate(double fallback) const {
    return isDate() ? std::get<DateBox>(v_).seconds : fallback;
}

// The reference points into this value, or to a shared empty string for any other kind.
// Temporaries use the overload below that returns by value, so that no reference outlives them.
const std::string& Value::asString() const& {
    static const std::string* empty = new std::string();
    return isString() ? std::get<std::string>(v_) : *empty;
}

const Bytes& Value::asData() const& {
    static const Bytes* empty = new Bytes();
    return isData() ? std::get<DataBox>(v_).bytes : *empty;
}

// Any other kind gives an empty array, so a loop over the result simply does nothing. The archive
// reader's countOf relies on this when it loops over both asArray and asDict of one value.
const Value::Array& Value::asArray() const& {
    static const Array* empty = new Array();
    return isArray() ? std::get<Array>(v_) : *empty;
}

const Value::Dict& Value::asDict() const& {
    static const Dict* empty = new Dict();
    return isDict() ? std::get<Dict>(v_) : *empty;
}

std::string Value::asString() && { return isString() ? std::move(std::get<std::string>(v_)) : std::string(); }

Bytes Value::asData() && { return isData() ? std::move(std::get<DataBox>(v_).bytes) : Bytes(); }

Value::Array Value::asArray() && { return isArray() ? std::move(std::get<Array>(v_)) : Value::Array(); }

Value::Dict Value::asDict() && { return isDict() ? std::move(std::get<Dict>(v_)) : Value::Dict(); }

Uid Value::asUid() const { return isUid() ? std::get<Uid>(v_) : Uid{}; }

std::shared_ptr<Archivable> Value::asObject() const {
    return isObject() ? std::get<std::shared_ptr<Archivable>>(v_) : nullptr;
}

// A missing key and a key that holds null look the same here; contains tells them apart.
const Value& Value::operator[](std::string_view key) const& {
    if (!isDict()) return nullValue();
    const auto& d = std::get<Dict>(v_);
    auto it = d.find(std::string(key));
    return it == d.end() ? nullValue() : it->second;
}

const Value& Value::operator[](std::size_t index) const& {
    if (!isArray()) return nullValue();
    const auto& a = std::get<Array>(v_);
    return index < a.size() ? a[index] : nullValue();
}

// Negative indices are caught before the cast, which would turn -1 into a huge position.
const Value& Value::operator[](int index) const& {
    return index < 0 ? nullValue() : (*this)[static_cast<std::size_t>(index)];
}

// The entry is moved out of the temporary, so the result stays valid after the temporary is gone.
Value Value::operator[](std::string_view key) && {
    if (!isDict()) return Value();
    auto& d = std::get<Dict>(v_);
    auto it = d.find(std::string(key));
    return it == d.end() ? Value() : std::move(it->second);
}

Value Value::operator[](std::size_t index) && {
    if (!isArray()) return Value();
    auto& a = std::get<Array>(v_);
    return index < a.size() ? std::move(a[index]) : Value();
}

Value Value::operator[](int index) && {
    // Without std::move, *this would be an lvalue and the entry would be copied by the const
    // overload.
    return index < 0 ? Value() : std::move(*this)[static_cast<std::size_t>(index)];
}

bool Value::contains(std::string_view key) const {
    return isDict() && std::get<Dict>(v_).count(std::string(key)) != 0;
}

// Counts elements or entries only; strings and data give 0, not their length.
std::size_t Value::size() const {
    if (isArray()) return std::get<Array>(v_).size();
    if (isDict()) return std::get<Dict>(v_).size();
    return 0;
}

// A null value turns into a dictionary first, so one can be built up from Value(). Any other kind
// is left unchanged and gives false. An existing key gets the new value.
bool Value::set(std::string key, Value value) {
    if (isNull()) v_ = Dict();
    if (!isDict()) return false;
    std::get<Dict>(v_).insert_or_assign(std::move(key), std::move(value));
    return true;
}

// Like set, but null turns into an array.
bool Value::append(Value value) {
    if (isNull()) v_ = Array();
    if (!isArray()) return false;
    std::get<Array>(v_).push_back(std::move(value));
    return true;
}

bool Value::erase(std::string_view key) {
    return isDict() && std::get<Dict>(v_).erase(std::string(key)) != 0;
}

// Both the kind and the content must match: integer 1 differs from real 1.0. Objects are equal
// only when they are the same object.
bool Value::operator==(const Value& other) const { return v_ == other.v_; }

// Meant for people, not for parsing back: quotes inside strings are not escaped, and data and
// objects are not spelled out.
std::string Value::describe() const {
    char buf[64];
    switch (kind()) {
        case Kind::Null: return "null";
        case Kind::Bool: return std::get<bool>(v_) ? "true" : "false";
        case Kind::Integer: return std::to_string(std::get<std::int64_t>(v_));
        case Kind::Real:
            // 17 significant digits are enough to tell any two doubles apart.
            std::snprintf(buf, sizeof buf, "%.17g", std::get<double>(v_));
            return buf;
        case Kind::String: return "\"" + std::get<std::string>(v_) + "\"";
        case Kind::Date:
            std::snprintf(buf, sizeof buf, "date(%.6f)", std::get<DateBox>(v_).seconds);
            return buf;
        case Kind::Data: return "data(" + std::to_string(std::get<DataBox>(v_).bytes.size()) + " bytes)";
        case Kind::Uid: return "uid(" + std::to_string(std::get<Uid>(v_).index) + ")";
        case Kind::Object: return "object";
        case Kind::Array: {
            std::string out = "[";
            // The text starts as "[" with length 1, so the separator appears only from the second
            // item on: [1, 2].
            for (const auto& item : std::get<Array>(v_)) out += (out.size() > 1 ? ", " : "") + item.describe();
            return out + "]";
        }
        case Kind::Dict: {
            std::string out = "{";
            for (const auto& [k, item] : std::get<Dict>(v_))
                out += (out.size() > 1 ? ", " : "") + ("\"" + k + "\": ") + item.describe();
            return out + "}";
        }
    }
    return "?";
}

}  // namespace platform
