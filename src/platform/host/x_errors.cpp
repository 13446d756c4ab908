#include "platform/host/x_errors.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/core/log.h"
#include "platform/host/quit_signals.h"

namespace platform {

namespace {
// An error on a request: logged; the request failed, and what made it copes with that.
int logXError(::Display* display, XErrorEvent* error) {
    char text[128] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    char code[16];
    std::snprintf(code, sizeof code, "%d", error->request_code);
    char request[64] = "";
    XGetErrorDatabaseText(display, "XRequest", code, code, request, sizeof request);
    logf("X error: %s on request %s (%d.%d), resource 0x%lx; the game goes on", text, request, error->request_code,
         error->minor_code, error->resourceid);
    return 0;
}

// The connection the host plays on.
struct Connection {
    ::Display* display = nullptr;
    // A descriptor of our own for the connection's socket (a duplicate of Xlib's): what the host
    // waits on and looks at, and what the watch cuts. It names that socket as long as it is open,
    // whatever Xlib's descriptor number comes to name.
    int socket = -1;
    std::atomic<bool> lost{false};
    ~Connection() {
        if (socket >= 0) ::close(socket);
    }
};

std::mutex gMutex;
std::shared_ptr<Connection> gConnection;  // under gMutex
std::function<void()> gEndNow;            // under gMutex
std::atomic<std::thread::id> gXThread;    // the thread that speaks X: the one that took the connection
std::atomic<::Display*> gGoesOn{nullptr};  // the display after whose loss Xlib lets the program go on
std::atomic<bool> gEndingHere{false};

std::shared_ptr<Connection> handledConnection() {
    std::lock_guard lock(gMutex);
    return gConnection;
}

// What Xlib does once the IO error handler has returned, on the host's connection: nothing (its
// own ends the process). The requests that follow fail at once, and the host ends the game.
void goOnWithoutTheConnection(::Display*, void*) {}

// A connection to the X server is lost. On the host's connection, found by the thread that speaks
// X, it is noted, and the game goes on to the end of its turn, where the host ends it as a close
// does. Any other loss ends the process once this returns (Xlib's own exit), so it cannot wait for
// the host.
int onLostConnection(::Display* display) {
    if (const auto handled = handledConnection()) handled->lost.store(true);
    const bool xThread = std::this_thread::get_id() == gXThread.load();
    if (xThread && display == gGoesOn.load()) return 0;
    if (!xThread) {
        // A thread that does not speak X for the game (none is expected to: the host waits and is
        // woken without it) may hold what the game's thread needs; that thread ends the game, and
        // this one ends the process if it has not ended meanwhile.
        std::this_thread::sleep_for(std::chrono::duration<double>(kEndGraceSeconds));
        endProcessNow("the connection to the X server was lost and the game had not ended %g s later; it ends now",
                      kEndGraceSeconds);
    }
    // The game's thread, on another connection of the program to the same server: the game ends
    // here. Entered again meanwhile (the end speaks to the lost server), the process ends at once,
    // as the quit watch ends it: without waiting on a log that may be held up.
    if (gEndingHere.exchange(true))
        endProcessNow("the connection to the X server was lost again as the game ended; it ends now");
    logLine("the connection to the X server was lost; the game ends as a close ends it");
    std::function<void()> end;
    {
        std::lock_guard lock(gMutex);
        end = gEndNow;
    }
    if (end) end();
    std::exit(0);
}

// A write to a connection the server has closed (the game's client killed, the server gone) would
// raise SIGPIPE, which ends the process on the spot, unsaved, whenever the game writes to the
// server before it reads the loss. With a handler that does nothing the write fails instead, and
// Xlib hands the loss to onLostConnection. (A handler, not SIG_IGN: the programs the game
// starts get the usual SIGPIPE back when they start.)
void onBrokenPipe(int) {}
void keepBrokenPipesFromEndingTheGame() {
    struct sigaction action {};
    if (::sigaction(SIGPIPE, nullptr, &action) != 0 || action.sa_handler != SIG_DFL) return;
    action = {};
    action.sa_handler = onBrokenPipe;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}

bool xWindowOf(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}
}  // namespace

void handleXErrors(SDL_Window* window, std::function<void()> endNow) {
    SDL_SysWMinfo info;
    std::shared_ptr<Connection> taken;
    if (xWindowOf(window, info)) {
        taken = std::make_shared<Connection>();
        taken->display = info.info.x11.display;
        taken->socket = ::fcntl(ConnectionNumber(taken->display), F_DUPFD_CLOEXEC, 3);
        if (taken->socket < 0) logf("Cannot keep the X connection's socket: %s", std::strerror(errno));
    }
    {
        std::lock_guard lock(gMutex);
        gConnection = taken;
        gEndNow = taken ? std::move(endNow) : std::function<void()>();
    }
    if (!taken) {
        setWindowSystemCut({});
        return;
    }
    gXThread.store(std::this_thread::get_id());
    XSetErrorHandler(logXError);
    XSetIOErrorHandler(onLostConnection);
    XSetIOErrorExitHandler(taken->display, goOnWithoutTheConnection, nullptr);
    gGoesOn.store(taken->display);
    // A game held up by a server that does not answer, when it is told to end: its connection's
    // socket shut down, what waited on the server finds it lost, and the host ends the game.
    setWindowSystemCut([taken] {
        if (taken->socket >= 0) ::shutdown(taken->socket, SHUT_RDWR);
    });
    keepBrokenPipesFromEndingTheGame();
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool xConnectionLost() {
    const auto handled = handledConnection();
    if (!handled) return false;
    if (!handled->lost.load() && handled->socket >= 0) {
        // A hang-up and an error are told whatever is asked; the server's end of the connection
        // closed only for writing is asked for.
        pollfd look{handled->socket, POLLRDHUP, 0};
        if (::poll(&look, 1, 0) > 0 && (look.revents & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL)) != 0)
            handled->lost.store(true);
    }
    return handled->lost.load();
}

int xConnectionSocket() {
    const auto handled = handledConnection();
    return handled ? handled->socket : -1;
}

bool xWindowDestroyed(const SDL_Event& event, SDL_Window* window) {
    if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr || event.syswm.msg->subsystem != SDL_SYSWM_X11)
        return false;
    const XEvent& x = event.syswm.msg->msg.x11.event;
    SDL_SysWMinfo info;
    return x.type == DestroyNotify && xWindowOf(window, info) && x.xdestroywindow.window == info.info.x11.window;
}

bool xWindowGone(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!xWindowOf(window, info)) return false;
    XWindowAttributes attributes;
    return XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0;
}

}  // namespace platform
