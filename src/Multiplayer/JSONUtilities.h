// JSONUtilities: reads one element of the token answer's text the way the token-vending client
// always has: find the element's name, then the text between the next two double quotes.
// Class operation, no state.
#pragma once
#include <optional>
#include <string>
#include <string_view>

class JSONUtilities {
public:
    // Nothing when the name does not occur or no two quotes follow it.
    static std::optional<std::string> getJSONElement(std::string_view json, std::string_view element);
};
