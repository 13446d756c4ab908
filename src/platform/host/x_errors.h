// X errors never end the game. Xlib's own handlers print a failed request and end the program,
// so a request on a window that has gone (the check window of a window manager that quit, still
// named on the root; the game's own window closed by another program) would end the game on the
// spot, unsaved. Here an X error is logged and the game goes on. A lost connection to the X
// server (the server gone, the game's client killed) is logged and ends the game as a close
// does, whether the game reads the loss or writes into it (SIGPIPE does not end the game). A window destroyed from outside is told to the host, which ends the game the same way.
// Depends on SDL2 and, under X11, Xlib (kept inside the .cpp file: its names clash with the
// platform's).
#pragma once
#include <functional>

struct SDL_Window;
union SDL_Event;

namespace platform {

// Takes over the X error handlers for the X connection `window` is on, and asks SDL for the X
// events themselves (to see the window destroyed), and keeps SIGPIPE, left to its default, from
// ending the program; nothing more when the window is no X window.
// `connectionLost` ends the game as a close does: it is called when the connection to the X
// server is lost, on the thread that found it gone (the main thread: only it speaks X here), and
// the program then ends with status 0, for Xlib cannot go on after a lost connection. The
// connection is also the one the watch of the quit signals cuts when the game is held up. The
// host calls this again with no window and no function when it goes.
void handleXErrors(SDL_Window* window, std::function<void()> connectionLost);

// Whether `event` says that the X window of `window` was destroyed (by another program: the
// game destroys its own windows only when it has ended).
bool xWindowDestroyed(const SDL_Event& event, SDL_Window* window);

// Whether the X server no longer has the X window of `window` (one round trip; the BadWindow it
// answers goes to the log), for a window destroyed before its DestroyNotify was read. False when
// the window is no X window.
bool xWindowGone(SDL_Window* window);

}  // namespace platform
