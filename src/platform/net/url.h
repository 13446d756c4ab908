// Pieces of URLs: percent-encoding of query values (platform/core/percent_encoding.h), reading a
// query into its entries, and the rule that plain http is only for servers on this machine.
// Plain text functions, no state.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/percent_encoding.h"

namespace platform {

using QueryItems = std::vector<std::pair<std::string, std::string>>;

// Undoes %XX escapes, and "+" as a space when `plusIsSpace`. Nothing for a broken escape.
std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace = true);

// "a=1&b=x%20y" into its entries in order, names and values decoded ("+" is a space). An entry
// without "=" has an empty value; empty entries are skipped. Nothing when an escape is broken.
std::optional<QueryItems> parseQuery(std::string_view query);
// The entries as query text, each name and value percent-encoded, joined by "&".
std::string buildQuery(const QueryItems& items);
// The first value of `name`, or nothing.
std::optional<std::string> queryValue(const QueryItems& items, std::string_view name);

// The parts of "scheme://host/path?query#fragment" (no user or port handling beyond the host
// text). Nothing when there is no "://".
struct UrlParts {
    std::string scheme;
    std::string host;   // with its port, if any
    std::string path;   // from the "/" after the host, without query and fragment
    std::string query;  // after "?", without the fragment
};
std::optional<UrlParts> splitUrl(std::string_view url);

// True when the host of `url` is this machine: 127.x.x.x, localhost or [::1].
bool isLocalUrl(std::string_view url);
// `url` with "http://" turned into "https://" unless its host is on this machine.
std::string secureURL(std::string_view url);

}  // namespace platform
