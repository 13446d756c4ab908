/*
 * Works with plain finds on the text and no parser; a find that fails ends in nullopt, and a hit
 * is copied out, so it outlives the text.
 */
#include "Multiplayer/JSONUtilities.h"

std::optional<std::string> JSONUtilities::getJSONElement(std::string_view json, std::string_view element) {
    if (element.empty()) return std::nullopt;
    const size_t name = json.find(element);
    if (name == std::string_view::npos) return std::nullopt;
    const size_t open = json.find('"', name);
    if (open == std::string_view::npos) return std::nullopt;
    const size_t close = json.find('"', open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(json.substr(open + 1, close - open - 1));
}
