// An X display for tests that open windows. When DISPLAY is set it is used as it is; otherwise
// a private Xvfb server is started on a free display number, DISPLAY points at it while this
// object lives, and the server is stopped when it is destroyed.
#pragma once
#include <optional>
#include <string>
#include <sys/types.h>

namespace testsupport {

class XvfbDisplay {
public:
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool available() const { return !display_.empty(); }
    const std::string& display() const { return display_; }  // ":93"
    bool startedServer() const { return pid_ > 0; }
    // Why no display is available (the server's own output included).
    const std::string& error() const { return error_; }

private:
    bool start();
    void stop();

    pid_t pid_ = -1;
    std::string display_;
    std::string error_;
    std::string logFile_;
    std::optional<std::string> previousDisplay_;
};

}  // namespace testsupport
