// The window host in a real SDL2 window on an X display (a private Xvfb when none is set):
// desktop events made by hand are pumped one turn at a time and must come out as the
// application's life cycle, fingers and keyboard text; the sample screen is drawn in the
// window and kept as a screenshot in the build folder.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host_test_screens.h"
#include "x11_window.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/core/serial_queue.h"
#include "platform/device/device_profile.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/image.h"
#include "platform/host/application.h"
#include "platform/host/device_screen.h"
#include "platform/host/quit_signals.h"
#include "platform/host/window_host.h"
#include "platform/ui/window.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "support/xvfb.h"

using namespace platform;

namespace {

// One display for the whole program: SDL keeps its connection to the first one it opened.
testsupport::XvfbDisplay& display() {
    static auto* shared = new testsupport::XvfbDisplay();
    return *shared;
}

class WindowHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(display().available()) << display().error();
        host = WindowHost::open("Vantoro host test", screenMetricsFor(DeviceProfile::make(DeviceKind::Phone)));
        ASSERT_TRUE(host);
        // Whatever the desktop says while the window opens reaches no application yet.
        for (int i = 0; i < 5; ++i) host->pumpOnce();
    }

    // Turns the host for `seconds` of wall time (display link ticks included).
    void pumpFor(double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) host->pumpOnce(0.01);
    }
    void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
    void windowEvent(Uint8 what, Uint32 windowId = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = windowId ? windowId : host->windowId();
        e.window.event = what;
        push(e);
    }
    void mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = host->windowId();
            e.motion.which = which;
            e.motion.x = x, e.motion.y = y;
            e.motion.state = button ? SDL_BUTTON(button) : 0;
        } else {
            e.button.windowID = host->windowId();
            e.button.which = which;
            e.button.button = button;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = x, e.button.y = y;
        }
        push(e);
    }
    void finger(Uint32 type, float x, float y, SDL_FingerID id = 7) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = x, e.tfinger.y = y;
        e.tfinger.windowID = host->windowId();
        push(e);
    }
    void key(Uint32 type, SDL_Keycode sym, bool repeat = false, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = host->windowId();
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        push(e);
    }
    void text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = host->windowId();
        std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
        push(e);
    }

    std::unique_ptr<WindowHost> host;
};

// A screen with a finger recorder on its left half and a text field on its right.
class InputScreen : public ViewController {
public:
    std::shared_ptr<hosttest::TouchRecorder> recorder = std::make_shared<hosttest::TouchRecorder>(Rect{0, 0, 240, 320});
    std::shared_ptr<TextField> field = std::make_shared<TextField>(Rect{260, 20, 200, 40});
    void loadView() override {
        auto root = std::make_shared<View>(Rect{0, 0, 480, 320});
        root->addSubview(recorder);
        root->addSubview(field);
        setView(root);
    }
};

struct InputDelegate : ApplicationDelegate {
    std::shared_ptr<InputScreen> screen = std::make_shared<InputScreen>();
    bool didFinishLaunching(Application& app, const ApplicationLaunchOptions&) override {
        app.window()->setRootViewController(screen);
        return true;
    }
};

}  // namespace

TEST_F(WindowHostTest, DesktopWindowEventsBecomeTheLifeCycleInOrder) {
    hosttest::LifecycleRecorder delegate;
    host->launch(delegate);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"launch", "active"}));

    struct Step { const char* what; Uint8 event; Uint32 windowId; std::vector<std::string> expected; };
    const Step steps[] = {
        {"focus lost", SDL_WINDOWEVENT_FOCUS_LOST, 0, {"resign"}},
        {"focus gained", SDL_WINDOWEVENT_FOCUS_GAINED, 0, {"active"}},
        {"minimised", SDL_WINDOWEVENT_MINIMIZED, 0, {"resign", "background"}},
        {"restored", SDL_WINDOWEVENT_RESTORED, 0, {"foreground", "active"}},
        {"focus lost again", SDL_WINDOWEVENT_FOCUS_LOST, 0, {"resign"}},
        {"minimised when inactive", SDL_WINDOWEVENT_MINIMIZED, 0, {"background"}},
        {"focus gained from the background", SDL_WINDOWEVENT_FOCUS_GAINED, 0, {"foreground", "active"}},
        {"another window's event", SDL_WINDOWEVENT_FOCUS_LOST, host->windowId() + 1, {}},
    };
    for (const Step& step : steps) {
        delegate.calls.clear();
        windowEvent(step.event, step.windowId);
        EXPECT_TRUE(host->pumpOnce());
        EXPECT_EQ(delegate.calls, step.expected) << step.what;
    }

    delegate.calls.clear();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    EXPECT_FALSE(host->pumpOnce());
    // Quitting leaves as a phone sends an application away: through the background.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"resign", "background", "terminate"}));
    EXPECT_FALSE(host->application().isRunning());
    windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    EXPECT_FALSE(host->pumpOnce());
    EXPECT_EQ(delegate.calls.size(), 3u) << "nothing after the quit";
}

