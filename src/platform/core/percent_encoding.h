// Percent-encoding (RFC 3986): the one way the game and the cloud write bytes into a URL, a query
// or a signed request. Plain text functions, no state.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// A-Z a-z 0-9 - . _ ~, the characters a URL carries as they are.
bool isUnreserved(unsigned char c);

// Every byte but the unreserved ones as %XX (upper-case hex): a space is %20, "é" %C3%A9. With
// `keepSlash`, "/" stays too (a path keeps its segments).
std::string percentEncode(std::string_view text, bool keepSlash = false);

}  // namespace platform
