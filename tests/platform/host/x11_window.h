// What the X server itself knows of an SDL window, for tests that must not take SDL's word
// for it (SDL believes a full-screen request even where no window manager carries it out).
#pragma once
#include <array>

struct SDL_Window;

namespace hosttest {

struct XGeometry {
    int x = 0, y = 0, width = 0, height = 0;
};

// The window's place on its screen and its size, in pixels; zeros when it is no X window.
XGeometry xGeometry(SDL_Window* window);
// The colour the X server shows at pixel (px, py) of the window; -1s when it cannot be read.
std::array<int, 3> xPixel(SDL_Window* window, int px, int py);
// Has the X server close the connection `window` is on (another client kills it, as xdotool's
// windowkill does); nothing is read or written on it here.
void killConnection(SDL_Window* window);
// The same, then writes into that connection, as a write does that the game sends just as the
// server closes it. Returns only when neither the write nor the loss ended the program.
void killConnectionThenWrite(SDL_Window* window);
// The descriptor number Xlib holds for the connection `window` is on; -1 when it is no X window.
int xConnectionNumber(SDL_Window* window);

}  // namespace hosttest
