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
#include <string_view>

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

// The link a text given as a link stands for, as a messenger, a mail or a copy hands it over:
// the whitespace around it (spaces, tabs, line ends) goes; the scheme and the host, which are the
// same in any case, are lower-case ("VANTORO://NEWGAME?...", "HTTP://EXAMPLE.COM/..."); and in
// a web link the bytes an address may not hold as they are (spaces, controls, quotes, angle
// brackets, bytes beyond ASCII; not line breaks, which make it no link) are percent-encoded
// after the host. Done again, it changes nothing.
std::string linkFromText(std::string_view text);

// True when the link's scheme is "vantoro", in any case.
bool hasGameLinkScheme(const std::string& url);
GameLinkReading readGameLink(const std::string& url);
// The link's id and name when it is a sound game link.
std::optional<GameLink> parseGameLink(const std::string& url);
// The fault as a reason told to a player ("its player id is empty").
std::string gameLinkFaultReason(GameLinkFault fault);
