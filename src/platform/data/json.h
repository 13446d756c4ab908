// JSON for the platform and the game: nlohmann::json, with reading and writing that never
// throw. A parse failure gives an empty optional and one log line that says where the
// text went wrong (the text itself is not logged: it may hold credentials).
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {

using Json = nlohmann::json;
// A JSON object that keeps its members in the order they were added (records whose field
// order is part of their format).
using OrderedJson = nlohmann::ordered_json;

// Parses `text`. On failure: nothing, a log line naming `context` (for example the file or
// request the text came from) and the byte position, and, when `error` is given, the parser's
// full message in it.
std::optional<Json> parseJson(std::string_view text, std::string_view context = {}, std::string* error = nullptr);

// Compact text (or indented by `indent` spaces when indent >= 0). Invalid UTF-8 in
// strings is replaced by U+FFFD instead of throwing.
std::string writeJson(const Json& value, int indent = -1);
std::string writeJson(const OrderedJson& value, int indent = -1);

}  // namespace platform
