// Collects the platform's log lines while a test runs, so tests can check that a failure was
// reported.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/log.h"

class LogCapture {
public:
    LogCapture() {
        previous_ = platform::setLogSink([this](std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        });
    }
    ~LogCapture() { platform::setLogSink(previous_); }

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool empty() const { return lines().empty(); }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    platform::LogSink previous_;
};