TEST_F(WindowHostTest, MouseTouchSpaceAndTextBecomeFingersAndTyping) {
    InputDelegate delegate;
    host->launch(delegate);
    host->pumpOnce();
    auto& recorder = *delegate.screen->recorder;
    auto& field = *delegate.screen->field;

    // Window pixels are points x 2 on the phone.
    mouse(SDL_MOUSEBUTTONDOWN, 100, 60);
    mouse(SDL_MOUSEMOTION, 140, 100);
    mouse(SDL_MOUSEBUTTONUP, 140, 100);
    mouse(SDL_MOUSEBUTTONDOWN, 100, 60, SDL_BUTTON_RIGHT);  // not a finger
    mouse(SDL_MOUSEBUTTONUP, 100, 60, SDL_BUTTON_RIGHT);
    finger(SDL_FINGERDOWN, 0.25f, 0.5f);  // touches come normalised to the window
    finger(SDL_FINGERUP, 0.25f, 0.5f);
    host->pumpOnce();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"began 50,30", "moved 70,50", "ended 70,50", "began 120,160",
                                                         "ended 120,160"}));

    recorder.events.clear();
    key(SDL_KEYDOWN, SDLK_SPACE);  // no target registered: nothing
    key(SDL_KEYUP, SDLK_SPACE);
    key(SDL_KEYDOWN, SDLK_ESCAPE);
    host->pumpOnce();
    EXPECT_TRUE(recorder.events.empty());

    host->application().setKeyboardFingerTarget(delegate.screen->recorder);
    key(SDL_KEYDOWN, SDLK_SPACE);
    key(SDL_KEYDOWN, SDLK_SPACE, true);  // the key repeating while held
    host->pumpOnce();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"began 120,160"}));
    key(SDL_KEYUP, SDLK_SPACE);
    host->pumpOnce();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"began 120,160", "ended 120,160"}));

    // Focus the field with a click; then Space types instead of touching.
    recorder.events.clear();
    mouse(SDL_MOUSEBUTTONDOWN, 700, 80);
    mouse(SDL_MOUSEBUTTONUP, 700, 80);
    host->pumpOnce();
    ASSERT_TRUE(field.isEditing());
    text("ab");
    key(SDL_KEYDOWN, SDLK_SPACE);
    text(" ");
    key(SDL_KEYUP, SDLK_SPACE);
    text("cd");
    key(SDL_KEYDOWN, SDLK_BACKSPACE);
    key(SDL_KEYDOWN, SDLK_RETURN);
    host->pumpOnce();
    EXPECT_EQ(field.text(), "ab c");
    EXPECT_FALSE(field.isEditing());
    EXPECT_TRUE(recorder.events.empty());
}

// The desktop's two pastes, through the X server's selections: Ctrl+V puts the clipboard into the
// focused field (V alone types nothing), the middle button puts the primary selection into the
// field under it, which takes the focus; elsewhere it pastes nothing and is no finger.
TEST_F(WindowHostTest, CtrlVAndTheMiddleButtonPasteTheDesktopsSelectionsIntoTextFields) {
    InputDelegate delegate;
    host->launch(delegate);
    host->pumpOnce();
    auto& field = *delegate.screen->field;
    ASSERT_EQ(SDL_SetClipboardText("http://127.0.0.1:8080/s/Ab3"), 0) << SDL_GetError();
    ASSERT_EQ(SDL_SetPrimarySelectionText(" and more"), 0) << SDL_GetError();

    key(SDL_KEYDOWN, SDLK_v, false, KMOD_LCTRL);  // no field has the focus: nowhere to go
    host->pumpOnce();
    EXPECT_EQ(field.text(), "");
    mouse(SDL_MOUSEBUTTONDOWN, 700, 80);
    mouse(SDL_MOUSEBUTTONUP, 700, 80);
    key(SDL_KEYDOWN, SDLK_v);
    key(SDL_KEYDOWN, SDLK_v, false, KMOD_LCTRL);
    host->pumpOnce();
    EXPECT_EQ(field.text(), "http://127.0.0.1:8080/s/Ab3");

    field.resignFocus();
    mouse(SDL_MOUSEBUTTONDOWN, 100, 60, SDL_BUTTON_MIDDLE);  // on the finger recorder
    mouse(SDL_MOUSEBUTTONUP, 100, 60, SDL_BUTTON_MIDDLE);
    host->pumpOnce();
    EXPECT_FALSE(field.isEditing());
    EXPECT_TRUE(delegate.screen->recorder->events.empty());
    mouse(SDL_MOUSEBUTTONDOWN, 700, 80, SDL_BUTTON_MIDDLE);
    mouse(SDL_MOUSEBUTTONUP, 700, 80, SDL_BUTTON_MIDDLE);
    host->pumpOnce();
    EXPECT_TRUE(field.isEditing());
    EXPECT_EQ(field.text(), "http://127.0.0.1:8080/s/Ab3 and more");
}

