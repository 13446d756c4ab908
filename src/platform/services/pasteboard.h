// Named pasteboards: small texts one program leaves for another by name ("fb_app_attribution",
// the general pasteboard). On this desktop nothing else writes them, so a named pasteboard is
// empty unless the game or a test put a text there; they live in memory for the run.
// Thread-safe.
#pragma once
#include <optional>
#include <string>

namespace platform {

class Pasteboard {
public:
    // The text on the pasteboard `name`, or nothing.
    static std::optional<std::string> string(const std::string& name);
    // Puts `text` on the pasteboard `name`; nothing clears it.
    static void setString(const std::string& name, std::optional<std::string> text);
};

}  // namespace platform
