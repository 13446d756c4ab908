// Console log: sparse one-line messages, no levels. Thread-safe.
// Tests may install a sink to see the lines.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace platform {

void logLine(std::string_view text);
void logf(const char* format, ...) __attribute__((format(printf, 1, 2)));

using LogSink = std::function<void(std::string_view)>;
// Replaces the console output with `sink` (an empty sink restores stderr). Returns the previous one.
LogSink setLogSink(LogSink sink);

}  // namespace platform
