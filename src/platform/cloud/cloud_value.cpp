/*
 * Converts the database's values, items and keys to the JSON of its protocol and back. Items and
 * keys are built from the single-value functions, so the three value forms are decided in one
 * place. Reading checks every shape and answers nothing for one it does not know; an item then
 * goes on without that attribute, while a key is refused whole.
 */
#include "platform/cloud/cloud_value.h"

namespace platform {

// The first field set wins, in the order s, n, ss; with none set the result is {}, which
// cloudValueFromJson does not read back.
Json cloudValueToJson(const CloudAttributeValue& value) {
    if (value.s) return Json{{"S", *value.s}};
    if (value.n) return Json{{"N", *value.n}};
    if (value.ss) return Json{{"SS", *value.ss}};
    return Json::object();
}

std::optional<CloudAttributeValue> cloudValueFromJson(const Json& json) {
    // Exactly one member is required, because only begin() is looked at below and an empty object
    // has none.
    if (!json.is_object() || json.size() != 1) return std::nullopt;
    const std::string kind = json.begin().key();
    const Json& inner = json.begin().value();
    if (kind == "S" && inner.is_string()) return CloudAttributeValue::string(inner.get<std::string>());
    if (kind == "N" && inner.is_string()) return CloudAttributeValue::number(inner.get<std::string>());
    if (kind == "SS" && inner.is_array()) {
        std::vector<std::string> set;
        for (const auto& entry : inner) {
            if (!entry.is_string()) return std::nullopt;
            set.push_back(entry.get<std::string>());
        }
        return CloudAttributeValue::stringSet(std::move(set));
    }
    return std::nullopt;
}

Json cloudItemToJson(const CloudItem& item) {
    Json json = Json::object();
    for (const auto& [name, value] : item) json[name] = cloudValueToJson(value);
    return json;
}

CloudItem cloudItemFromJson(const Json& json) {
    CloudItem item;
    if (!json.is_object()) return item;
    for (const auto& [name, value] : json.items())
        if (auto v = cloudValueFromJson(value)) item.emplace(name, std::move(*v));
    return item;
}

Json cloudKeyToJson(const CloudKey& key) {
    Json json{{"HashKeyElement", cloudValueToJson(key.hashKeyElement)}};
    if (key.rangeKeyElement) json["RangeKeyElement"] = cloudValueToJson(*key.rangeKeyElement);
    return json;
}

std::optional<CloudKey> cloudKeyFromJson(const Json& json) {
    if (!json.is_object() || !json.contains("HashKeyElement")) return std::nullopt;
    auto hash = cloudValueFromJson(json["HashKeyElement"]);
    if (!hash) return std::nullopt;
    CloudKey key{std::move(*hash), std::nullopt};
    if (json.contains("RangeKeyElement")) {
        key.rangeKeyElement = cloudValueFromJson(json["RangeKeyElement"]);
        // An unreadable range element must not shrink the key to its hash element alone, which
        // would be a different key.
        if (!key.rangeKeyElement) return std::nullopt;
    }
    return key;
}

}  // namespace platform
