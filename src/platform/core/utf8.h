// UTF-8 text as people see it: its code points, and what they show. Text that names someone to
// other people (a player's name in a link, a social user's name) must be well-formed UTF-8, hold
// no control character, not break its line nor turn the direction of the text around it, and
// show something. The game and vantoro-cloud check names with these alike. Any thread.
#pragma once
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

// The code points of `text`; nothing when it is not well-formed UTF-8 (a stray or missing
// continuation byte, an overlong form, a surrogate, a value past U+10FFFF).
std::optional<std::vector<char32_t>> utf8CodePoints(std::string_view text);

// A C0 or C1 control character (U+0000-U+001F, U+007F-U+009F).
bool isControlCodePoint(char32_t code);
// The line and paragraph separators (U+2028, U+2029): wherever the text is shown they start a
// new line, as the line feed, carriage return and NEL among the controls do.
bool breaksLine(char32_t code);
// An embedding, override or isolate (U+202A-U+202E, U+2066-U+2069): it turns the direction of
// the text that follows.
bool turnsTextDirection(char32_t code);
// Something shows where it stands: not a space of any kind, not a format or otherwise invisible
// character (a zero-width space, a soft hyphen, a variation selector, a filler), not a control,
// not a mark alone. The rule's tables: the general categories (ICU's UCharCategory values) that
// show nothing, and the code points of other categories that are blank by design; besides them,
// every white space and default-ignorable code point shows nothing.
bool isVisibleCodePoint(char32_t code);
const std::vector<int>& invisibleCategories();
const std::vector<char32_t>& blankByDesign();

// The one rule for a name that names someone to other people (a player's name in a game link,
// as the game reads it and as vantoro-cloud's short-link service shortens it): 1 to
// kLongestName bytes of well-formed UTF-8 without controls, line or paragraph separators or
// direction changes (Refused), with at least one visible character (else ShowsNothing).
inline constexpr std::size_t kLongestName = 64;
enum class NameVerdict { Showable, ShowsNothing, Refused };
NameVerdict judgeName(std::string_view text);
bool isShowableName(std::string_view text);

}  // namespace platform
