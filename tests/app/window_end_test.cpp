// How the game in a window ends, every way its window can go or the game can be told to end:
// real processes of the built program, each on an X server of its own (Xvfb), with a window
// manager (openbox) or without; the window closed by the window manager (its close button),
// destroyed or its client killed by xdotool (windowclose, windowkill), also while minimised or in
// full screen; the X server gone (ended or killed), or no longer answering, on the main menu, in
// the middle of a race with a finger down, on the race's result panel and while the game ends;
// the signals that ask a program to end (SIGTERM, SIGINT, SIGHUP), also twice and while the game
// is ending; and a signal while the game's standard error is not read. Each way ends the game by
// itself with status 0, its progress saved (the progress file whole; a game held up before it
// could save keeps its last save), and leaves the profile to the next start; where something
// holds the game up, within a minute (the X server is never woken, nor the log read, before the
// game has ended), and the log tells a lost connection once. A window already gone is never
// hidden or destroyed again (SDL would wait for ever for it to be unmapped). When the X server
// does not answer, the game's own watch cuts short an end held up after saving, and cuts the
// connection of a game held up before it could save (in the middle of a frame), which then saves
// and ends as when the server is gone; whatever holds the game up, the watch ends it at its last
// deadline.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game_processes.h"
#include "platform/storage/profile_lock.h"
#include "support/python.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "support/xvfb.h"
#include "x11_clients.h"

