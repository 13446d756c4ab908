// Addresses of the servers the game talks to, from its settings: plain http is used only for a
// server on this machine (127.0.0.1 and the rest of 127/8, localhost, [::1]); any other host
// is reached over https.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// `url` with "http://" turned into "https://" unless its host is on this machine.
std::string secureServerURL(std::string_view url);

}  // namespace platform
