// Text that enters vantoro-cloud and text it prints. What is kept must be UTF-8 (JSON, the
// store's listings and the answers carry it); names shown to other players must also show what
// they are: nothing that turns the text around them, breaks its line or hides between its
// letters, and at least one character that can be seen. A listing never stops at a byte that is
// not UTF-8 (a store made before the checks may hold one): it is written as U+FFFD.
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

// Text safe inside an XML or HTML element or a quoted attribute: & < > " ' as references, and a
// carriage return as &#xD; so that a reader's line-end handling keeps it.
std::string markupEscaped(std::string_view text);

// Why `name` cannot be the name of a social user, or "" when it can. Stricter than the game's
// check of a game link's name (platform::isShowableName, which the short links use), a name is
// UTF-8 without control characters (C0, DEL, C1), line or paragraph separators, noncharacters, direction
// overrides, embeddings, isolates or marks (LRM, RLM, ALM), or characters that take no room
// between letters (zero-width spaces, word joiners, the byte-order mark, soft hyphens, the
// invisible operators and fillers), and it has at least one visible character (not only spaces,
// NBSP and the like). The zero-width joiner and non-joiner stay allowed: scripts such as Persian
// and the emoji's sequences are written with them, as are the variation selectors and tags.
std::string nameProblem(std::string_view name);

// JSON for the command-line listings, `indent` spaces a level.
std::string listing(const platform::Json& json, int indent = 2);

}  // namespace cloud