namespace {

enum class Way {
    CloseButton,
    WindowClose,
    WindowCloseMinimised,
    WindowCloseFullScreen,
    WindowKill,
    ServerGone,               // the X server ends on `signal`
    Signal,
    WindowCloseThenSignal,
    ServerStoppedThenSignal,  // the X server stops answering (SIGSTOP), then `signal` (and `secondSignal`)
    SignalThenServerStopped,  // `signal`, then the X server stops answering once the game has saved
    LogHeldThenSignal,        // the game's standard error, where --verbose copies its log, is no
                              // longer read (a terminal whose output is stopped, a pager that
                              // waits): its next line waits for ever; then `signal`
};

// What the game is doing when the way comes.
enum class Stage {
    Menu,    // idle on the main menu
    Race,    // racing, a finger held down, its frames shown one after another
    Result,  // on the result panel of a race run to its end
};

struct Case {
    const char* what;
    bool windowManager;
    Way way;
    int signal = 0;
    Stage stage = Stage::Menu;
    int secondSignal = 0;
};

// The game's window as xdotool finds it (the viewable one of its process); 0 while there is none.
unsigned long windowOf(const shelltest::SpawnedProcess& game) {
    const auto found =
        testsupport::runCommand({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(game.pid())});
    if (found.exitCode != 0 || found.output.empty() || !std::isdigit(static_cast<unsigned char>(found.output[0])))
        return 0;
    return std::stoul(found.output);
}

int xdotool(const std::string& command, unsigned long window) {
    return testsupport::runCommand({"xdotool", command, std::to_string(window)}).exitCode;
}

// A named pipe in `folder` for a game's standard output and error, which the test never reads.
class UnreadPipe {
public:
    explicit UnreadPipe(const std::filesystem::path& folder) : path_(folder / "unread-output") {
        if (::mkfifo(path_.c_str(), 0600) == 0) reader_ = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }
    ~UnreadPipe() {
        if (reader_ >= 0) ::close(reader_);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    UnreadPipe(const UnreadPipe&) = delete;
    UnreadPipe& operator=(const UnreadPipe&) = delete;

    bool open() const { return reader_ >= 0; }
    std::string path() const { return path_.string(); }
    // Fills the pipe: from now on a line written to it waits for ever.
    void fill() const {
        const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        const char block[4096] = {};
        while (::write(writer, block, sizeof block) > 0) {
        }
        ::close(writer);
    }

private:
    std::filesystem::path path_;
    int reader_ = -1;
};

// What the game's log says when its connection to the X server is lost.
constexpr const char* kLossTold = "connection to the X server was lost";

// How many times the game's log says `text`: each start of the game says it once.
size_t timesLogSays(const std::filesystem::path& profile, const std::string& text) {
    const std::string log = shelltest::gameLog(profile);
    size_t count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
}

// Starts the game on `profile` (with `command`, if any) and waits until it plays, its start-up
// over, with its window on the screen (taken in by the window manager when there is one). Its
// window, or 0. The start-up is over once the game has become active: it looks at the daily
// streak twice a start, when it loads the progress and when it becomes active, and then sits on
// the main menu (or the level the command opens) (a step taken before that may find the game
// still busy with its window).
unsigned long startGame(std::optional<shelltest::SpawnedProcess>& game, const std::string& program,
                        const std::filesystem::path& profile, bool windowManager,
                        const std::vector<std::string>& command = {}, const std::string& output = {}) {
    const size_t started = timesLogSays(profile, "multiplayer: started");
    const size_t streakLooks = timesLogSays(profile, "ultimo dia = ");
    std::vector<std::string> arguments{program, "--data-dir", profile.string()};
    arguments.insert(arguments.end(), command.begin(), command.end());
    game.emplace(arguments, output);
    unsigned long window = 0;
    testsupport::waitUntil([&] {
        if (!game->running()) return true;
        if (timesLogSays(profile, "multiplayer: started") == started) return false;
        if (timesLogSays(profile, "ultimo dia = ") < streakLooks + 2) return false;
        window = windowOf(*game);
        return window != 0 && (!windowManager || shelltest::managedByWindowManager(window));
    });
    return game->running() ? window : 0;
}

// The progress file's bytes; empty while there is none.
std::string progressFile(const std::filesystem::path& profile) {
    std::error_code ec;
    if (!std::filesystem::exists(profile / "Documents" / "nometres.plist", ec)) return {};
    return testsupport::readFile(profile / "Documents" / "nometres.plist");
}

// Holds a finger (the mouse button) down in the middle of the game's window until the race it
// shows has started (the game tells it by the level's music starting), and waits until the window
// shows a new picture: the game is drawing one frame after another. A press that comes while the
// level is still coming in is dropped: the finger is lifted and pressed again, after a wait that
// doubles each time (a finger lifted and pressed again once the race has started only goes on
// holding it).
void raceWithFingerDown(unsigned long window, shelltest::SpawnedProcess& game, const std::filesystem::path& profile) {
    const size_t started = timesLogSays(profile, "ta playando");
    const auto press = [&](const char* what) {
        return testsupport::runCommand({"xdotool", "mousemove", "--window", std::to_string(window), "240", "160", what, "1"})
            .exitCode;
    };
    std::chrono::milliseconds patience(500);
    EXPECT_TRUE(testsupport::waitUntil([&] {
        if (!game.running()) return true;
        EXPECT_EQ(press("mousedown"), 0);
        if (testsupport::waitUntil([&] { return timesLogSays(profile, "ta playando") > started; }, patience))
            return true;
        patience = std::min(patience * 2, std::chrono::milliseconds(10000));
        EXPECT_EQ(press("mouseup"), 0);
        return false;
    }));
    const std::string before = shelltest::pictureOf(window);
    EXPECT_TRUE(testsupport::waitUntil([&] {
        const std::string now = shelltest::pictureOf(window);
        return !game.running() || (!now.empty() && now != before);
    }));
}

// Brings the game to what `stage` says. A race run to its end is world 1 level 6, which a finger
// held down finishes in about eleven seconds of race time; its end is saved before the result
// panel shows.
void bringTo(Stage stage, unsigned long window, shelltest::SpawnedProcess& game, const std::filesystem::path& profile) {
    if (stage == Stage::Menu) return;
    const std::string saved = progressFile(profile);
    raceWithFingerDown(window, game, profile);
    if (stage == Stage::Race) return;
    EXPECT_TRUE(testsupport::waitUntil([&] { return !game.running() || progressFile(profile) != saved; }));
}

// The race's level: one a finger held down takes a minute to finish, or the short one.
std::vector<std::string> commandFor(Stage stage) {
    if (stage == Stage::Menu) return {};
    return {"play", "--world", "1", "--level", stage == Stage::Race ? "5" : "6"};
}

// Ends the game each way of `cases` in turn, each on a copy of one player's profile (a race
// run, and one start in a window, which takes the day's streak bonus whose alert would otherwise
// cover the level of every start below), and checks how it ended.
void endEachWay(const std::vector<Case>& cases) {
    testsupport::TempDir scratch, seed;
    const std::string program = shelltest::prepareGameProcesses(scratch);
    ASSERT_EQ(shelltest::seedPlayerProfile(program, seed.path()), 0);
    {
        testsupport::XvfbDisplay display(testsupport::XvfbDisplay::Server::Private);
        ASSERT_TRUE(display.available()) << "no X server (Xvfb is one of ./dev's packages): " << display.error();
        std::optional<shelltest::SpawnedProcess> game;
        ASSERT_NE(startGame(game, program, seed.path(), false), 0u) << shelltest::gameLog(seed.path());
        ASSERT_EQ(game->quit(), 0) << shelltest::gameLog(seed.path());
    }
    const int launchedBefore = shelltest::launchesIn(seed.path());
    ASSERT_GT(launchedBefore, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::XvfbDisplay display(testsupport::XvfbDisplay::Server::Private);
        ASSERT_TRUE(display.available()) << "no X server (Xvfb is one of ./dev's packages): " << display.error();
        std::optional<shelltest::SpawnedProcess> windowManager;
        if (c.windowManager) {
            // The game starts once the window manager runs, as on a desktop.
            windowManager.emplace(std::vector<std::string>{"openbox", "--sm-disable"}, (scratch / "openbox.log").string());
            ASSERT_TRUE(testsupport::waitUntil(
                [&] { return !windowManager->running() || shelltest::windowManagerTakesWindowsIn(); }));
            ASSERT_TRUE(windowManager->running()) << testsupport::readFile(scratch / "openbox.log");
        }
        testsupport::TempDir profile;
        std::filesystem::copy(seed.path(), profile.path(), std::filesystem::copy_options::recursive);
        std::filesystem::remove(platform::ProfileLock::fileIn(profile.path()));
        const size_t lossesTold = timesLogSays(profile.path(), kLossTold);
        std::vector<std::string> command = commandFor(c.stage);
        std::optional<UnreadPipe> unread;
        if (c.way == Way::LogHeldThenSignal) {
            unread.emplace(scratch.path());
            ASSERT_TRUE(unread->open());
            command.insert(command.begin(), "--verbose");
        }
        std::optional<shelltest::SpawnedProcess> game;
        const unsigned long window =
            startGame(game, program, profile.path(), c.windowManager, command, unread ? unread->path() : std::string());
        ASSERT_NE(window, 0u) << shelltest::gameLog(profile.path()) << testsupport::readFile(scratch / "openbox.log");
        bringTo(c.stage, window, *game, profile.path());

        const std::string savedBefore = progressFile(profile.path());
        const auto stepped = std::chrono::steady_clock::now();
        bool held = false;  // the X server gone or not answering, or the log held up: the game ends within a minute
        switch (c.way) {
        case Way::CloseButton: shelltest::closeThroughWindowManager(window); break;
        case Way::WindowClose: EXPECT_EQ(xdotool("windowclose", window), 0); break;
        case Way::WindowCloseMinimised:
            EXPECT_EQ(testsupport::runCommand({"xdotool", "windowminimize", "--sync", std::to_string(window)}).exitCode, 0);
            EXPECT_EQ(xdotool("windowclose", window), 0);
            break;
        case Way::WindowCloseFullScreen:
            shelltest::pressF11(window);
            EXPECT_TRUE(testsupport::waitUntil(
                [&] { return shelltest::windowSize(window) == shelltest::displaySize() || !game->running(); }));
            EXPECT_EQ(xdotool("windowclose", window), 0);
            break;
        case Way::WindowKill: EXPECT_EQ(xdotool("windowkill", window), 0); break;
        case Way::ServerGone:
            kill(display.serverPid(), c.signal);
            held = true;
            break;
        case Way::Signal: game->signal(c.signal); break;
        case Way::WindowCloseThenSignal:
            EXPECT_EQ(xdotool("windowclose", window), 0);
            game->signal(c.signal);
            break;
        case Way::ServerStoppedThenSignal:
            kill(display.serverPid(), SIGSTOP);
            game->signal(c.signal);
            if (c.secondSignal != 0) game->signal(c.secondSignal);
            held = true;
            break;
        case Way::SignalThenServerStopped: {
            const std::string saved = progressFile(profile.path());
            game->signal(c.signal);
            EXPECT_TRUE(testsupport::waitUntil([&] { return !game->running() || progressFile(profile.path()) != saved; }));
            kill(display.serverPid(), SIGSTOP);
            held = true;
            break;
        }
        case Way::LogHeldThenSignal:
            unread->fill();
            game->signal(c.signal);
            held = true;
            break;
        }
        EXPECT_EQ(game->exitStatus(), 0) << shelltest::gameLog(profile.path());
        // The server is woken, and the log read, only now: a game held up ended by itself, and soon.
        if (held) EXPECT_LT(std::chrono::steady_clock::now() - stepped, std::chrono::seconds(60));
        const bool stopped = c.way == Way::ServerStoppedThenSignal || c.way == Way::SignalThenServerStopped;
        if (stopped) kill(display.serverPid(), SIGCONT);

        if (c.way == Way::LogHeldThenSignal) {
            // Held up before it could save: its last save stands, the file whole.
            EXPECT_EQ(progressFile(profile.path()), savedBefore);
            EXPECT_GT(shelltest::launchesIn(profile.path()), 0);
        } else {
            // It went through the background: the progress saved (one launch more), its file whole.
            EXPECT_EQ(shelltest::launchesIn(profile.path()), launchedBefore + 1) << shelltest::gameLog(profile.path());
        }
        // The window already gone was not hidden again: SDL's hide of it fails on X_UnmapWindow,
        // then waits for ever for the window to be unmapped.
        EXPECT_FALSE(shelltest::gameLogSays(profile.path(), "on request X_UnmapWindow")) << shelltest::gameLog(profile.path());
        // A lost connection ends the game once: the server gone, the game finds it lost.
        if (c.way == Way::ServerGone)
            EXPECT_EQ(timesLogSays(profile.path(), kLossTold), lossesTold + 1) << shelltest::gameLog(profile.path());
        else
            EXPECT_LE(timesLogSays(profile.path(), kLossTold), lossesTold + 1) << shelltest::gameLog(profile.path());
        // The profile is free for the next start.
        platform::ProfileLock::Outcome outcome{};
        EXPECT_NE(platform::ProfileLock::tryAcquire(profile.path(), &outcome), nullptr);
        EXPECT_EQ(outcome, platform::ProfileLock::Outcome::Held);

        // A game whose end the watch cut short opens again on its profile, with its progress.
        if (stopped || c.way == Way::LogHeldThenSignal) {
            const int launched = shelltest::launchesIn(profile.path());
            EXPECT_NE(startGame(game, program, profile.path(), c.windowManager), 0u) << shelltest::gameLog(profile.path());
            EXPECT_EQ(game->quit(), 0);
            EXPECT_EQ(shelltest::launchesIn(profile.path()), launched + 1) << shelltest::gameLog(profile.path());
        }
    }
}

// Each group of ways below is a test of its own, so that the groups run side by side.

TEST(WindowEnd, EveryWayTheWindowGoesEndsTheGameSavedAndFreesTheProfile) {
    endEachWay({
        {"the window manager's close (its close button)", true, Way::CloseButton},
        {"windowclose under openbox", true, Way::WindowClose},
        {"windowclose without a window manager", false, Way::WindowClose},
        {"windowclose on the minimised window", true, Way::WindowCloseMinimised},
        {"windowclose on the window in full screen", true, Way::WindowCloseFullScreen},
        {"windowkill", true, Way::WindowKill},
    });
}

TEST(WindowEnd, EverySignalThatAsksTheGameToEndEndsItSavedAndFreesTheProfile) {
    endEachWay({
        {"SIGTERM", true, Way::Signal, SIGTERM},
        {"SIGINT", true, Way::Signal, SIGINT},
        {"SIGHUP", true, Way::Signal, SIGHUP},
        {"windowclose under openbox, and SIGTERM as the game ends", true, Way::WindowCloseThenSignal, SIGTERM},
    });
}

// The X server ended or killed: the game finds its connection lost by itself, whatever it is doing.
TEST(WindowEnd, AGameWhoseXServerIsGoneEndsWithinAMinuteSavedAndFreesTheProfile) {
    endEachWay({
        {"the X server ended", true, Way::ServerGone, SIGTERM},
        {"the X server ended during a race", true, Way::ServerGone, SIGTERM, Stage::Race},
        {"the X server killed during a race", true, Way::ServerGone, SIGKILL, Stage::Race},
    });
}

// The game told to end while something holds it up, on the main menu. The X server stopped (it
// never answers again while the game lives), before the signal or as the game ends: the game
// saves, then its window's teardown waits on the server. Its standard error no longer read: its
// next line to the log waits, the save's among them, and every other thread's behind it.
TEST(WindowEnd, AGameToldToEndWhileSomethingHoldsItUpEndsWithinAMinuteAndFreesTheProfile) {
    endEachWay({
        {"SIGTERM while the X server does not answer", true, Way::ServerStoppedThenSignal, SIGTERM},
        {"SIGTERM, and the X server stops answering as the game ends", true, Way::SignalThenServerStopped, SIGTERM},
        {"SIGTERM while the game's standard error is not read", true, Way::LogHeldThenSignal, SIGTERM},
    });
}

// The X server stopped, and the game told to end while it draws a frame, a finger down or on the
// result panel: it waits on the server in the middle of the frame and cannot save until its
// connection to the server is cut.
// Each signal comes first in one case; a second signal changes nothing.
TEST(WindowEnd, AGameToldToEndWhileItsXServerDoesNotAnswerInTheMiddleOfAFrameEndsWithinAMinuteSaved) {
    endEachWay({
        {"SIGTERM during a race while the X server does not answer", true, Way::ServerStoppedThenSignal, SIGTERM,
         Stage::Race},
        {"SIGINT and then SIGTERM during a race while the X server does not answer", true,
         Way::ServerStoppedThenSignal, SIGINT, Stage::Race, SIGTERM},
        {"SIGHUP on the result panel while the X server does not answer", true, Way::ServerStoppedThenSignal, SIGHUP,
         Stage::Result},
    });
}

}  // namespace
