// Links opened in another program, as the phone opens a link in its browser or store: the
// desktop's opener (`xdg-open`, or the program the setting "urlOpener" names) is started with
// the link as its one argument, without a shell, and left to run. Only links of the schemes
// given are opened; others are refused with a log line (no link reaches the opener unchecked).
// Main thread or any other; the opener's exit is collected in the background.
// Depends on: platform core (log), device (settings).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class UrlOpener {
public:
    // Starts the opener for `url` when its scheme (compared without regard to case) is one of
    // `schemes`. True when the opener was started.
    static bool open(const std::string& url, const std::vector<std::string>& schemes);
    // The same; `onExit` gets the opener's exit status (0: it handed the link on) on the main
    // run loop, when the opener was started.
    static bool open(const std::string& url, const std::vector<std::string>& schemes, std::function<void(int status)> onExit);
    // The scheme of `url` in lower case ("https"), empty when it has none: letters, digits, '+',
    // '-' and '.' after a letter, then ':'.
    static std::string schemeOf(std::string_view url);
};

// Runs `command` with `argument` as its one argument, directly (no shell), with nothing on its
// standard input, output and error. False when it could not be started. `onExit` (if any) gets
// its exit status (128 + the signal when one ended it) on the main run loop; the caller never
// waits.
bool runDesktopOpener(const std::string& command, const std::string& argument, std::function<void(int status)> onExit);

}  // namespace platform

