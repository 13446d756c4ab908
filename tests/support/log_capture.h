// Collects the platform's log lines while in scope, so tests can check that a failure was
// reported (and that nothing secret was). Restores the previous sink when it ends.
#pragma once
#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.h"

namespace testsupport {

class LogCapture {
public:
    LogCapture() {
        previous_ = platform::setLogSink([this](std::string_view line) {
            std::lock_guard lock(mutex_);
            lines_.emplace_back(line);
        });
    }
    ~LogCapture() { platform::setLogSink(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    size_t count() const { return lines().size(); }
    bool empty() const { return count() == 0; }
    bool contains(std::string_view text) const { return !linesWith(text).empty(); }
    // The lines that hold `text`.
    std::vector<std::string> linesWith(std::string_view text) const {
        std::vector<std::string> found;
        for (const auto& line : lines())
            if (line.find(text) != std::string::npos) found.push_back(line);
        return found;
    }
    // Every line, each followed by a line break.
    std::string all() const {
        std::string text;
        for (const auto& line : lines()) text += line + "\n";
        return text;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    platform::LogSink previous_;
};

}  // namespace testsupport
