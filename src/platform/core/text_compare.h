// Comparing texts as people read them: the collation of the user's language (ICU), so that
// "alice" and "Anna" sort together and accents sort beside their letters. Any thread.
#pragma once
#include <string_view>

namespace platform {

// Negative, zero or positive as `a` sorts before, with or after `b` (UTF-8 texts).
int localizedCompare(std::string_view a, std::string_view b);

}  // namespace platform
