// Window host: SDL events in, life-cycle calls, fingers and keyboard text out; a frame drawn
// on every display link tick. On X the host sleeps on the X connection and a wake pipe of its
// own, which work arriving for the run loop from other threads writes to; elsewhere it sleeps in
// SDL's event wait, woken by an event of our own.
#include "platform/host/window_host.h"

#include <poll.h>

#include <cstdlib>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/console_log.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/core/wake_pipe.h"
#include "platform/gfx/art.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/snapshot.h"
#include "platform/host/application.h"
#include "platform/host/desktop_window_manager.h"
#include "platform/host/device_screen.h"
#include "platform/host/launch_window.h"
#include "platform/host/quit_signals.h"
#include "platform/host/x_errors.h"
#include "platform/ui/frame_signature.h"
#include "platform/ui/gl_canvas.h"
#include "platform/ui/window.h"

namespace platform {

namespace {
// Finger ids of the desktop's pointers; touch-screen fingers count up from 100.
constexpr int kMouseFinger = 1;
constexpr int kKeyboardFinger = 2;
// The longest one turn waits when nothing is due: work for the loop wakes it anyway.
constexpr double kLongestWait = 60.0;

// The event type that wakes the host's event wait for the run loop, registered once.
Uint32 wakeEventType() {
    static const Uint32 type = SDL_RegisterEvents(1);
    return type;
}

// The shared clock's time when an event of SDL's tick count `ticks` happened: a finger that
// went down while the loop was busy keeps the moment it went down.
double timeOf(Uint32 ticks) {
    const Uint32 age = SDL_GetTicks() - ticks;  // wraps as SDL's counter does
    return Clock::shared().now() - (age < 60000 ? age / 1000.0 : 0.0);
}

// A text SDL hands over (and wants freed); empty when there is none.
std::string takeSdlText(char* text) {
    std::string taken = text ? text : "";
    SDL_free(text);
    return taken;
}

// The desktop's clipboard (Ctrl+V) and primary selection (the middle button). On X11 the text
// comes from the program that owns the selection, which SDL waits for (a second at most).
std::string clipboardText() { return SDL_HasClipboardText() ? takeSdlText(SDL_GetClipboardText()) : std::string(); }
std::string primarySelectionText() {
#if SDL_VERSION_ATLEAST(2, 26, 0)
    return SDL_HasPrimarySelectionText() ? takeSdlText(SDL_GetPrimarySelectionText()) : std::string();
#else
    return {};  // an SDL older than 2.26 does not reach the primary selection
#endif
}
}  // namespace

std::unique_ptr<WindowHost> WindowHost::open(const std::string& title, const ScreenMetrics& metrics) {
    auto context = createWindowContext(title, pixelWidthOf(metrics), pixelHeightOf(metrics));
    if (!context) return nullptr;
    return std::unique_ptr<WindowHost>(new WindowHost(metrics, std::move(context)));
}

WindowHost::WindowHost(const ScreenMetrics& metrics, std::unique_ptr<GlContext> context)
    : metrics_(metrics),
      previousMetrics_(ScreenMetrics::current()),
      loop_(RunLoop::main()),
      app_(Application::shared()),
      context_(std::move(context)) {
    ScreenMetrics::setCurrent(metrics_);
    canvas_ = std::make_unique<GlCanvas>();
    signature_ = std::make_unique<FrameSignature>(*canvas_);
    window_ = std::make_unique<Window>(metrics_);
    window_->makeCurrent();

    auto* sdlWindow = static_cast<SDL_Window*>(context_->nativeWindowHandle());
    // X errors never end the game; a lost X connection ends it as a close does.
    handleXErrors(sdlWindow, [this] { requestQuit(); });
    xSocket_ = xConnectionSocket();
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(sdlWindow, &mode) == 0 && mode.refresh_rate > 0) framesPerSecond_ = mode.refresh_rate;
    // The display link paces the frames; presenting does not wait for the vertical blank too.
    SDL_GL_SetSwapInterval(0);
    SDL_StartTextInput();
    link_ = std::make_unique<DisplayLink>(loop_, [this](double) { frame(); }, framesPerSecond_);
    // On X the host waits on the X connection and a pipe of its own, which a post from any thread
    // wakes with a byte: SDL's own wake, for a thread waiting in SDL_WaitEventTimeout, sends an X
    // message from the posting thread, on a connection of SDL's, so that a lost server would be
    // found on whatever thread posted, in the middle of its work.
    if (xSocket_ >= 0) {
        wakePipe_ = std::make_shared<WakePipe>();
        if (!wakePipe_->valid()) wakePipe_.reset();
    }
    // One wake at a time, however many posts arrive before it is seen.
    loop_.setWakeHandler([pending = wakePending_, pipe = wakePipe_] {
        if (pending->exchange(true)) return;
        if (pipe) {
            if (!pipe->wake()) pending->store(false);
            return;
        }
        SDL_Event wake{};
        wake.type = wakeEventType();
        if (wake.type == static_cast<Uint32>(-1) || SDL_PushEvent(&wake) != 1) pending->store(false);
    });
}

