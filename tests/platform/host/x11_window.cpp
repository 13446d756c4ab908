#include "x11_window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

namespace hosttest {

namespace {
bool x11(SDL_Window* window, SDL_SysWMinfo& info) {
    SDL_VERSION(&info.version);
    return window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}
}  // namespace

XGeometry xGeometry(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!x11(window, info)) return {};
    Display* display = info.info.x11.display;
    XSync(display, False);
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, info.info.x11.window, &a)) return {};
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, info.info.x11.window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
}

std::array<int, 3> xPixel(SDL_Window* window, int px, int py) {
    SDL_SysWMinfo info;
    if (!x11(window, info)) return {-1, -1, -1};
    XImage* image = XGetImage(info.info.x11.display, info.info.x11.window, px, py, 1, 1, AllPlanes, ZPixmap);
    if (!image) return {-1, -1, -1};
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return {static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff), static_cast<int>(p & 0xff)};
}

void killConnection(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!x11(window, info)) return;
    Display* other = XOpenDisplay(nullptr);
    if (other == nullptr) return;
    XKillClient(other, info.info.x11.window);
    XSync(other, False);
    XCloseDisplay(other);
}

int xConnectionNumber(SDL_Window* window) {
    SDL_SysWMinfo info;
    return x11(window, info) ? ConnectionNumber(info.info.x11.display) : -1;
}

void killConnectionThenWrite(SDL_Window* window) {
    SDL_SysWMinfo info;
    if (!x11(window, info)) return;
    killConnection(window);
    // A request written straight into the socket: Xlib itself looks for the loss before each
    // write, and meets the closed socket only when the close comes between its look and its
    // write; this write always lands after the close.
    const unsigned char noOperation[4] = {127, 0, 1, 0};
    (void)!::write(ConnectionNumber(info.info.x11.display), noOperation, sizeof noOperation);
    XSync(info.info.x11.display, False);
}

}  // namespace hosttest
