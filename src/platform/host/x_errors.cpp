#include "platform/host/x_errors.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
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

// What ends the game when the connection to the X server is lost (the host's close).
std::mutex gLostMutex;
std::function<void()>& connectionLostHandler() {
    static auto* handler = new std::function<void()>();
    return *handler;
}

// The connection to the X server is lost. Xlib cannot go on after it (a request it makes next
// fails inside Xlib itself), so this never returns to it: the game ends here, as a close ends it.
int endOnLostConnection(::Display*) {
    logLine("the connection to the X server was lost; the game ends as a close ends it");
    std::function<void()> end;
    {
        std::lock_guard lock(gLostMutex);
        end = connectionLostHandler();
    }
    if (end) end();
    std::exit(0);
}

// A write to a connection the server has closed (the game's client killed, the server gone) would
// raise SIGPIPE, which ends the process on the spot, unsaved, whenever the game writes to the
// server before it reads the loss. With a handler that does nothing the write fails instead, and
// Xlib hands the loss to endOnLostConnection. (A handler, not SIG_IGN: the programs the game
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

void handleXErrors(SDL_Window* window, std::function<void()> connectionLost) {
    {
        std::lock_guard lock(gLostMutex);
        connectionLostHandler() = std::move(connectionLost);
    }
    SDL_SysWMinfo info;
    if (!xWindowOf(window, info)) {
        setWindowSystemCut({});
        return;
    }
    XSetErrorHandler(logXError);
    XSetIOErrorHandler(endOnLostConnection);
    // A game held up by a server that does not answer, when it is told to end: its connection
    // shut down, what waited on the server finds it lost and the game ends through the handler.
    setWindowSystemCut([connection = ConnectionNumber(info.info.x11.display)] { ::shutdown(connection, SHUT_RDWR); });
    keepBrokenPipesFromEndingTheGame();
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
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