TEST_F(WindowHostTest, TheSampleScreenShowsInTheWindow) {
    hosttest::SampleDelegate delegate;
    host->launch(delegate);
    host->pumpOnce();
    EXPECT_EQ(host->context().pixelWidth(), 960);
    EXPECT_EQ(host->context().pixelHeight(), 640);

    Image before = host->snapshot();
    hosttest::expectPixel(before, 2, hosttest::kBackground);
    hosttest::expectPixel(before, 2, hosttest::kPanelWhite);
    hosttest::expectPixel(before, 2, hosttest::kButton);

    mouse(SDL_MOUSEBUTTONDOWN, 760, 500);  // on the button
    mouse(SDL_MOUSEBUTTONUP, 760, 500);
    host->pumpOnce();
    Alert* alert = host->window().topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Colour");
    ASSERT_TRUE(alert->clickButton(2));
    host->pumpOnce();

    Image after = host->snapshot();
    hosttest::expectPixel(after, 2, hosttest::kPanelGreen);
    hosttest::expectPixel(after, 2, hosttest::kBackground);
    EXPECT_GT(host->framesDrawn(), 0);

    const char* binaryDir = std::getenv("VANTORO_BINARY_DIR");
    testsupport::TempDir fallback;
    const auto folder = binaryDir ? std::filesystem::path(binaryDir) / "screenshots" : fallback.path();
    ASSERT_TRUE(savePng(after, folder / "host_window_sample.png"));
}

TEST_F(WindowHostTest, LosingTheScreenCancelsEveryFingerHeldDown) {
    struct Case {
        const char* what;
        Uint8 event;
    };
    for (const Case c : {Case{"focus lost", SDL_WINDOWEVENT_FOCUS_LOST}, Case{"minimised", SDL_WINDOWEVENT_MINIMIZED}}) {
        SCOPED_TRACE(c.what);
        InputDelegate delegate;
        host->launch(delegate);
        host->pumpOnce();
        auto& recorder = *delegate.screen->recorder;
        host->application().setKeyboardFingerTarget(delegate.screen->recorder);

        mouse(SDL_MOUSEBUTTONDOWN, 100, 60);
        key(SDL_KEYDOWN, SDLK_SPACE);
        finger(SDL_FINGERDOWN, 0.25f, 0.5f);
        host->pumpOnce();
        ASSERT_EQ(recorder.events.size(), 3u);
        recorder.events.clear();

        windowEvent(c.event);
        host->pumpOnce();
        EXPECT_EQ(recorder.events, (std::vector<std::string>{"cancelled 50,30", "cancelled 120,160", "cancelled 120,160"}));

        // Coming back, the button, key and finger let go of touches that no longer exist.
        recorder.events.clear();
        windowEvent(SDL_WINDOWEVENT_RESTORED);
        windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        mouse(SDL_MOUSEMOTION, 120, 80);
        mouse(SDL_MOUSEBUTTONUP, 120, 80);
        key(SDL_KEYUP, SDLK_SPACE);
        finger(SDL_FINGERUP, 0.25f, 0.5f);
        host->pumpOnce();
        EXPECT_TRUE(recorder.events.empty()) << recorder.events.front();
        host->application().reset();
    }
}

