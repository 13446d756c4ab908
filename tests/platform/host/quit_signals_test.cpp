// The quit watch (quit_signals.h) in a process of its own, started as the game's run in a window
// starts it: a game held up where no cut of its window system's connection reaches it, or in a
// write to a log nobody reads, asked to end by a signal and then by another, still ends, with
// status 0, at the watch's last deadline.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/host/quit_signals.h"

using namespace platform;

namespace {

// Where the game's main thread is held up.
enum class Hold {
    Elsewhere,  // somewhere the cut does not free it
    InTheLog,   // writing a line to its standard error, a pipe nobody reads: it holds the log's
                // lock, and every other thread that writes to the log waits behind it
};

// Asks the game to end (SIGTERM, then SIGINT) and holds its main thread up as `hold` says, far
// longer than a game asked to end may go on: an alarm ends the process, with a signal, after two
// minutes.
[[noreturn]] void heldUpAndToldToEnd(Hold hold) {
    ::alarm(120);
    watchQuitSignals(RunLoop::main().handle());
    noteGameLaunched();         // progress in memory, not saved
    setWindowSystemCut([] {});  // a cut that frees nothing
    ::kill(::getpid(), SIGTERM);
    ::kill(::getpid(), SIGINT);
    if (hold == Hold::InTheLog) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) std::_Exit(4);
        ::fcntl(pipeEnds[1], F_SETFL, O_NONBLOCK);
        const char filler[4096] = {};
        while (::write(pipeEnds[1], filler, sizeof filler) > 0) {
        }
        ::fcntl(pipeEnds[1], F_SETFL, 0);
        ::dup2(pipeEnds[1], STDERR_FILENO);
        logLine("a line that nobody reads");
    }
    for (;;) ::pause();
}

}  // namespace

TEST(QuitWatch, AGameHeldUpWhateverHoldsItEndsAtTheLastDeadline) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(heldUpAndToldToEnd(Hold::Elsewhere), ::testing::ExitedWithCode(0),
                "SIGINT: the game is already ending.*it ends now, with what it last saved");
    // What the watch says cannot get through the held-up log.
    EXPECT_EXIT(heldUpAndToldToEnd(Hold::InTheLog), ::testing::ExitedWithCode(0), "");
}
