// Values of the cloud database's items as the JSON protocol of version 2011-12-05 writes them:
// a string {"S": "..."}, a number {"N": "12"} (carried as its text) or a string set
// {"SS": ["a", "b"]}. An item is a map of attribute names to values; a key is the hash key
// element and, for tables with a range key, the range key element.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/data/json.h"

namespace platform {

struct CloudAttributeValue {
    std::optional<std::string> s;                // string value
    std::optional<std::string> n;                // number value, as its text
    std::optional<std::vector<std::string>> ss;  // string set

    static CloudAttributeValue string(std::string text) { return {std::move(text), std::nullopt, std::nullopt}; }
    static CloudAttributeValue number(std::string text) { return {std::nullopt, std::move(text), std::nullopt}; }
    static CloudAttributeValue stringSet(std::vector<std::string> set) {
        return {std::nullopt, std::nullopt, std::move(set)};
    }
    bool operator==(const CloudAttributeValue&) const = default;
};

using CloudItem = std::map<std::string, CloudAttributeValue>;

struct CloudKey {
    CloudAttributeValue hashKeyElement;
    std::optional<CloudAttributeValue> rangeKeyElement;
    bool operator==(const CloudKey&) const = default;
};

// One entry of "Expected": the attribute must hold `value`, or, without a value, must not exist.
struct CloudExpectedValue {
    std::optional<CloudAttributeValue> value;
    static CloudExpectedValue equals(CloudAttributeValue v) { return {std::move(v)}; }
    static CloudExpectedValue absent() { return {std::nullopt}; }
};
using CloudExpected = std::map<std::string, CloudExpectedValue>;

// One entry of "AttributeUpdates": "PUT", "ADD" or "DELETE", with a value or (DELETE) none.
struct CloudAttributeUpdate {
    std::optional<CloudAttributeValue> value;
    std::string action = "PUT";
};
using CloudAttributeUpdates = std::map<std::string, CloudAttributeUpdate>;

Json cloudValueToJson(const CloudAttributeValue& value);
// Nothing when `json` is not one of the three forms.
std::optional<CloudAttributeValue> cloudValueFromJson(const Json& json);
Json cloudItemToJson(const CloudItem& item);
// Attributes of other kinds are left out.
CloudItem cloudItemFromJson(const Json& json);
Json cloudKeyToJson(const CloudKey& key);
std::optional<CloudKey> cloudKeyFromJson(const Json& json);

}  // namespace platform
