// A value of a cloud table item as the database service hands it back: a string (S), a number
// (N, carried as its text) or a string set (SS). Items read from the cloud are dictionaries of
// them. The cloud client's own value type.
#pragma once
#include <map>
#include <optional>
#include <string>

#include "platform/cloud/cloud_value.h"

using AttributeValue = platform::CloudAttributeValue;

// An item whose every value is a string (what the game writes) in the form read back.
inline platform::CloudItem itemDeTextos(const std::map<std::string, std::string>& atributos) {
    platform::CloudItem item;
    for (const auto& [chave, valor] : atributos) item[chave] = AttributeValue::string(valor);
    return item;
}
