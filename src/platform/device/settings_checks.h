// What Settings says about a file it refuses: where a file stops being JSON (the setting it was
// reading, the line and column; a number too large for any setting named with its digits), and
// number settings whose value means nothing (a pause or a time-out of no time or less). Only
// settings.cpp uses it. Values may be secret: only the digits of a number out of range are ever
// quoted.
#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform::settings_checks {

// Why `text`, which did not parse, is not JSON, as a sentence after the file's name and a colon.
std::string whyNotJson(std::string_view text);

// The first number setting of `settings` (the values as they would be once a file is taken)
// whose value is plainly wrong, as a sentence naming the key and the value; "" when none is.
std::string numberProblem(const nlohmann::json& settings);

}  // namespace platform::settings_checks
