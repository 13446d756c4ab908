/*
 * Sends a finished line to the installed sink, or to standard error when there is none. One mutex
 * covers both the sink slot and the call into the sink, so lines come out one at a time. A sink
 * must not log or replace the sink itself, since the mutex is not recursive.
 */
#include "platform/core/log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace platform {

namespace {
std::mutex& logMutex() {
    static auto* m = new std::mutex();
    return *m;
}
LogSink& sinkSlot() {
    static auto* sink = new LogSink();
    return *sink;
}
}  // namespace

void logLine(std::string_view text) {
    std::lock_guard lock(logMutex());
    if (auto& sink = sinkSlot()) {
        sink(text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

std::optional<std::string> formatLine(const char* format, va_list args) {
    char small[512];
    va_list copy;
    // The first pass uses up args, so the second needs its own copy.
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    if (n < 0) {
        va_end(copy);
        return std::nullopt;
    }
    // The count leaves out the terminator: 511 characters fit, 512 need the second pass.
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(copy);
        return std::string(small, static_cast<size_t>(n));
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(big.data(), big.size(), format, copy);
    va_end(copy);
    big.resize(static_cast<size_t>(n));
    return big;
}

void logf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::optional<std::string> line = formatLine(format, args);
    va_end(args);
    if (line) logLine(*line);
}

LogSink setLogSink(LogSink sink) {
    std::lock_guard lock(logMutex());
    LogSink previous = std::move(sinkSlot());
    sinkSlot() = std::move(sink);
    return previous;
}

}  // namespace platform