TEST_F(WindowHostTest, FingersFromTouchesAndTheMouseStaySeparate) {
    InputDelegate delegate;
    host->launch(delegate);
    host->pumpOnce();
    auto& recorder = *delegate.screen->recorder;

    // SDL's mouse made up from a touch is no second finger; the touch is the finger.
    mouse(SDL_MOUSEBUTTONDOWN, 100, 60, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    finger(SDL_FINGERDOWN, 0.1f, 0.2f);
    mouse(SDL_MOUSEMOTION, 140, 100, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    mouse(SDL_MOUSEBUTTONUP, 140, 100, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID);
    finger(SDL_FINGERUP, 0.1f, 0.2f);
    // Moving the mouse with no button down touches nothing.
    mouse(SDL_MOUSEMOTION, 100, 60, 0);
    host->pumpOnce();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"began 48,64", "ended 48,64"}));

    // Two fingers at once move and lift each on its own.
    recorder.events.clear();
    finger(SDL_FINGERDOWN, 0.1f, 0.2f, 1);
    finger(SDL_FINGERDOWN, 0.3f, 0.6f, 2);
    finger(SDL_FINGERMOTION, 0.35f, 0.6f, 2);
    finger(SDL_FINGERUP, 0.1f, 0.25f, 1);
    finger(SDL_FINGERUP, 0.35f, 0.65f, 2);
    host->pumpOnce();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"began 48,64", "began 144,192", "moved 168,192", "ended 48,80",
                                                         "ended 168,208"}));
}

TEST_F(WindowHostTest, MousePositionsFollowTheWindowsSize) {
    InputDelegate delegate;
    host->launch(delegate);
    auto* window = SDL_GetWindowFromID(host->windowId());
    ASSERT_NE(window, nullptr);
    SDL_SetWindowSize(window, 480, 320);  // half the phone's pixels: one window unit a point
    host->pumpOnce();
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    ASSERT_EQ(w, 480);
    ASSERT_EQ(h, 320);
    auto& recorder = *delegate.screen->recorder;
    recorder.events.clear();
    mouse(SDL_MOUSEBUTTONDOWN, 100, 60);
    mouse(SDL_MOUSEBUTTONUP, 200, 300);
    host->pumpOnce();
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"began 100,60", "ended 200,300"}));
}

TEST_F(WindowHostTest, WorkPostedFromAnotherThreadWakesTheHostAtOnce) {
    // Nothing is launched, so no display link ticks: the host's only timer is the limit, due
    // before any fixed polling interval would look at the loop again.
    RunLoop& loop = host->runLoop();
    bool ran = false, limitPassed = false;
    auto limit = loop.after(0.9, [&] { limitPassed = true; });
    SerialQueue queue("host.waker");
    loop.post([&] { queue.async([&] { loop.post([&] { ran = true; }); }); });
    for (int turn = 0; turn < 3 && !ran && !limitPassed; ++turn) host->pumpOnce(60);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(limitPassed) << "the post waited for the next timer";
    limit->invalidate();
}

TEST_F(WindowHostTest, AScreenThatDoesNotChangeIsNotDrawnAgain) {
    hosttest::SampleDelegate delegate;
    host->launch(delegate);
    pumpFor(0.3);
    const int settled = host->framesDrawn();
    EXPECT_GT(settled, 0);
    pumpFor(0.3);  // some eighteen display link ticks with nothing new to show
    EXPECT_EQ(host->framesDrawn(), settled);

    delegate.screen->statusLabel->setText("Something new");
    pumpFor(0.2);
    EXPECT_EQ(host->framesDrawn(), settled + 1);
    // The desktop lost what the window showed: it is drawn again.
    windowEvent(SDL_WINDOWEVENT_EXPOSED);
    pumpFor(0.2);
    EXPECT_EQ(host->framesDrawn(), settled + 2);
    // A screenshot draws afresh, and the window is drawn again at the next tick.
    hosttest::expectPixel(host->snapshot(), 2, hosttest::kPanelWhite);
    pumpFor(0.2);
    EXPECT_EQ(host->framesDrawn(), settled + 4);
}