WindowHost::~WindowHost() {
    // A window gone from the desktop (destroyed by another program, before the game ended or
    // while it was ending) is let go without a word to the window system: destroying it through
    // SDL would wait for ever for it to be unmapped.
    const bool windowGone = windowDestroyed_ || xConnectionLost() ||
                            xWindowGone(static_cast<SDL_Window*>(context_->nativeWindowHandle()));
    handleXErrors(nullptr, {});
    loop_.setWakeHandler({});
    link_.reset();
    if (app_.window() == window_.get()) app_.reset();
    window_.reset();
    if (windowGone) context_->abandonWindow();
    else context_->makeCurrent();  // the canvas frees its textures in it
    signature_.reset();
    canvas_.reset();
    context_.reset();
    ScreenMetrics::setCurrent(previousMetrics_);
}

unsigned WindowHost::windowId() const {
    return SDL_GetWindowID(static_cast<SDL_Window*>(context_->nativeWindowHandle()));
}

void WindowHost::setFramesPerSecond(double framesPerSecond) {
    if (!(framesPerSecond > 0)) return;
    framesPerSecond_ = framesPerSecond;
    const bool running = link_->isRunning();
    link_ = std::make_unique<DisplayLink>(loop_, [this](double) { frame(); }, framesPerSecond_);
    if (running) link_->start();
}

void WindowHost::showLaunchImage(const std::shared_ptr<const Image>& image) {
    if (!image || image->empty() || !context_->bindDrawable()) return;
    canvas_->beginFrame(metrics_.size, picture(), context_->pixelWidth(), context_->pixelHeight());
    canvas_->drawPicture(image, metrics_.bounds());
    canvas_->endFrame();
    present();
}

bool WindowHost::launch(ApplicationDelegate& delegate) { return launch(delegate, ApplicationLaunchOptions{}); }

bool WindowHost::launch(ApplicationDelegate& delegate, const ApplicationLaunchOptions& options) {
    window_->makeCurrent();
    app_.setWindow(window_.get());
    app_.setDelegate(&delegate);
    noteGameLaunched();
    app_.setBringToFront([this] {
        SDL_Window* shown = SDL_GetWindowFromID(windowId());
        if (shown == nullptr) return;
        SDL_RestoreWindow(shown);
        SDL_RaiseWindow(shown);
    });
    bool answer = app_.launch(options);
    link_->start();
    return answer;
}

int WindowHost::run(ApplicationDelegate& delegate) { return run(delegate, ApplicationLaunchOptions{}); }

int WindowHost::run(ApplicationDelegate& delegate, const ApplicationLaunchOptions& options) {
    if (quitSignal() != 0) return 0;  // asked to end before it began: nothing to keep
    launch(delegate, options);
    while (pumpOnce(kLongestWait)) {
    }
    return 0;
}

bool WindowHost::pumpOnce(double maxWaitSeconds) {
    if (quit_) return false;
    endIfConnectionLost();
    if (quit_) return false;
    double untilTimer = loop_.nextFireTime() - loop_.clock().now();
    double wait = std::clamp(std::min(maxWaitSeconds, untilTimer), 0.0, kLongestWait);
    // A post that comes after this look wakes the wait.
    if (loop_.pendingPosts() > 0) wait = 0;
    if (waitForEvents(wait)) {
        SDL_Event event;
        while (!quit_ && SDL_PollEvent(&event)) handle(&event);
    }
    if (!quit_ && quitSignal() != 0) requestQuit();  // SIGTERM, SIGINT or SIGHUP
    endIfConnectionLost();
    // Posts from here on wake the next wait; those before it are run now.
    if (wakePipe_) wakePipe_->drain();
    wakePending_->store(false);
    if (!quit_) loop_.runOnce();
    return !quit_;
}

