// Other X clients on the tests' display, as a window manager or a program like xdotool would be,
// for the game's window seen from outside. Each call makes its own connection (Xlib stays in the
// .cpp file: its names clash with the game's).
#pragma once
#include <memory>
#include <string>
#include <utility>

namespace shelltest {

// A window manager's stand-in: it names itself on the root window (_NET_SUPPORTING_WM_CHECK on
// the root and on its own check window) as window managers do, until it quits: its connection
// closes and its check window goes with it, while the root still names that window, as a
// window manager that quits or crashes leaves it.
class WindowManagerStandIn {
public:
    WindowManagerStandIn();
    ~WindowManagerStandIn();  // quits, and takes the name off the root
    bool running() const;
    void quit();

private:
    struct Connection;
    std::unique_ptr<Connection> connection_;
};

// The viewable top-level window of the process `pid` (its _NET_WM_PID); 0 when there is none.
unsigned long windowOfProcess(int pid);
// A window's size, and the display's; {0, 0} when there is no such window.
std::pair<int, int> windowSize(unsigned long window);
std::pair<int, int> displaySize();
// What the window shows now: its pixels' bytes as the X server has them; empty when they cannot
// be read (no such window).
std::string pictureOf(unsigned long window);
// F11 pressed and released, sent to the window as the keyboard's events.
void pressF11(unsigned long window);
// What xdotool's windowclose and windowkill do: the window destroyed; its client's connection
// closed by the server.
void destroyWindow(unsigned long window);
void killClientOf(unsigned long window);
// Whether a window manager has taken the window in (it set the window's WM_STATE).
bool managedByWindowManager(unsigned long window);
// Whether a window manager takes in a window mapped now: a small window of its own is mapped and
// watched for a few seconds, then destroyed. A window manager still starting may drop a map
// request that comes meanwhile (that window would stay unmapped for ever), so a caller asks again
// until one is taken in: from then on the manager runs.
bool windowManagerTakesWindowsIn();
// Asks the window manager to close the window (_NET_CLOSE_WINDOW), as its close button does: it
// sends the window's client WM_DELETE_WINDOW.
void closeThroughWindowManager(unsigned long window);

}  // namespace shelltest
