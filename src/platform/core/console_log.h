// The console of a running game: where its log lines go. Once opened, every line logged
// through platform/core/log.h is appended to a file (one line each, after the local time), and
// also written to standard error when asked (the --verbose flag). The file is rotated when it
// passes its size limit: the older lines move to the same name with ".1", replacing the copy
// kept there before. Thread-safe, like the log itself.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace platform {

inline constexpr std::size_t kConsoleLogRotateBytes = 1 << 20;

// Sends the log to `file` (its folder made when missing; the file is private to the user).
// False, and the log left as it was, when the file cannot be opened.
bool openConsoleLog(const std::filesystem::path& file, bool alsoToStandardError,
                    std::size_t rotateBytes = kConsoleLogRotateBytes);
// Back to standard error only; the file is closed.
void closeConsoleLog();
// For a log that cannot be opened: console lines are dropped (the program stays quiet), while
// logError still reaches standard error.
void quietConsole();
// A line the user must act on (no window can open, no display): logged, and on standard error
// whatever --verbose says.
void logError(std::string_view text);

}  // namespace platform
