// A value of a cloud table item as the database service hands it back: a string (S) or a
// number (N), each carried as text. Items read from the cloud are dictionaries of them.
#pragma once
#include <map>
#include <optional>
#include <string>

struct AttributeValue {
    std::optional<std::string> s;  // string value
    std::optional<std::string> n;  // number value, as its text

    static AttributeValue string(std::string text) { return {std::move(text), std::nullopt}; }
    static AttributeValue number(std::string text) { return {std::nullopt, std::move(text)}; }
};

using ItemDaNuvem = std::map<std::string, AttributeValue>;

// An item whose every value is a string (what the game writes) in the form read back.
inline ItemDaNuvem itemDeTextos(const std::map<std::string, std::string>& atributos) {
    ItemDaNuvem item;
    for (const auto& [chave, valor] : atributos) item[chave] = AttributeValue::string(valor);
    return item;
}