namespace {

// A screen of one colour, to read the picture's place back from the X server.
class RedScreen : public ViewController {
public:
    void loadView() override {
        auto root = std::make_shared<View>(Rect{0, 0, 480, 320});
        root->setBackgroundColor(Color::rgb(255, 0, 0));
        setView(root);
    }
};
struct RedDelegate : ApplicationDelegate {
    bool didFinishLaunching(Application& app, const ApplicationLaunchOptions&) override {
        app.window()->setRootViewController(std::make_shared<RedScreen>());
        return true;
    }
};

// The window where the X server has it, and the picture drawn for that size.
void expectWindowAt(WindowHost& host, SDL_Window* window, const hosttest::XGeometry& expected, const char* what) {
    const hosttest::XGeometry real = hosttest::xGeometry(window);
    EXPECT_EQ(real.x, expected.x) << what;
    EXPECT_EQ(real.y, expected.y) << what;
    EXPECT_EQ(real.width, expected.width) << what;
    EXPECT_EQ(real.height, expected.height) << what;
    EXPECT_EQ(host.context().pixelWidth(), real.width) << what << ": the picture is drawn for another size than the window's";
    EXPECT_EQ(host.context().pixelHeight(), real.height) << what;
}

bool red(const std::array<int, 3>& c) { return c[0] > 200 && c[1] < 60 && c[2] < 60; }
bool black(const std::array<int, 3>& c) { return c[0] < 30 && c[1] < 30 && c[2] < 30; }

}  // namespace

namespace {

// How a host's connection to the X server is lost.
enum class Loss {
    KilledThenWritten,       // the server closes it as the game writes into it
    KilledThenShown,         // the server closes it, and the game shows ten more pictures
    ServerGoneWhileWaiting,  // the server ends while the host waits for its events
};

// Resigns with a post to the main run loop, as the game does when it stops its animation, and
// tells its way out on standard error.
struct Ending : ApplicationDelegate {
    void willResignActive(Application&) override { RunLoop::main().post([] {}); }
    void didEnterBackground(Application&) override { std::fputs("background\n", stderr); }
    void willTerminate(Application&) override { std::fputs("terminated\n", stderr); }
};

// Whether a socket is hung up (shut down, or its peer gone).
bool hungUp(int socket) {
    pollfd look{socket, POLLRDHUP, 0};
    return ::poll(&look, 1, 0) > 0 && (look.revents & (POLLHUP | POLLRDHUP | POLLERR)) != 0;
}

// In a process of its own (the connection it loses is its own): opens a host, loses its connection
// as `loss` says, and turns the host until it ends, for a minute at most. Ends with status 0 when
// the host ended the game within 30 s of the loss and let its window go; how many times the log
// told the loss goes to standard error.
[[noreturn]] void loseTheConnection(Loss loss) {
    std::optional<testsupport::XvfbDisplay> own;  // a server of the process's own, to end
    if (loss == Loss::ServerGoneWhileWaiting) {
        own.emplace(testsupport::XvfbDisplay::Server::Private);
        if (!own->available()) std::_Exit(4);
    }
    auto told = std::make_shared<std::atomic<int>>(0);
    setLogSink([told](std::string_view line) {
        if (line.find("connection to the X server was lost") != std::string_view::npos) ++*told;
    });
    auto host = WindowHost::open("Vantoro host test", screenMetricsFor(DeviceProfile::make(DeviceKind::Phone)));
    Ending delegate;
    if (!host || !host->launch(delegate)) std::_Exit(5);
    for (int i = 0; i < 5; ++i) host->pumpOnce();
    SDL_Window* window = SDL_GetWindowFromID(host->windowId());
    const auto lost = std::chrono::steady_clock::now();
    std::thread serverEnd;
    switch (loss) {
    case Loss::KilledThenWritten: hosttest::killConnectionThenWrite(window); break;
    case Loss::KilledThenShown:
        // The first picture meets the loss; each one after it would be shown on a connection that
        // has failed, where Mesa's software swap loops 2^32 times (tens of seconds) before it returns.
        hosttest::killConnection(window);
        for (int i = 0; i < 10; ++i) host->snapshot();
        break;
    case Loss::ServerGoneWhileWaiting:
        host->setFramesPerSecond(1);  // the host waits about a second a turn
        serverEnd = std::thread([pid = own->serverPid()] {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            ::kill(pid, SIGKILL);
        });
        break;
    }
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() - lost < std::chrono::seconds(60)) ended = !host->pumpOnce(1);
    if (serverEnd.joinable()) serverEnd.join();
    const bool soon = std::chrono::steady_clock::now() - lost < std::chrono::seconds(30);
    host.reset();
    std::fprintf(stderr, "the loss told %d time(s)\n", told->load());
    std::_Exit(ended && soon ? 0 : 1);
}

}  // namespace

