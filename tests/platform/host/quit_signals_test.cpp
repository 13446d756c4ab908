// The quit watch (quit_signals.h) in a process of its own, started as the game's run in a window
// starts it: a game held up where no cut of its window system's connection reaches it, asked to
// end by a signal and then by another, still ends, with status 0, at the watch's last deadline.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/core/run_loop.h"
#include "platform/host/quit_signals.h"

using namespace platform;

TEST(QuitWatch, AGameHeldUpWhateverHoldsItEndsAtTheLastDeadline) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            watchQuitSignals(RunLoop::main().handle());
            noteGameLaunched();             // progress in memory, not saved
            setWindowSystemCut([] {});      // a cut that frees nothing
            ::kill(::getpid(), SIGTERM);
            ::kill(::getpid(), SIGINT);
            // Held up far longer than a game asked to end may go on.
            std::this_thread::sleep_for(std::chrono::seconds(120));
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(0), "SIGINT: the game is already ending.*it ends now, with what it last saved");
}
