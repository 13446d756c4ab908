// An X display for tests that open windows. When DISPLAY is set it is used as it is; otherwise
// a private Xvfb server is started on a free display number, DISPLAY points at it while this
// object lives, and the server is stopped when it is destroyed. A test that stops or ends the
// server itself asks for a private one whatever DISPLAY says.
#pragma once
#include <optional>
#include <string>
#include <sys/types.h>

namespace testsupport {

class XvfbDisplay {
public:
    enum class Server { ExistingOrPrivate, Private };
    explicit XvfbDisplay(Server server = Server::ExistingOrPrivate);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool available() const { return !display_.empty(); }
    const std::string& display() const { return display_; }  // ":93"
    bool startedServer() const { return pid_ > 0; }
    pid_t serverPid() const { return pid_; }  // -1 when the display is not ours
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
