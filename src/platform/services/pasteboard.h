// Named pasteboards: small texts one program leaves for another by name ("fb_app_attribution",
// the general pasteboard). On this desktop nothing else writes them, so a named pasteboard is
// empty unless the game or a test put a text there; they live in memory for the run. A text put
// on the general pasteboard also goes to the desktop's clipboard while the game has a window
// (SDL's clipboard), so the player can paste it in another program.
// Thread-safe.
#pragma once
#include <optional>
#include <string>

namespace platform {

class Pasteboard {
public:
    static constexpr const char* kGeneral = "general";

    // The text on the pasteboard `name`, or nothing.
    static std::optional<std::string> string(const std::string& name);
    // Puts `text` on the pasteboard `name`; nothing clears it.
    static void setString(const std::string& name, std::optional<std::string> text);
};

}  // namespace platform
