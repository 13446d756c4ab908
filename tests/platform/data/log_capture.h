// Test helper: collects the platform's log lines while in scope.
#pragma once
#include <string>
#include <vector>

#include "platform/core/log.h"

class LogCapture {
public:
    LogCapture() {
        platform::setLogSink([this](std::string_view line) { lines.emplace_back(line); });
    }
    ~LogCapture() { platform::setLogSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines;
};
