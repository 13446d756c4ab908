// Small readings of JSON values shared by the remote configuration and the A/B tests: the
// dotted key-path walk of a section, the integer a value reads as, and the name of a value's
// kind for log lines.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/data/json.h"

namespace remote_config {

// The member reached by a key path: "a.b" is member "b" of member "a". Nothing when a step
// is missing or is not an object.
const platform::Json* valueAtKeyPath(const platform::Json& section, std::string_view keyPath);

// The integer a value reads as, the way stored numbers and texts are read as integers: a
// number toward zero (saturated to the 32-bit range), a truth as 0 or 1, a text by its
// leading blanks, sign and digits (0 when it has none); anything else 0.
std::int32_t intValueOf(const platform::Json& value);
// The same reading of a text.
std::int32_t intValueOfText(std::string_view text);
// A text read as a truth the way stored texts always were: after leading blanks, a sign and
// zeros, true when it goes on with Y, y, T, t or a digit 1 to 9 ("1", "yes", "true"), else false.
bool boolValueOfText(std::string_view text);
// A text read as a real: its leading blanks, then the longest decimal number it starts with
// ("90", "-1.5e3", "2.5 s"); 0 when it starts with none.
double doubleValueOfText(std::string_view text);

// The pieces of `text` between the separators: "a,,b" gives "a", "", "b"; "" gives one "".
std::vector<std::string> splitText(const std::string& text, char separator);

// "a number", "a text", "a list", "an object", "a truth" or "null", for log lines.
const char* kindName(const platform::Json& value);

}  // namespace remote_config
