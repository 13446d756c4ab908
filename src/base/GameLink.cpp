/*
 * Turns text from outside into a tidy link, and a game link into an id and name or the one fault
 * that refuses it. linkFromText only normalises and judges nothing; readGameLink does the judging,
 * first the form, then the id, then the name, so the first fault met is the one reported.
 * parseGameLink is the same reading with the fault left out, and gameLinkFaultReason turns a fault
 * into words.
 */
#include "base/GameLink.h"

#include <cctype>
#include <map>
#include <string_view>

#include "platform/core/utf8.h"
#include "platform/net/url.h"

namespace {

constexpr size_t kLongestId = 64;

// An empty id passes here; readGameLink has refused it earlier with a fault of its own.
bool validIdCharacters(const std::string& id) {
    for (char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// The name is shown to the player and written into the match: the one rule for a name, which
// vantoro-cloud's short-link service applies alike (platform/core/utf8.h).
std::optional<GameLinkFault> nameFault(const std::string& name) {
    switch (platform::judgeName(name)) {
        case platform::NameVerdict::Showable: return std::nullopt;
        case platform::NameVerdict::ShowsNothing: return GameLinkFault::BlankName;
        case platform::NameVerdict::Refused: return GameLinkFault::NameRefused;
    }
    // Reached only by a verdict outside the three cases; it refuses rather than running off the
    // end of the function.
    return GameLinkFault::NameRefused;
}

GameLinkReading refused(GameLinkFault fault) { return {std::nullopt, fault}; }

}  // namespace

std::string linkFromText(std::string_view text) {
    constexpr std::string_view kWhitespace = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(kWhitespace);
    // Text of nothing but whitespace gives an empty string.
    if (first == std::string_view::npos) return {};
    text = text.substr(first, text.find_last_not_of(kWhitespace) - first + 1);
    const size_t scheme = text.find("://");
    // Without "://" there is no host to find, so the trimmed text goes back with its case
    // unchanged.
    if (scheme == std::string_view::npos) return std::string(text);
    // The search starts after the three characters of "://", whose own slashes would otherwise end
    // the host at once.
    size_t hostEnd = text.find_first_of("/?#", scheme + 3);
    if (hostEnd == std::string_view::npos) hostEnd = text.size();
    std::string link;
    // Only scheme and host are lowered; what follows keeps its case, so an id "Ab" stays "Ab". The
    // cast matters because tolower is undefined for negative char values.
    for (size_t i = 0; i < hostEnd; ++i) link.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(text[i]))));
    const std::string lowerScheme = link.substr(0, scheme);
    const bool web = lowerScheme == "http" || lowerScheme == "https";
    constexpr char kHex[] = "0123456789ABCDEF";
    for (size_t i = hostEnd; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // '%' is not in this list, so escapes already present are not escaped twice. CR and LF
        // inside the text are left as they are.
        const bool raw = (c <= 0x20 && c != '\r' && c != '\n') || c >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
                         c == '`' || c == '{' || c == '|' || c == '}';
        if (web && raw) {
            link.push_back('%');
            // The high four bits give the first digit, the low four the second: a space, 0x20,
            // becomes "%20", and the two UTF-8 bytes C3 A9 become "%C3%A9".
            link.push_back(kHex[c >> 4]);
            link.push_back(kHex[c & 15]);
        } else {
            link.push_back(static_cast<char>(c));
        }
    }
    return link;
}

bool hasGameLinkScheme(const std::string& url) {
    // A scheme is the same in any case (RFC 3986): "vantoro", "Vantoro", "VANTORO".
    constexpr std::string_view kScheme = "vantoro:";
    // The length is checked first, since the loop indexes url up to the length of the scheme.
    if (url.size() < kScheme.size()) return false;
    for (size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
    return true;
}

GameLinkReading readGameLink(const std::string& url) {
    if (!hasGameLinkScheme(url)) return refused(GameLinkFault::Malformed);
    // The scheme check guarantees at least 8 characters, so this substr cannot throw; "vantoro:"
    // alone leaves an empty rest, refused on the next line.
    std::string_view rest = std::string_view(url).substr(8);
    if (rest.substr(0, 2) != "//") return refused(GameLinkFault::Malformed);
    rest.remove_prefix(2);
    const size_t query = rest.find('?');
    if (query == std::string_view::npos) return refused(GameLinkFault::Malformed);
    const std::string_view where = rest.substr(0, query);
    if (where != "newgame" && where != "newgame/") return refused(GameLinkFault::Malformed);
    std::string_view entries = rest.substr(query + 1);
    // A fragment is refused outright instead of ending up inside the last value.
    if (entries.find('#') != std::string_view::npos) return refused(GameLinkFault::Malformed);

    std::map<std::string, std::string> found;
    int ids = 0, names = 0;
    while (!entries.empty()) {
        const size_t amp = entries.find('&');
        // When amp is npos, substr takes all that is left, so the last entry needs no case of its
        // own.
        const std::string_view entry = entries.substr(0, amp);
        entries = amp == std::string_view::npos ? std::string_view() : entries.substr(amp + 1);
        const size_t eq = entry.find('=');
        // An entry without '=' is skipped and not counted: a bare "id" leaves ids at 0 and the
        // link is refused below.
        if (eq == std::string_view::npos) continue;
        const std::string_view key = entry.substr(0, eq);
        if (key != "id" && key != "name") continue;
        // Decoding comes after the splitting, so "name=A%26B" gives the name "A&B" and not two
        // entries. Only the first '=' divides: "name=a=b" gives "a=b".
        std::optional<std::string> value = platform::percentDecode(entry.substr(eq + 1));
        if (!value) return refused(GameLinkFault::Malformed);
        (key == "id" ? ids : names) += 1;
        found[std::string(key)] = std::move(*value);
    }
    // The map keeps just the last of repeated entries, so the counters decide. Past this line both
    // keys are known to be in the map.
    if (ids != 1 || names != 1) return refused(GameLinkFault::Malformed);
    GameLink link{found["id"], found["name"]};
    // The id is judged before the name: a link with an empty id and a blank name reports EmptyId.
    if (link.id.empty()) return refused(GameLinkFault::EmptyId);
    if (link.id.size() > kLongestId || !validIdCharacters(link.id)) return refused(GameLinkFault::IdRefused);
    if (const auto fault = nameFault(link.name)) return refused(*fault);
    // The fault beside a good link is a mere filler; callers must look at `link` first.
    return {std::move(link), GameLinkFault::Malformed};
}

std::optional<GameLink> parseGameLink(const std::string& url) { return readGameLink(url).link; }

std::string gameLinkFaultReason(GameLinkFault fault) {
    switch (fault) {
        case GameLinkFault::Malformed: return "it is not a game link (a game link is vantoro://newgame?id=ID&name=NAME)";
        case GameLinkFault::EmptyId: return "its player id is empty";
        case GameLinkFault::IdRefused: return "its player id is not one a player has (1 to 64 letters, digits, '.', '_' or '-')";
        case GameLinkFault::BlankName: return "its player's name is empty or shows nothing";
        case GameLinkFault::NameRefused:
            return "its player's name is refused (a name is 1 to 64 bytes of UTF-8 text with a visible character, "
                   "without control characters, line breaks or direction marks)";
    }
    // Answers for a value outside the enumerators, so that a text is returned in any case.
    return "it is not a game link";
}
