// X errors never end the game. Xlib's own handlers print a failed request and end the program,
// so a request on a window that has gone (the check window of a window manager that quit, still
// named on the root; the game's own window closed by another program) would end the game on the
// spot, unsaved. Here an X error is logged and the game goes on.
//
// A lost connection to the X server (the server gone, the game's client killed, the connection
// cut by the quit watch) is noted where it is found, whether the game reads the loss or writes
// into it (SIGPIPE does not end the game); the host looks for it at every turn and before every
// picture it shows, and ends the game as a close does, from its own loop. Nothing may be shown
// on a lost connection: Mesa's software swap, on a connection that has failed, takes 0 for the
// largest request the server accepts, cuts the picture into strips of a negative or absurd number
// of rows and loops for a minute or more. A window destroyed from outside is told to the host,
// which ends the game the same way.
// Depends on SDL2 and, under X11, Xlib (kept inside the .cpp file: its names clash with the
// platform's).
#pragma once
#include <functional>

struct SDL_Window;
union SDL_Event;

namespace platform {

// Takes over the X error handlers for the X connection `window` is on, from the thread that speaks
// X (the main thread), asks SDL for the X events themselves (to see the window destroyed), and
// keeps SIGPIPE, left to its default, from ending the program; nothing more when the window is no
// X window. The connection is also the one the watch of the quit signals cuts when the game is
// held up (its own socket, whatever becomes of Xlib's descriptor number). `endNow` ends the game
// as a close does, for the one loss that cannot wait for the host's next turn: one found on the
// main thread on another connection of the program to the same server, after which Xlib ends the
// process; the program then ends with status 0. The host calls this again with no window and no
// function when it goes.
void handleXErrors(SDL_Window* window, std::function<void()> endNow);

// Whether the connection taken by handleXErrors is lost: Xlib found it lost, or its socket is
// hung up (the server gone, or the connection cut). One look that never waits; false without one.
bool xConnectionLost();

// A descriptor of that connection's socket, to wait on for the server's events; -1 without one.
int xConnectionSocket();

// Whether `event` says that the X window of `window` was destroyed (by another program: the
// game destroys its own windows only when it has ended).
bool xWindowDestroyed(const SDL_Event& event, SDL_Window* window);

// Whether the X server no longer has the X window of `window` (one round trip; the BadWindow it
// answers goes to the log), for a window destroyed before its DestroyNotify was read. False when
// the window is no X window.
bool xWindowGone(SDL_Window* window);

}  // namespace platform
