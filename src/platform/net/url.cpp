/*
 * Takes URLs and query strings apart, joins queries, and decides which plain http URLs become
 * https. parseQuery cuts at the separators and then runs percentDecode on each piece, while
 * buildQuery encodes the pieces before joining them. secureURL relies on isLocalUrl, which judges
 * by the host that hostOf cuts out. The functions share no state, and the parsers answer malformed
 * input with nullopt.
 */
#include "platform/net/url.h"

#include "platform/core/hex_digit.h"

namespace platform {

namespace {

// The host of "http://host..." (the authority without user and port), or empty.
std::string_view hostOf(std::string_view url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos) return {};
    std::string_view rest = url.substr(scheme + 3);
    // Ending the authority here keeps an '@' or ':' in the path or query from being taken for part
    // of it.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // An IPv6 host has colons of its own, so it is cut at the bracket: "[::1]:8080" gives "[::1]".
    // Without a closing bracket, npos + 1 wraps to 0 and the host is empty.
    if (authority.starts_with('[')) return authority.substr(0, authority.find(']') + 1);
    return authority.substr(0, authority.find(':'));
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' && plusIsSpace) {
            out.push_back(' ');
        } else if (c == '%') {
            // Both digits must be present: "%4" has size 2 and is refused, while "%41" passes and
            // gives 4 * 16 + 1 = 65, 'A'.
            if (i + 2 >= text.size()) return std::nullopt;
            const int hi = hexDigitValue(text[i + 1]), lo = hexDigitValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<QueryItems> parseQuery(std::string_view query) {
    QueryItems items;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view entry = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        if (entry.empty()) continue;
        const size_t eq = entry.find('=');
        // Decoded only after the split, so an escaped '&' or '=' stays part of the text. Only the
        // first '=' separates: "a=b=c" gives the value "b=c", and "a" alone gives an empty one.
        auto name = percentDecode(entry.substr(0, eq));
        auto value = percentDecode(eq == std::string_view::npos ? std::string_view{} : entry.substr(eq + 1));
        // One bad escape rejects the whole query, not just its entry.
        if (!name || !value) return std::nullopt;
        items.emplace_back(std::move(*name), std::move(*value));
    }
    return items;
}

std::string buildQuery(const QueryItems& items) {
    std::string out;
    for (const auto& [name, value] : items) {
        // An earlier item has left at least its '=', so this holds from the second item on, even
        // after an empty name.
        if (!out.empty()) out.push_back('&');
        out += percentEncode(name);
        out.push_back('=');
        out += percentEncode(value);
    }
    return out;
}

std::optional<std::string> queryValue(const QueryItems& items, std::string_view name) {
    for (const auto& [n, v] : items)
        if (n == name) return v;
    return std::nullopt;
}

std::optional<UrlParts> splitUrl(std::string_view url) {
    const size_t scheme = url.find("://");
    if (scheme == std::string_view::npos || scheme == 0) return std::nullopt;
    UrlParts parts;
    parts.scheme = std::string(url.substr(0, scheme));
    std::string_view rest = url.substr(scheme + 3);
    // The fragment goes first and the query next, so a '?' after '#' or a '/' inside the query
    // cannot shift the later cuts.
    rest = rest.substr(0, rest.find('#'));
    const size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        parts.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    const size_t slash = rest.find('/');
    parts.host = std::string(rest.substr(0, slash));
    if (slash != std::string_view::npos) parts.path = std::string(rest.substr(slash));
    return parts;
}

bool isLocalUrl(std::string_view url) {
    const std::string_view host = hostOf(url);
    return host == "localhost" || host == "[::1]" || host.starts_with("127.");
}

std::string secureURL(std::string_view url) {
    constexpr std::string_view kPlain = "http://";
    if (!url.starts_with(kPlain) || isLocalUrl(url)) return std::string(url);
    return "https://" + std::string(url.substr(kPlain.size()));
}

}  // namespace platform
