// Value: one node of a property list (dictionary, array, string, integer, real, boolean, date,
// data), plus the two kinds that only make sense inside keyed archives: a UID reference and an
// archivable object of our own. Values are plain copyable data; lookups that miss answer a null
// Value instead of failing, so reading stored settings needs no checks at every step.
// Depends on nothing but the standard library.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace platform {

using Bytes = std::string;  // raw bytes, as elsewhere in the platform layer

class Archivable;

// A reference to an entry of a keyed archive's object table.
struct Uid {
    std::uint64_t index = 0;
    bool operator==(const Uid&) const = default;
};

class Value {
public:
    using Array = std::vector<Value>;
    using Dict = std::map<std::string, Value>;

    enum class Kind { Null, Bool, Integer, Real, String, Date, Data, Array, Dict, Uid, Object };

    Value() = default;
    Value(bool b) : v_(b) {}
    template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
    Value(I i) : v_(static_cast<std::int64_t>(i)) {}
    Value(double d) : v_(d) {}
    Value(float f) : v_(static_cast<double>(f)) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(Array a) : v_(std::move(a)) {}
    Value(Dict d) : v_(std::move(d)) {}
    Value(Uid u) : v_(u) {}
    Value(std::shared_ptr<Archivable> object);
    template <class T, std::enable_if_t<std::is_base_of_v<Archivable, T>, int> = 0>
    Value(std::shared_ptr<T> object) : Value(std::shared_ptr<Archivable>(std::move(object))) {}

    // Kinds that share a C++ type with another kind are made by name.
    static Value date(double secondsSince2001) { return Value(DateBox{secondsSince2001}); }
    static Value data(Bytes bytes) { return Value(DataBox{std::move(bytes)}); }

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    // "integer", "dictionary", ... for log lines.
    const char* kindName() const;

    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isInteger() const { return kind() == Kind::Integer; }
    bool isReal() const { return kind() == Kind::Real; }
    bool isNumber() const { return isBool() || isInteger() || isReal(); }
    bool isString() const { return kind() == Kind::String; }
    bool isDate() const { return kind() == Kind::Date; }
    bool isData() const { return kind() == Kind::Data; }
    bool isArray() const { return kind() == Kind::Array; }
    bool isDict() const { return kind() == Kind::Dict; }
    bool isUid() const { return kind() == Kind::Uid; }
    bool isObject() const { return kind() == Kind::Object; }

    // Numbers convert among themselves as stored numbers do (a real truncates toward zero, a
    // boolean is 0 or 1, any non-zero number is true); other kinds give the default.
    bool asBool(bool fallback = false) const;
    std::int64_t asInteger(std::int64_t fallback = 0) const;
    double asReal(double fallback = 0.0) const;
    double asDate(double fallback = 0.0) const;
    // References into the value; an empty string/bytes/array/dictionary when the kind differs.
    // On a temporary Value they hand the contents over by value, so that
    // `for (auto& x : decoder.decodeValue("list").asArray())` does not refer to a dead Value.
    const std::string& asString() const&;
    const Bytes& asData() const&;
    const Array& asArray() const&;
    const Dict& asDict() const&;
    std::string asString() &&;
    Bytes asData() &&;
    Array asArray() &&;
    Dict asDict() &&;
    Uid asUid() const;
    std::shared_ptr<Archivable> asObject() const;
    template <class T>
    std::shared_ptr<T> objectAs() const { return std::dynamic_pointer_cast<T>(asObject()); }

    // Lookups: a null Value when this is not a dictionary/array or the entry is missing.
    // On a temporary Value the entry is moved out, for the same reason as above.
    const Value& operator[](std::string_view key) const&;
    const Value& operator[](std::size_t index) const&;
    const Value& operator[](int index) const&;
    Value operator[](std::string_view key) &&;
    Value operator[](std::size_t index) &&;
    Value operator[](int index) &&;
    bool contains(std::string_view key) const;
    // Entries of an array or dictionary, 0 for other kinds.
    std::size_t size() const;

    // Building: a null Value becomes a dictionary (set) or an array (append) first.
    // Returns false, changing nothing, when this is of another kind.
    bool set(std::string key, Value value);
    bool append(Value value);
    bool erase(std::string_view key);

    // Same kind and same contents; objects compare by identity.
    bool operator==(const Value& other) const;

    // Readable one-line rendering for test messages and log lines.
    std::string describe() const;

private:
    struct DateBox {
        double seconds = 0.0;
        bool operator==(const DateBox&) const = default;
    };
    struct DataBox {
        Bytes bytes;
        bool operator==(const DataBox&) const = default;
    };
    explicit Value(DateBox d) : v_(d) {}
    explicit Value(DataBox d) : v_(std::move(d)) {}

    // Order matches Kind.
    std::variant<std::monostate, bool, std::int64_t, double, std::string, DateBox, DataBox, Array, Dict, Uid,
                 std::shared_ptr<Archivable>>
        v_;
};

}  // namespace platform