// A lost connection to the X server (the game's client killed, the server gone) ends the game as
// a close does, through the background and with status 0, once, and soon: never by a write's
// SIGPIPE (which would end it there, unsaved), never by a second end started from inside the
// first (the game's own posts speaking to the lost server), never after a minute in Mesa's swap
// on the failed connection.
TEST(WindowHostConnection, ALostConnectionEndsTheGameAsACloseDoesOnceAndSoon) {
    ASSERT_TRUE(display().available()) << display().error();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* what;
        Loss loss;
    } cases[] = {
        {"the client killed as the game writes", Loss::KilledThenWritten},
        {"the client killed, ten more pictures shown", Loss::KilledThenShown},
        {"the server gone while the host waits", Loss::ServerGoneWhileWaiting},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(loseTheConnection(c.loss), ::testing::ExitedWithCode(0), "background\nterminated\nthe loss told 1 time");
    }
}

// A game held up when it is asked to end has its connection to the X server cut by the quit
// watch: the connection's own socket, never the socket that Xlib's descriptor number names by
// then (a number closed and taken again by another connection).
TEST(WindowHostConnection, TheQuitWatchCutsOnlyTheConnectionsOwnSocket) {
    ASSERT_TRUE(display().available()) << display().error();
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            watchQuitSignals(RunLoop::main().handle());
            auto host = WindowHost::open("Vantoro host test", screenMetricsFor(DeviceProfile::make(DeviceKind::Phone)));
            hosttest::LifecycleRecorder delegate;
            if (!host || !host->launch(delegate)) std::_Exit(5);
            const int number = hosttest::xConnectionNumber(SDL_GetWindowFromID(host->windowId()));
            const int xSocket = number >= 0 ? ::dup(number) : -1;
            int other[2];
            if (xSocket < 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, other) != 0 || ::dup2(other[0], number) < 0)
                std::_Exit(6);
            // Asked to end, and held up: this thread turns the host no more.
            ::kill(::getpid(), SIGTERM);
            const bool cut = testsupport::waitUntil([&] { return hungUp(xSocket); }, std::chrono::seconds(60));
            const char sent = 'x';
            char got = 0;
            const bool otherWhole =
                !hungUp(number) && ::write(other[1], &sent, 1) == 1 && ::read(number, &got, 1) == 1 && got == sent;
            std::fprintf(stderr, "the connection %s, the other socket %s\n", cut ? "cut" : "whole",
                         otherWhole ? "whole" : "cut");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "the connection cut, the other socket whole");
}

// The test's X server has no window manager: F11 still gives the window the whole display, the
// picture letterboxed in it as the X server shows it, and F11 again gives the window back its
// place and size, the picture filling it again.
TEST_F(WindowHostTest, F11FillsTheDisplayAndGivesItBackWithoutAWindowManager) {
    RedDelegate delegate;
    host->launch(delegate);
    pumpFor(0.3);
    SDL_Window* window = SDL_GetWindowFromID(host->windowId());
    const hosttest::XGeometry before = hosttest::xGeometry(window);
    ASSERT_EQ(before.width, 960);
    ASSERT_EQ(before.height, 640);
    SDL_Rect screen{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &screen), 0);

    key(SDL_KEYDOWN, SDLK_F11);
    key(SDL_KEYUP, SDLK_F11);
    pumpFor(0.5);
    EXPECT_TRUE(host->isFullscreen());
    const hosttest::XGeometry full{screen.x, screen.y, screen.w, screen.h};
    expectWindowAt(*host, window, full, "full screen");
    const PixelRect shown = host->picture();
    EXPECT_TRUE(red(hosttest::xPixel(window, shown.x + shown.width / 2, shown.y + shown.height / 2)));
    EXPECT_TRUE(red(hosttest::xPixel(window, shown.x + 2, shown.y + 2)));
    if (shown.y > 4) EXPECT_TRUE(black(hosttest::xPixel(window, full.width / 2, shown.y / 2))) << "no bar above";
    if (shown.x > 4) EXPECT_TRUE(black(hosttest::xPixel(window, shown.x / 2, full.height / 2))) << "no bar beside";

    key(SDL_KEYDOWN, SDLK_F11);
    key(SDL_KEYUP, SDLK_F11);
    pumpFor(0.5);
    EXPECT_FALSE(host->isFullscreen());
    expectWindowAt(*host, window, before, "back in its place");
    EXPECT_TRUE(red(hosttest::xPixel(window, 2, 2)));
    EXPECT_TRUE(red(hosttest::xPixel(window, before.width - 3, before.height - 3)));
}
