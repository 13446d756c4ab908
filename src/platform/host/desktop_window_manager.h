// Whether the desktop a window is on has a window manager, which gives a window the full screen
// when asked; a bare X server (Xvfb, a kiosk) has none.
// Depends on SDL2 and, for X11 desktops, Xlib (kept inside the .cpp file: Xlib's names clash with
// the platform's).
#pragma once

struct SDL_Window;

namespace platform {

// Under X11: a window manager names itself on the root window (_NET_SUPPORTING_WM_CHECK, as the
// desktop standards ask). Elsewhere the desktop is taken to have one.
bool desktopHasWindowManager(SDL_Window* window);

}  // namespace platform
