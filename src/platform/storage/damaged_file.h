// A file of the player's that is there but cannot be read is moved out of the way, never written
// over: the next save then starts a new file, while what may still be recovered by hand stays
// beside it as "<name>.damaged" (or "<name>.damaged-N" when that name is taken).
// Depends on: platform core (log, console).
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Moves `file` aside and logs it, naming it by `what` ("keychain", "local notifications").
// Where it went, or nothing (logged too) when it could not be moved: the caller must then
// leave it as it is.
std::optional<std::filesystem::path> moveDamagedFileAside(const std::filesystem::path& file, std::string_view what);

// Damage the player must hear of (progress brought back from its copy, or lost): logged and on
// standard error at once (what a headless command tells), and kept until the window takes it to
// show. Thread-safe.
void reportDamageToPlayer(const std::string& text);
// The reports not taken yet, oldest first; they are taken away.
std::vector<std::string> takeDamageReports();
// Called after each report is kept, on the thread that made it, so that a window already open
// can show it (a save that finds something wrong). One listener; an empty one removes it.
void setDamageReportListener(std::function<void()> listener);

}  // namespace platform
