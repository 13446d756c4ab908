// Game links: "vantoro://newgame?id=<player id>&name=<player name>" (the scheme in any case:
// "Vantoro", "VANTORO"), made by a player to invite another to a new game. A link comes from outside (a
// browser, a mail, another program), so it is checked before anything acts on it: the scheme
// and host are known ones, there is no path beyond "/", the id is 1 to 64 letters, digits, '.',
// '_' or '-', the name is 1 to 64 bytes after its percent escapes are undone (the cloud's rule
// for a player's name), of well-formed
// UTF-8 (no surrogates or overlong forms) without C0 or C1 controls or direction overrides and
// isolates, and shows at least one visible character; each of the two is given exactly once.
// Other query entries are ignored. A link that is refused is refused for one reason, which the
// game tells whoever gave it (the log, `vantoro open`); the reason never repeats the link.
#pragma once
#include <optional>
#include <string>

struct GameLink {
    std::string id;
    std::string name;
};

// Why a link is no sound game link.
enum class GameLinkFault {
    Malformed,    // not "vantoro://newgame?id=...&name=...", a broken escape, an entry twice
    EmptyId,      // "id=" with nothing
    IdRefused,    // an id no player has (other characters, too long)
    BlankName,    // a name that is empty or shows nothing (only spaces, invisible characters)
    NameRefused,  // a name that is not well-formed UTF-8, holds controls, line breaks or
                  // direction changes, or is too long
};

// The link read: its id and name when it is a sound game link, else the fault.
struct GameLinkReading {
    std::optional<GameLink> link;
    GameLinkFault fault = GameLinkFault::Malformed;
};

// True when the link's scheme is "vantoro", in any case.
bool hasGameLinkScheme(const std::string& url);
GameLinkReading readGameLink(const std::string& url);
// The link's id and name when it is a sound game link.
std::optional<GameLink> parseGameLink(const std::string& url);
// The fault as a reason told to a player ("its player id is empty").
std::string gameLinkFaultReason(GameLinkFault fault);
