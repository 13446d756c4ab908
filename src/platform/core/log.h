// Console log: sparse one-line messages, no levels. Thread-safe.
// Tests may install a sink to see the lines.
#pragma once
#include <cstdarg>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

void logLine(std::string_view text);
void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line formatted as logf formats it, whatever its length; nothing when it cannot be formatted.
std::optional<std::string> formatLine(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

using LogSink = std::function<void(std::string_view)>;
// Replaces the console output with `sink` (an empty sink restores stderr). Returns the previous one.
LogSink setLogSink(LogSink sink);

}  // namespace platform