bool WindowHost::waitForEvents(double seconds) {
    const int timeoutMs = static_cast<int>(std::ceil(seconds * 1000));
    if (!wakePipe_) {
        // No X connection of our own to wait on: SDL waits, and the wake handler pushes an event.
        SDL_Event event;
        if (!SDL_WaitEventTimeout(&event, timeoutMs)) return false;
        handle(&event);
        return true;
    }
    // What the server sent is read and queued by SDL's look at its events, which also sends what
    // waits to be sent; the wait is only for what has not come yet.
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0 || timeoutMs == 0) return true;
    pollfd sources[2] = {{xSocket_, POLLIN, 0}, {wakePipe_->readEnd(), POLLIN, 0}};
    ::poll(sources, 2, timeoutMs);
    return true;
}

void WindowHost::endIfConnectionLost() {
    if (quit_ || !xConnectionLost()) return;
    logLine("the connection to the X server was lost; the game ends as a close ends it");
    requestQuit();
}

void WindowHost::present() {
    // Nothing is shown on a lost connection (x_errors.h: the software swap would loop for a minute).
    if (xConnectionLost()) return;
    context_->present();
}

void WindowHost::requestQuit() {
    if (quit_) return;
    quit_ = true;
    link_->stop();
    cancelFingers();
    // A phone application closed by its player leaves through the background: it resigns, enters
    // the background (where the game schedules its reminders and closes its analytics session)
    // and is then terminated.
    app_.enterBackground();
    app_.terminate();
    noteGameEnding();
}

PixelRect WindowHost::picture() const {
    return letterbox(metrics_.pixelSize(), context_->pixelWidth(), context_->pixelHeight());
}

Point WindowHost::pointFromWindowCoordinates(int x, int y) const {
    // Mouse positions are in the window's own units, which equal pixels unless the desktop
    // scales the window; the picture lies letterboxed in the pixels; the ui works in points.
    int w = 0, h = 0;
    SDL_GetWindowSize(static_cast<SDL_Window*>(context_->nativeWindowHandle()), &w, &h);
    const PixelRect shown = picture();
    if (w <= 0 || h <= 0 || shown.width <= 0 || shown.height <= 0) return {x / metrics_.scale, y / metrics_.scale};
    const float px = static_cast<float>(x) * static_cast<float>(context_->pixelWidth()) / static_cast<float>(w);
    const float py = static_cast<float>(y) * static_cast<float>(context_->pixelHeight()) / static_cast<float>(h);
    return {(px - static_cast<float>(shown.x)) * metrics_.size.width / static_cast<float>(shown.width),
            (py - static_cast<float>(shown.y)) * metrics_.size.height / static_cast<float>(shown.height)};
}

