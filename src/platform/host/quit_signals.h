// The signals that ask the game to end: SIGTERM (the desktop session ending, `kill`), SIGINT
// (Ctrl+C in a terminal) and SIGHUP (the terminal closed). Each ends the game as closing its
// window does: it resigns, goes to the background and saves, then ends with status 0.
//
// A handler only writes the signal's number into a pipe. A watch thread of our own reads it,
// keeps the request for the host, which sees it at its next turn, and wakes the main run loop.
// The same thread keeps the game's end from hanging: once the game has saved on its way out (or
// a signal came before it had anything to save), a process still there kEndGraceSeconds later
// (its window's teardown held up by a window system that does not answer) is ended by the watch
// at once, with status 0: the progress is on disk, and the profile's lock goes with the process.
// A game that has not saved kEndGraceSeconds after a signal waits on a window system that does
// not answer (its main thread in the middle of a frame): the watch cuts its connection to it, and
// the game ends as a lost connection ends it, saving first. Whatever its main thread does, the
// process ends kLastEndSeconds after the first signal (status 0, the game's last save kept, the
// lock gone with it). A second signal changes none of these deadlines. The watch never waits on
// the log: a log held up (its standard error a pipe nobody reads, a terminal whose output is
// stopped) holds up only the thread writing to it, which may be the main thread itself.
// A signal the program was started with ignored (SIGHUP under nohup) stays ignored.
// Depends on platform/core (run loop, log).
#pragma once
#include <functional>

#include "platform/core/run_loop.h"

namespace platform {

// How long an ending game may take after it has saved (or after a signal, before it had anything
// to save) before the watch ends the process.
inline constexpr double kEndGraceSeconds = 5;
// The longest a game asked to end by a signal goes on, whatever holds it up.
inline constexpr double kLastEndSeconds = 3 * kEndGraceSeconds;

// Takes SIGTERM, SIGINT and SIGHUP and starts the watch, once a process; `mainLoop` is woken when
// one of them comes. A later call only changes the loop woken.
void watchQuitSignals(const RunLoop::Handle& mainLoop);

// How the watch cuts the game's connection to the window system (called on the watch thread);
// none: nothing to cut. Nothing happens without the watch (watchQuitSignals comes first).
void setWindowSystemCut(std::function<void()> cut);

// The signal that asked the game to end, or 0.
int quitSignal();

// What the game would lose if the process ended now, told by the host: the game has launched
// (its progress is in memory), then it has saved on its way out (from then on the watch gives the
// process kEndGraceSeconds to end). Nothing happens without the watch.
void noteGameLaunched();
void noteGameEnding();

// Ends the process at once with status 0, from any thread, after a last line to the log (formatted
// as logf formats it), which is given a second to take it and is never waited on longer: the
// thread that holds the log up may be the one the process ends without.
[[noreturn]] void endProcessNow(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace platform
