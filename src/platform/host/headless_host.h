// The headless host: runs the application with no display, on virtual time, for tests and
// benchmarks.
//
// While it lives, a ManualClock is the shared clock and a RunLoop over it is the main run loop;
// an offscreen GL context at the device's pixel size backs a ui Window, and a display link at a
// fixed rate, driven from the run loop, draws the Window at each frame that would change the
// picture (a still screen is drawn once, as the window host does; snapshots always draw). `advance` moves virtual
// time, firing timers and drawing frames in due-time order. Touches are scripted (a tap at a
// point, a tap on a view found by its outlet name, a drag, or a finger held down), the top
// alert can be read and answered by button index, and the screen can be saved as a PNG.
// After each scripted input the operations it posted run at once (virtual time does not move).
// One host at a time; destroying it restores the previous clock, main run loop and screen
// metrics and resets the shared Application, so hosts can follow one another in one process.
#pragma once
#include <filesystem>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/gfx/image.h"
#include "platform/ui/geometry.h"
#include "platform/ui/screen_metrics.h"

namespace platform {

class Alert;
class Application;
class ApplicationDelegate;
class FrameSignature;
class GlCanvas;
class GlContext;
class View;
class Window;
struct ApplicationLaunchOptions;

class HeadlessHost {
public:
    // 2025-01-01 00:00:00 UTC in reference seconds: where virtual time starts by default.
    static constexpr double kDefaultStartTime = 757382400.0;

    struct Options {
        ScreenMetrics metrics;            // the screen; see screenMetricsFor (device_screen.h)
        double framesPerSecond = 60;
        double startTime = kDefaultStartTime;
    };

    // Makes the host for the current device; nullptr (and a log line) without a GL context.
    static std::unique_ptr<HeadlessHost> create();
    static std::unique_ptr<HeadlessHost> create(const Options& options);
    ~HeadlessHost();
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    ManualClock& clock() { return clock_; }
    RunLoop& runLoop() { return loop_; }
    Window& window() { return *window_; }
    GlContext& context() { return *context_; }
    Application& application() { return app_; }
    double now() const { return clock_.now(); }

    // Hands the window to the application, launches `delegate` (not owned; it must outlive the
    // host), starts the display link and runs what the launch posted.
    bool launch(ApplicationDelegate& delegate);
    bool launch(ApplicationDelegate& delegate, const ApplicationLaunchOptions& options);

    // Moves virtual time forward, firing timers and drawing frames in order.
    void advance(double seconds);

    // --- scripted touches (window points) ---
    void tapAt(Point location);
    // Taps the centre of the view bound to outlet `name` (top screen first, then those under
    // it). False, and no tap, when there is no such view, it is hidden, or something covers
    // its centre (an alert, a screen above it), or a screen transition is under way (the finger
    // would be dropped).
    bool tap(const std::string& outletName);
    // Moves a finger from `from` to `to` in `steps` moves, `seconds` of virtual time apart in
    // total, then lifts it.
    void drag(Point from, Point to, double seconds = 0.2, int steps = 8);
    // A finger held down: returns its id for touchMove and touchUp.
    int touchDown(Point location);
    void touchMove(int finger, Point location);
    void touchUp(int finger, Point location);
    // The back button (Esc in the window), as Window::backAction; what it answers.
    bool pressBack();
    // The view of outlet `name` on screen, or nullptr.
    View* findView(const std::string& outletName) const;

    // --- alerts ---
    Alert* topAlert() const;
    // Presses button `index` of the top alert; false when there is no alert or no such button.
    bool answerAlert(int index);

    // --- the screen ---
    // Draws the Window now, whatever it showed before.
    void drawFrame();
    // Draws a frame now and reads it back (rows top to bottom, pixels of the device's scale).
    Image snapshot();
    bool saveSnapshot(const std::filesystem::path& file);
    int framesDrawn() const { return framesDrawn_; }

private:
    HeadlessHost(const Options& options, Clock* previousClock, RunLoop* previousLoop);
    void settle();
    void frame();

    Options options_;
    Clock* previousClock_;
    RunLoop* previousLoop_;
    ScreenMetrics previousMetrics_;
    ManualClock clock_;
    RunLoop loop_;
    Application& app_;
    std::unique_ptr<GlContext> context_;
    std::unique_ptr<GlCanvas> canvas_;
    std::unique_ptr<FrameSignature> signature_;
    std::optional<std::uint64_t> shown_;  // the signature of the picture last drawn
    std::unique_ptr<Window> window_;
    std::unique_ptr<DisplayLink> link_;
    int framesDrawn_ = 0;
    int nextFinger_ = 1;
};

}  // namespace platform