void WindowHost::setFullscreen(bool on) {
    auto* sdlWindow = static_cast<SDL_Window*>(context_->nativeWindowHandle());
    if (on == isFullscreen()) return;
    // Without a window manager nobody gives the window the display: SDL would only believe it
    // did (and draw for a display-sized window into the unchanged one). The window then takes
    // the display itself, borderless, and gets its place and size back after.
    if (on && !desktopHasWindowManager(sdlWindow)) {
        int x = 0, y = 0, w = 0, h = 0;
        SDL_Rect display{};
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(sdlWindow)), &display) != 0) {
            logf("Cannot enter full screen: %s", SDL_GetError());
            return;
        }
        SDL_GetWindowPosition(sdlWindow, &x, &y);
        SDL_GetWindowSize(sdlWindow, &w, &h);
        windowedPlace_ = WindowedPlace{x, y, w, h, (SDL_GetWindowFlags(sdlWindow) & SDL_WINDOW_BORDERLESS) == 0};
        SDL_SetWindowBordered(sdlWindow, SDL_FALSE);
        SDL_SetWindowPosition(sdlWindow, display.x, display.y);
        SDL_SetWindowSize(sdlWindow, display.w, display.h);
        shown_.reset();
        return;
    }
    if (!on && windowedPlace_) {
        const WindowedPlace place = *windowedPlace_;
        windowedPlace_.reset();
        SDL_SetWindowSize(sdlWindow, place.width, place.height);
        SDL_SetWindowPosition(sdlWindow, place.x, place.y);
        SDL_SetWindowBordered(sdlWindow, place.bordered ? SDL_TRUE : SDL_FALSE);
        shown_.reset();
        return;
    }
    if (SDL_SetWindowFullscreen(sdlWindow, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        logf("Cannot %s full screen: %s", on ? "enter" : "leave", SDL_GetError());
}

bool WindowHost::isFullscreen() const {
    if (windowedPlace_) return true;
    return (SDL_GetWindowFlags(static_cast<SDL_Window*>(context_->nativeWindowHandle())) & SDL_WINDOW_FULLSCREEN) != 0;
}

void WindowHost::handle(const void* sdlEvent) {
    const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
    switch (e.type) {
    case SDL_QUIT:
        requestQuit();
        break;
    case SDL_APP_LOWMEMORY:
        app_.memoryWarning();
        break;
    case SDL_SYSWMEVENT:
        // Another program destroyed the window: nothing can be shown any more, and the game ends
        // as a close ends it.
        if (xWindowDestroyed(e, static_cast<SDL_Window*>(context_->nativeWindowHandle()))) {
            windowDestroyed_ = true;
            logLine("the game's window was destroyed by another program; the game ends as a close ends it");
            requestQuit();
        }
        break;
    case SDL_WINDOWEVENT:
        if (e.window.windowID != windowId()) break;
        switch (e.window.event) {
        // The desktop took the screen: fingers held down end there, as the phone cancels the
        // touches of an app it interrupts (else the penguin would go on diving after resuming).
        case SDL_WINDOWEVENT_FOCUS_LOST:
            cancelFingers();
            app_.resignActive();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: app_.becomeActive(); break;
        case SDL_WINDOWEVENT_MINIMIZED:
            cancelFingers();
            app_.enterBackground();
            break;
        case SDL_WINDOWEVENT_RESTORED: app_.becomeActive(); break;
        case SDL_WINDOWEVENT_CLOSE: requestQuit(); break;
        // The desktop may have lost what the window showed: the next frame draws it again.
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_SIZE_CHANGED: shown_.reset(); break;
        default: break;
        }
        break;

    // Fingers: the left mouse button (not the mouse SDL makes up from touches) and touches. The
    // middle button pastes the primary selection into the text field under it.
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_MIDDLE) {
            window_->pasteAt(pointFromWindowCoordinates(e.button.x, e.button.y), primarySelectionText);
            break;
        }
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        mouseDown_ = true;
        window_->touchBegan(kMouseFinger, pointFromWindowCoordinates(e.button.x, e.button.y), timeOf(e.button.timestamp));
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
        window_->touchMoved(kMouseFinger, pointFromWindowCoordinates(e.motion.x, e.motion.y));
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
        mouseDown_ = false;
        window_->touchEnded(kMouseFinger, pointFromWindowCoordinates(e.button.x, e.button.y));
        break;
    // The wheel scrolls what lies under the mouse (a strip, a list); a touchpad's two fingers
    // come the same way, in fractions of a notch.
    case SDL_MOUSEWHEEL: {
        if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
        const float flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f;
        window_->scrollWheel(pointFromWindowCoordinates(e.wheel.mouseX, e.wheel.mouseY),
                             {flip * e.wheel.preciseX, flip * e.wheel.preciseY});
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Touch positions come normalised to the window, 0..1.
        const Point at{e.tfinger.x * metrics_.size.width, e.tfinger.y * metrics_.size.height};
        const auto key = std::make_pair(static_cast<long long>(e.tfinger.touchId), static_cast<long long>(e.tfinger.fingerId));
        if (e.type == SDL_FINGERDOWN) {
            int id = nextFingerId_++;
            fingers_[key] = id;
            window_->touchBegan(id, at, timeOf(e.tfinger.timestamp));
            break;
        }
        auto it = fingers_.find(key);
        if (it == fingers_.end()) break;
        if (e.type == SDL_FINGERMOTION) {
            window_->touchMoved(it->second, at);
        } else {
            int id = it->second;
            fingers_.erase(it);
            window_->touchEnded(id, at);
        }
        break;
    }

    // Keyboard: text for the focused field (typed or pasted), Space as a finger on the game screen.
    case SDL_TEXTINPUT:
        window_->insertText(e.text.text);
        break;
    case SDL_KEYDOWN:
        switch (e.key.keysym.sym) {
        case SDLK_SPACE:
            if (!e.key.repeat) pressKeyboardFinger();
            break;
        case SDLK_ESCAPE:
            if (!e.key.repeat) window_->backAction();
            break;
        case SDLK_F11:
            if (!e.key.repeat) setFullscreen(!isFullscreen());
            break;
        case SDLK_BACKSPACE: window_->deleteBackward(); break;
        case SDLK_v:  // Ctrl+V pastes the clipboard into the focused field
            if ((e.key.keysym.mod & KMOD_CTRL) != 0 && !e.key.repeat && window_->focusedTextField())
                window_->insertText(clipboardText());
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (!e.key.repeat) window_->returnKey();
            break;
        default: break;
        }
        break;
    case SDL_KEYUP:
        if (e.key.keysym.sym == SDLK_SPACE) releaseKeyboardFinger();
        break;
    default:
        break;
    }
}

