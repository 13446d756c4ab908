// Text helpers of the multiplayer code: UTF-8 code points, Unicode letters and digits, lower
// case, percent escapes, and numbers read from the start of a text the way stored texts are
// read as numbers. Internal to the multiplayer library.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace multiplayer_text {

// The code points of `text`; nothing when it is not valid UTF-8.
std::optional<std::vector<char32_t>> codePoints(std::string_view text);
void appendUtf8(std::string& out, char32_t codePoint);
// A letter or digit of any script, or the underscore: what a regular expression's \w takes.
bool isWordCharacter(char32_t codePoint);
// Each code point in lower case (simple case mapping).
std::string lowerCase(std::string_view text);
// Undoes %XX escapes; nothing when an escape is broken or the result is not UTF-8.
std::optional<std::string> percentDecode(std::string_view text);
// Blanks, tabs and line breaks removed at both ends.
std::string trimBlanksAndLineBreaks(std::string_view text);

// The number at the start of `text` (leading blanks skipped, then a sign and digits); 0 when
// the text does not start with one. Integers beyond int are clamped.
int intFromText(std::string_view text);
float floatFromText(std::string_view text);
// True for a leading "Y", "y", "T", "t" or digit 1-9 (after blanks, a sign and leading zeros).
bool boolFromText(std::string_view text);

}  // namespace multiplayer_text
