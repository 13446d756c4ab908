/*
 * Converts a document value into a typed property, with one overload per target type. The result
 * tells whether the value was taken, and a refused value leaves the target untouched, so a default
 * set beforehand survives. Single values pass isSingle and then the readers for their kind; lists
 * are built entry by entry with the single-value overloads.
 */
#include "services/remote_config/remote_value.h"

#include "services/remote_config/json_values.h"

namespace remote_config {

namespace {
// A single value: a truth, a number or a text (null, lists and objects are not).
bool isSingle(const platform::Json& value) { return value.is_boolean() || value.is_number() || value.is_string(); }
}  // namespace

bool readRemoteValue(const platform::Json& value, bool& into) {
    if (!isSingle(value)) return false;
    if (value.is_boolean()) into = value.get<bool>();
    else if (value.is_string()) into = boolValueOfText(value.get_ref<const std::string&>());
    else into = value.get<double>() != 0.0;
    return true;
}

bool readRemoteValue(const platform::Json& value, int& into) {
    if (!isSingle(value)) return false;
    // A text without a number still counts as read: "abc" returns true and sets 0.
    into = intValueOf(value);
    return true;
}

bool readRemoteValue(const platform::Json& value, double& into) {
    if (!isSingle(value)) return false;
    if (value.is_boolean()) into = value.get<bool>() ? 1.0 : 0.0;
    else if (value.is_string()) into = doubleValueOfText(value.get_ref<const std::string&>());
    else into = value.get<double>();
    return true;
}

bool readRemoteValue(const platform::Json& value, float& into) {
    // The local double lets the conversion rules stay in one overload and keeps into unwritten on
    // refusal.
    double d = 0;
    if (!readRemoteValue(value, d)) return false;
    into = static_cast<float>(d);
    return true;
}

bool readRemoteValue(const platform::Json& value, std::string& into) {
    if (!isSingle(value)) return false;
    // Texts are taken as they are, since dump() would add quotes and escapes.
    if (value.is_string()) {
        into = value.get<std::string>();
    } else if (value.is_boolean()) {
        into = value.get<bool>() ? "1" : "0";
    } else {
        into = value.dump();  // a number as the document writes it: "90", "0.5"
    }
    return true;
}

bool readRemoteValue(const platform::Json& value, std::vector<int>& into) {
    if (!value.is_array()) return false;
    // Entries gather in a local list, so one refused entry, such as the null in [1, null], refuses
    // the whole list and keeps the old one. An empty array is accepted and empties the target.
    std::vector<int> list;
    for (const platform::Json& entry : value) {
        int n = 0;
        if (!readRemoteValue(entry, n)) return false;
        list.push_back(n);
    }
    into = std::move(list);
    return true;
}

bool readRemoteValue(const platform::Json& value, std::vector<std::string>& into) {
    if (!value.is_array()) return false;
    std::vector<std::string> list;
    for (const platform::Json& entry : value) {
        std::string text;
        if (!readRemoteValue(entry, text)) return false;
        list.push_back(std::move(text));
    }
    into = std::move(list);
    return true;
}

bool readRemoteValue(const platform::Json& value, platform::Json& into) {
    // Null is accepted here, unlike in the other overloads.
    into = value;
    return true;
}

}  // namespace remote_config