void WindowHost::pressKeyboardFinger() {
    if (keyboardFinger_ || window_->focusedTextField()) return;  // with a field focused, Space types
    std::shared_ptr<View> target = app_.keyboardFingerTarget();
    if (!target || target->window() != window_.get() || !target->isVisibleInTree()) return;
    const Point centre = target->convertToWindow(target->bounds().center());
    // Only where a finger at that place would land on the target: not under an alert or a
    // screen presented over it.
    View* hit = window_->hitTest(centre);
    if (!hit || !hit->isDescendantOf(target.get())) return;
    keyboardFinger_ = centre;
    window_->touchBegan(kKeyboardFinger, centre);
}

void WindowHost::cancelFingers() {
    if (mouseDown_) {
        mouseDown_ = false;
        window_->touchCancelled(kMouseFinger);
    }
    if (keyboardFinger_) {
        keyboardFinger_.reset();
        window_->touchCancelled(kKeyboardFinger);
    }
    auto fingers = std::move(fingers_);
    fingers_.clear();
    for (const auto& [key, id] : fingers) window_->touchCancelled(id);
}

void WindowHost::releaseKeyboardFinger() {
    if (!keyboardFinger_) return;
    const Point at = *keyboardFinger_;
    keyboardFinger_.reset();
    window_->touchEnded(kKeyboardFinger, at);
}

void WindowHost::drawFrame() {
    if (!context_->bindDrawable()) return;
    canvas_->drawWindow(*window_, picture(), context_->pixelWidth(), context_->pixelHeight());
    ++framesDrawn_;
}

void WindowHost::frame() {
    if (app_.state() == ApplicationState::Background) {  // nothing is seen while minimised
        shown_.reset();
        return;
    }
    if (xConnectionLost()) return;  // nothing can be seen: the host ends the game at its next turn
    // A frame that would show the picture already in the window is not drawn again.
    const std::uint64_t signature = signature_->of(*window_, picture(), context_->pixelWidth(), context_->pixelHeight());
    if (shown_ == signature) return;
    drawFrame();
    present();
    shown_ = signature;
}

int runInWindow(ApplicationDelegate& delegate, const std::string& title) {
    return runInWindow(delegate, ApplicationLaunchOptions{}, title);
}

int runInWindow(ApplicationDelegate& delegate, const ApplicationLaunchOptions& options, const std::string& title) {
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    // Without a display SDL would fall back to an off-screen window nobody can see or close.
    if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
        logError("No display to open the game window on: set DISPLAY, or run under xvfb-run");
        return 1;
    }
    // SIGTERM, SIGINT and SIGHUP end the game as a close does, from here on: the watch takes
    // them, not SDL (whose own handlers only queue a quit event that nobody reads once the
    // window is being closed).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    watchQuitSignals(RunLoop::main().handle());
    if (quitSignal() != 0) return 0;  // asked to end before its window opened: nothing to keep
    auto host = openGameWindow(title);
    if (!host) {
        logError("Cannot open the game window");
        return 1;
    }
    return host->run(delegate, options);
}

std::unique_ptr<WindowHost> openGameWindow(const std::string& title, const std::function<void()>& launchImageShown) {
    const DeviceProfile& device = DeviceProfile::current();
    const ScreenMetrics metrics = screenMetricsFor(device);
    auto launchImage = std::make_shared<const Image>(loadArt(launchImageFor(device), metrics.scale));
    // The launch image is on the screen while the GL driver loads for the game's window.
    auto launchWindow = LaunchWindow::show(title, *launchImage, metrics);
    if (launchWindow && launchImageShown) launchImageShown();
    auto host = WindowHost::open(title, metrics);
    if (host) host->showLaunchImage(launchImage);
    if (host && !launchWindow && launchImageShown) launchImageShown();
    // The game's window, over the launch window, shows the same picture now; it keeps the
    // picture, whose texture goes with the next frame.
    return host;
}

Image WindowHost::snapshot() {
    drawFrame();
    Image image = platform::snapshot(context_->drawable());
    present();
    shown_.reset();
    return image;
}

}  // namespace platform
