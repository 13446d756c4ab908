// Text that enters vantoro-cloud and text it prints. What is kept must be UTF-8 (JSON, the
// store's listings and the answers carry it); names shown to other players must also not turn the
// text around them (no direction overrides). A listing never stops at a byte that is not UTF-8
// (a store made before the checks may hold one): it is written as U+FFFD.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/data/json.h"

namespace cloud {

// Calls `take` with each code point of well-formed UTF-8 text (no overlong forms, surrogates or
// values past U+10FFFF), stopping when it answers false. False when the text is not UTF-8 or
// `take` stopped.
bool eachCodePoint(std::string_view text, const std::function<bool(char32_t)>& take);
bool isUtf8(std::string_view text);
// U+202A-U+202E and U+2066-U+2069, which turn the direction of the text that follows.
bool holdsDirectionOverride(std::string_view utf8);

// JSON for the command-line listings, `indent` spaces a level.
std::string listing(const platform::Json& json, int indent = 2);

}  // namespace cloud
