/*
 * Reads an invitation link into an id and a name, or into nothing at all when a check fails. The
 * text is cut down from the left (scheme, slashes, host, query), then the query entries are
 * collected and counted, and only then are the two values judged.
 */
#include "app/util/GameLink.h"

#include <map>
#include <string_view>

#include "platform/core/utf8.h"
#include "platform/net/url.h"

namespace {

// Plain character ranges are compared, so the locale has no say in what counts as a letter.
bool validId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

bool hasGameLinkScheme(const std::string& url) { return url.rfind("vantoro:", 0) == 0 || url.rfind("Vantoro:", 0) == 0; }

std::optional<GameLink> parseGameLink(const std::string& url) {
    if (!hasGameLinkScheme(url)) return std::nullopt;
    // 8 is the length of "vantoro:", which the scheme check has just matched.
    std::string_view rest = std::string_view(url).substr(8);
    if (rest.substr(0, 2) != "//") return std::nullopt;
    rest.remove_prefix(2);
    const size_t query = rest.find('?');
    if (query == std::string_view::npos) return std::nullopt;
    const std::string_view where = rest.substr(0, query);
    if (where != "newgame" && where != "newgame/") return std::nullopt;
    std::string_view entries = rest.substr(query + 1);
    if (entries.find('#') != std::string_view::npos) return std::nullopt;

    std::map<std::string, std::string> found;
    int ids = 0, names = 0;
    while (!entries.empty()) {
        const size_t amp = entries.find('&');
        const std::string_view entry = entries.substr(0, amp);
        // Without a further '&' the remainder becomes empty, which ends the loop.
        entries = amp == std::string_view::npos ? std::string_view() : entries.substr(amp + 1);
        const size_t eq = entry.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string_view key = entry.substr(0, eq);
        // Other keys are skipped before decoding, so a broken escape in one of them does no harm
        // to the link.
        if (key != "id" && key != "name") continue;
        std::optional<std::string> value = platform::percentDecode(entry.substr(eq + 1));
        if (!value) return std::nullopt;
        (key == "id" ? ids : names) += 1;
        found[std::string(key)] = std::move(*value);
    }
    // Repeats overwrite each other in the map, so the counters are what reveals them:
    // "id=a&id=b&name=c" gives ids 2 and is refused.
    if (ids != 1 || names != 1) return std::nullopt;
    GameLink link{found["id"], found["name"]};
    if (!validId(link.id)) return std::nullopt;
    // The name is shown to the player and written into the match: text that shows, and only that.
    if (link.name.size() > 100 || !platform::isShowableName(link.name)) return std::nullopt;
    return link;
}
