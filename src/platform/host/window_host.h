// The window host: plays the application in a desktop window (SDL2, GL ES 1.1).
//
// It opens a window at the device's pixel size (points x scale), installs a ui Window in it,
// and runs the main run loop over the system clock, with a display link at the screen's
// refresh rate that draws the ui Window on a GL canvas and presents it, whenever the picture
// differs from the one the window shows (an idle screen is not drawn again). Desktop
// events become the phone's:
//   focus lost -> resign active          focus gained -> become active
//   minimised  -> enter background       restored     -> become active (foreground first)
//   quit or window closed -> resign, enter background, terminate
//   window destroyed by another program, X connection lost -> the same (X errors never end it)
//   SIGTERM, SIGINT, SIGHUP (see quit_signals.h; a game's main takes them first) -> the same
//   low memory -> memory warning
// The Application keeps the order of the delegate's calls. The left mouse button and touch
// fingers are fingers, in window points; holding Space is a finger held at the centre of the
// Application's keyboard finger target (when nothing covers it and no text field has the
// keyboard); typed text, Backspace and Return go to the focused text field, and so does the
// desktop's clipboard on Ctrl+V; the middle button pastes the primary selection into the text
// field under it, which takes the focus; the mouse wheel (and a touchpad's scrolling) scrolls the
// strip or list under the mouse (Window::scrollWheel). Esc is the back
// button of the screen on top (Window::backAction). Losing focus or being minimised cancels
// every finger held down. Work posted to the run loop from any thread wakes the host's wait
// for desktop events at once.
//
// The window can be resized, and F11 switches to the desktop's full screen and back: the
// picture keeps its shape, scaled to the largest size that fits, with black bars on the other
// two sides; fingers are read through the same fit. On a desktop without a window manager (a
// bare X server) the window takes the whole display itself, borderless, and F11 again gives it
// back its place and size.
// Depends on platform/core, gfx, ui and host; SDL stays inside the .cpp file.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/gfx/image.h"
#include "platform/ui/gl_canvas.h"
#include "platform/ui/geometry.h"
#include "platform/ui/screen_metrics.h"

namespace platform {

class Application;
class ApplicationDelegate;
class DisplayLink;
class FrameSignature;
class GlCanvas;
class GlContext;
class RunLoop;
class WakePipe;
class Window;
struct ApplicationLaunchOptions;

class WindowHost {
public:
    // Opens the window for `metrics` and makes them the current screen metrics; nullptr (and
    // a log line) when no window can be opened, e.g. without a display.
    static std::unique_ptr<WindowHost> open(const std::string& title, const ScreenMetrics& metrics);
    ~WindowHost();  // drops the application's delegate and window; restores the screen metrics
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    Window& window() { return *window_; }
    GlContext& context() { return *context_; }
    RunLoop& runLoop() { return loop_; }
    Application& application() { return app_; }
    double framesPerSecond() const { return framesPerSecond_; }
    // Draws and presents at `framesPerSecond` instead of the screen's refresh rate (tests that
    // need a few pictures, not smooth motion).
    void setFramesPerSecond(double framesPerSecond);
    // SDL's id of the window, for events made by hand.
    unsigned windowId() const;

    // Shows `image` over the whole picture at once, before the application is launched (the
    // phone's launch image); the application's first frame replaces it.
    void showLaunchImage(const std::shared_ptr<const Image>& image);
    // Hands the window to the application, launches `delegate` (not owned; it must outlive
    // the host) and starts the display link.
    bool launch(ApplicationDelegate& delegate, const ApplicationLaunchOptions& options);
    bool launch(ApplicationDelegate& delegate);
    // One turn: waits up to `maxWaitSeconds` (less when a timer falls due sooner, or work is
    // posted to the run loop) for desktop events, handles every pending one, then runs what is
    // due on the run loop. False once the application has been asked to quit.
    bool pumpOnce(double maxWaitSeconds = 0);
    // Launches and turns until quit. The exit status: 0.
    int run(ApplicationDelegate& delegate);
    int run(ApplicationDelegate& delegate, const ApplicationLaunchOptions& options);

    // Draws the ui Window into the back buffer (what a display link frame does before presenting).
    void drawFrame();
    // Full screen (F11) on and off; whether it is on.
    void setFullscreen(bool on);
    bool isFullscreen() const;
    // Where the picture lies on the drawing surface now (pixels from its top left).
    PixelRect picture() const;
    // Draws a frame, reads it back, then presents it.
    Image snapshot();
    int framesDrawn() const { return framesDrawn_; }

private:
    WindowHost(const ScreenMetrics& metrics, std::unique_ptr<GlContext> context);
    void handle(const void* sdlEvent);
    void requestQuit();
    // Waits up to `seconds` for desktop events (true: there may be some to handle now).
    bool waitForEvents(double seconds);
    // A lost connection to the X server ends the game as a close does (x_errors.h).
    void endIfConnectionLost();
    void frame();
    // Shows the back buffer, unless the connection to the X server is lost.
    void present();
    Point pointFromWindowCoordinates(int x, int y) const;
    void pressKeyboardFinger();
    void releaseKeyboardFinger();
    void cancelFingers();

    ScreenMetrics metrics_;
    ScreenMetrics previousMetrics_;
    RunLoop& loop_;
    Application& app_;
    std::unique_ptr<GlContext> context_;
    std::unique_ptr<GlCanvas> canvas_;
    std::unique_ptr<FrameSignature> signature_;
    std::optional<std::uint64_t> shown_;  // the signature of the picture in the window
    std::unique_ptr<Window> window_;
    std::unique_ptr<DisplayLink> link_;
    double framesPerSecond_ = 60;
    int framesDrawn_ = 0;
    bool quit_ = false;
    bool windowDestroyed_ = false;  // by another program
    // Where the window was before it took the display itself (full screen without a window
    // manager); nothing otherwise.
    struct WindowedPlace {
        int x, y, width, height;
        bool bordered;
    };
    std::optional<WindowedPlace> windowedPlace_;
    bool mouseDown_ = false;
    std::optional<Point> keyboardFinger_;  // where Space holds a finger down
    std::map<std::pair<long long, long long>, int> fingers_;  // (device, finger) -> our finger id
    int nextFingerId_ = 100;
    // A wake is on its way (shared with the run loop's wake handler, any thread): a byte in the
    // wake pipe, or an event in SDL's queue where there is no X connection to wait on.
    std::shared_ptr<std::atomic<bool>> wakePending_ = std::make_shared<std::atomic<bool>>(false);
    int xSocket_ = -1;             // the X connection's socket (x_errors.h), or -1
    std::shared_ptr<WakePipe> wakePipe_;  // on X (shared with the run loop's wake handler)
};

// Opens the window for the current device as the game starts: its launch image is on the screen
// at once, in a launch window while the GL driver loads (`launchImageShown`, when set, is called
// then), and the host's window opens over it showing the same picture. nullptr (and a log line)
// when no window can be opened.
std::unique_ptr<WindowHost> openGameWindow(const std::string& title,
                                           const std::function<void()>& launchImageShown = {});

// What `vantoro` does to play: opens the window for the current device and runs `delegate`
// until quit, which SIGTERM, SIGINT and SIGHUP ask for too (quit_signals.h). The exit status: 0,
// or 1 (and a log line) when no window can be opened.
int runInWindow(ApplicationDelegate& delegate, const std::string& title = "Vantoro");
// The same, launching with `options` (a link the game was opened with).
int runInWindow(ApplicationDelegate& delegate, const ApplicationLaunchOptions& options, const std::string& title = "Vantoro");

}  // namespace platform
