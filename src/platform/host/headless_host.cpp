// Headless host: virtual time, an offscreen surface and scripted input.
#include "platform/host/headless_host.h"

#include "platform/core/log.h"
#include "platform/device/device_profile.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/snapshot.h"
#include "platform/host/application.h"
#include "platform/host/device_screen.h"
#include "platform/ui/alert.h"
#include "platform/ui/frame_signature.h"
#include "platform/ui/gl_canvas.h"
#include "platform/ui/window.h"

namespace platform {

std::unique_ptr<HeadlessHost> HeadlessHost::create() {
    Options options;
    options.metrics = screenMetricsFor(DeviceProfile::current());
    return create(options);
}

std::unique_ptr<HeadlessHost> HeadlessHost::create(const Options& options) {
    // Both are looked up before our clock is installed: a main loop made on first use here
    // must be built over the clock that outlives us.
    RunLoop* previousLoop = &RunLoop::main();
    Clock* previousClock = &Clock::shared();
    std::unique_ptr<HeadlessHost> host(new HeadlessHost(options, previousClock, previousLoop));
    host->context_ = createHeadlessContext(pixelWidthOf(options.metrics), pixelHeightOf(options.metrics));
    if (!host->context_) return nullptr;
    host->canvas_ = std::make_unique<GlCanvas>();
    host->signature_ = std::make_unique<FrameSignature>(*host->canvas_);
    return host;
}

HeadlessHost::HeadlessHost(const Options& options, Clock* previousClock, RunLoop* previousLoop)
    : options_(options),
      previousClock_(previousClock),
      previousLoop_(previousLoop),
      previousMetrics_(ScreenMetrics::current()),
      clock_(options.startTime),
      loop_(clock_),
      app_(Application::shared()) {
    Clock::setShared(&clock_);
    RunLoop::setMain(&loop_);
    loop_.adoptCurrentThread();
    ScreenMetrics::setCurrent(options_.metrics);
    window_ = std::make_unique<Window>(options_.metrics);
    window_->makeCurrent();
    link_ = std::make_unique<DisplayLink>(loop_, [this](double) { frame(); }, options_.framesPerSecond);
}

HeadlessHost::~HeadlessHost() {
    link_.reset();
    app_.reset();
    // The window goes while our loop is still the main one, so whatever its screens post on
    // the way out lands here and dies with it, not in the next host's loop.
    window_.reset();
    if (context_) context_->makeCurrent();  // the canvas frees its textures in it
    signature_.reset();
    canvas_.reset();
    context_.reset();
    ScreenMetrics::setCurrent(previousMetrics_);
    RunLoop::setMain(previousLoop_);
    Clock::setShared(previousClock_);
}

bool HeadlessHost::launch(ApplicationDelegate& delegate) { return launch(delegate, ApplicationLaunchOptions{}); }

bool HeadlessHost::launch(ApplicationDelegate& delegate, const ApplicationLaunchOptions& options) {
    window_->makeCurrent();
    app_.setWindow(window_.get());
    app_.setDelegate(&delegate);
    bool answer = app_.launch(options);
    link_->start();
    settle();
    return answer;
}

void HeadlessHost::advance(double seconds) { loop_.advance(seconds); }

void HeadlessHost::settle() { loop_.advance(0); }

// --- touches ----------------------------------------------------------------------------------

void HeadlessHost::tapAt(Point location) {
    int finger = nextFinger_++;
    window_->touchBegan(finger, location);
    window_->touchEnded(finger, location);
    settle();
}

View* HeadlessHost::findView(const std::string& outletName) const { return window_->findView(outletName); }

bool HeadlessHost::tap(const std::string& outletName) {
    View* view = findView(outletName);
    if (!view || !view->isVisibleInTree() || window_->isInTransition()) return false;  // a finger now would be dropped
    const Point centre = view->convertToWindow(view->bounds().center());
    View* hit = window_->hitTest(centre);
    if (!hit || !hit->isDescendantOf(view)) return false;
    tapAt(centre);
    return true;
}

int HeadlessHost::touchDown(Point location) {
    int finger = nextFinger_++;
    window_->touchBegan(finger, location);
    settle();
    return finger;
}

void HeadlessHost::touchMove(int finger, Point location) {
    window_->touchMoved(finger, location);
    settle();
}

void HeadlessHost::touchUp(int finger, Point location) {
    window_->touchEnded(finger, location);
    settle();
}

void HeadlessHost::drag(Point from, Point to, double seconds, int steps) {
    if (steps < 1) steps = 1;
    int finger = touchDown(from);
    for (int i = 1; i <= steps; ++i) {
        advance(seconds / steps);
        const float f = static_cast<float>(i) / static_cast<float>(steps);
        touchMove(finger, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
    }
    touchUp(finger, to);
}

bool HeadlessHost::pressBack() {
    const bool taken = window_->backAction();
    settle();
    return taken;
}

// --- alerts -----------------------------------------------------------------------------------

Alert* HeadlessHost::topAlert() const { return window_->topAlert(); }

bool HeadlessHost::answerAlert(int index) {
    Alert* alert = topAlert();
    if (!alert || !alert->clickButton(index)) return false;
    settle();
    return true;
}

// --- the screen -------------------------------------------------------------------------------

void HeadlessHost::drawFrame() {
    if (!context_->bindDrawable()) return;
    canvas_->drawWindow(*window_, context_->pixelWidth(), context_->pixelHeight());
    context_->present();
    ++framesDrawn_;
    shown_.reset();  // drawn out of turn: the next frame draws again
}

void HeadlessHost::frame() {
    // A frame that would show the picture already drawn is not drawn again.
    const int w = context_->pixelWidth(), h = context_->pixelHeight();
    const std::uint64_t signature = signature_->of(*window_, PixelRect{0, 0, w, h}, w, h);
    if (shown_ == signature) return;
    drawFrame();
    shown_ = signature;
}

Image HeadlessHost::snapshot() {
    drawFrame();
    return platform::snapshot(context_->drawable());
}

bool HeadlessHost::saveSnapshot(const std::filesystem::path& file) {
    drawFrame();
    return platform::saveSnapshot(context_->drawable(), file);
}

}  // namespace platform
