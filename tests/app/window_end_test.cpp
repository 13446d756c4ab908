// How the game in a window ends, every way its window can go or the game can be told to end:
// real processes of the built program, each on an X server of its own (Xvfb), with a window
// manager (openbox) or without; the window closed by the window manager (its close button),
// destroyed or its client killed by xdotool (windowclose, windowkill), also while minimised or in
// full screen; the X server gone (ended or killed), or no longer answering, on the main menu, in
// the middle of a race with a finger down, on the race's result panel and while the game ends;
// and the signals that ask a program to end (SIGTERM, SIGINT, SIGHUP), also twice and while the
// game is ending. Each way ends the game by itself with status 0, its progress saved (the
// progress file whole), and leaves the profile to the next start; where the X server is gone or
// does not answer, within a minute (the server is never woken before the game has ended), and
// the log tells a lost connection once. A window already gone is never hidden or destroyed again
// (SDL would wait for ever for it to be unmapped). When the X server does not answer, the game's
// own watch cuts short an end held up after saving, and cuts the connection of a game held up
// before it could save (in the middle of a frame), which then saves and ends as when the server
// is gone.
#include <gtest/gtest.h>
#include <signal.h>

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
                        const std::vector<std::string>& command = {}) {
    const size_t started = timesLogSays(profile, "multiplayer: started");
    const size_t streakLooks = timesLogSays(profile, "ultimo dia = ");
    std::vector<std::string> arguments{program, "--data-dir", profile.string()};
    arguments.insert(arguments.end(), command.begin(), command.end());
    game.emplace(arguments);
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
// level is still coming in is dropped: the finger is lifted and pressed again.
void raceWithFingerDown(unsigned long window, shelltest::SpawnedProcess& game, const std::filesystem::path& profile) {
    const size_t started = timesLogSays(profile, "ta playando");
    const auto press = [&](const char* what) {
        return testsupport::runCommand({"xdotool", "mousemove", "--window", std::to_string(window), "240", "160", what, "1"})
            .exitCode;
    };
    EXPECT_TRUE(testsupport::waitUntil([&] {
        if (!game.running()) return true;
        EXPECT_EQ(press("mousedown"), 0);
        if (testsupport::waitUntil([&] { return timesLogSays(profile, "ta playando") > started; }, std::chrono::seconds(10)))
            return true;
        EXPECT_EQ(press("mouseup"), 0);
        return false;
    }));
    const unsigned long long before = shelltest::pictureOf(window);
    EXPECT_TRUE(testsupport::waitUntil([&] {
        const unsigned long long now = shelltest::pictureOf(window);
        return !game.running() || (now != 0 && now != before);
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

TEST(WindowEnd, EveryWayTheWindowGoesOrTheGameIsToldToEndEndsItSavedAndFreesTheProfile) {
    testsupport::TempDir scratch, seed;
    const std::string program = shelltest::prepareGameProcesses(scratch);
    ASSERT_EQ(shelltest::seedPlayerProfile(program, seed.path()), 0);
    {
        // One start in a window takes the day's streak bonus, whose alert would otherwise cover
        // the level of every start below.
        testsupport::XvfbDisplay display(testsupport::XvfbDisplay::Server::Private);
        ASSERT_TRUE(display.available()) << "no X server (Xvfb is one of ./dev's packages): " << display.error();
        std::optional<shelltest::SpawnedProcess> game;
        ASSERT_NE(startGame(game, program, seed.path(), false), 0u) << shelltest::gameLog(seed.path());
        ASSERT_EQ(game->quit(), 0) << shelltest::gameLog(seed.path());
    }
    const int launchedBefore = shelltest::launchesIn(seed.path());
    ASSERT_GT(launchedBefore, 0);
    const Case cases[] = {
        {"the window manager's close (its close button)", true, Way::CloseButton},
        {"windowclose under openbox", true, Way::WindowClose},
        {"windowclose without a window manager", false, Way::WindowClose},
        {"windowclose on the minimised window", true, Way::WindowCloseMinimised},
        {"windowclose on the window in full screen", true, Way::WindowCloseFullScreen},
        {"windowkill", true, Way::WindowKill},
        {"the X server gone", true, Way::ServerGone, SIGTERM},
        {"the X server gone during a race", true, Way::ServerGone, SIGTERM, Stage::Race},
        {"the X server killed during a race", true, Way::ServerGone, SIGKILL, Stage::Race},
        {"SIGTERM", true, Way::Signal, SIGTERM},
        {"SIGINT", true, Way::Signal, SIGINT},
        {"SIGHUP", true, Way::Signal, SIGHUP},
        {"windowclose under openbox, and SIGTERM as the game ends", true, Way::WindowCloseThenSignal, SIGTERM},
        // The game on its main menu saves, then its window's teardown waits for the server's answer.
        {"SIGTERM while the X server does not answer", true, Way::ServerStoppedThenSignal, SIGTERM},
        // The game racing waits on the server in the middle of a frame: it cannot save until its
        // connection to the server is cut.
        {"SIGTERM during a race while the X server does not answer", true, Way::ServerStoppedThenSignal, SIGTERM,
         Stage::Race},
        {"SIGINT during a race while the X server does not answer", true, Way::ServerStoppedThenSignal, SIGINT,
         Stage::Race},
        {"SIGHUP during a race while the X server does not answer", true, Way::ServerStoppedThenSignal, SIGHUP,
         Stage::Race},
        {"SIGTERM and then SIGINT during a race while the X server does not answer", true,
         Way::ServerStoppedThenSignal, SIGTERM, Stage::Race, SIGINT},
        {"SIGTERM on the result panel while the X server does not answer", true, Way::ServerStoppedThenSignal,
         SIGTERM, Stage::Result},
        // The game has saved on its way out when the server stops: its teardown waits on it.
        {"SIGTERM, and the X server stops answering as the game ends", true, Way::SignalThenServerStopped, SIGTERM},
    };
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
        std::optional<shelltest::SpawnedProcess> game;
        const unsigned long window = startGame(game, program, profile.path(), c.windowManager, commandFor(c.stage));
        ASSERT_NE(window, 0u) << shelltest::gameLog(profile.path()) << testsupport::readFile(scratch / "openbox.log");
        bringTo(c.stage, window, *game, profile.path());

        const auto stepped = std::chrono::steady_clock::now();
        bool serverHeld = false;  // the X server gone or not answering: the game ends within a minute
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
            serverHeld = true;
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
            serverHeld = true;
            break;
        case Way::SignalThenServerStopped: {
            const std::string saved = progressFile(profile.path());
            game->signal(c.signal);
            EXPECT_TRUE(testsupport::waitUntil([&] { return !game->running() || progressFile(profile.path()) != saved; }));
            kill(display.serverPid(), SIGSTOP);
            serverHeld = true;
            break;
        }
        }
        EXPECT_EQ(game->exitStatus(), 0) << shelltest::gameLog(profile.path());
        // The server is woken only now: a game held up by it ended by itself, and soon.
        if (serverHeld) EXPECT_LT(std::chrono::steady_clock::now() - stepped, std::chrono::seconds(60));
        const bool stopped = c.way == Way::ServerStoppedThenSignal || c.way == Way::SignalThenServerStopped;
        if (stopped) kill(display.serverPid(), SIGCONT);

        // It went through the background: the progress saved (one launch more), its file whole.
        EXPECT_EQ(shelltest::launchesIn(profile.path()), launchedBefore + 1) << shelltest::gameLog(profile.path());
        // The window already gone was not hidden again: SDL's hide of it fails on X_UnmapWindow,
        // then waits for ever for the window to be unmapped.
        EXPECT_FALSE(shelltest::gameLogSays(profile.path(), "on request X_UnmapWindow")) << shelltest::gameLog(profile.path());
        // A lost connection ends the game once.
        EXPECT_LE(timesLogSays(profile.path(), "connection to the X server was lost"), 1u) << shelltest::gameLog(profile.path());
        // The profile is free for the next start.
        platform::ProfileLock::Outcome outcome{};
        EXPECT_NE(platform::ProfileLock::tryAcquire(profile.path(), &outcome), nullptr);
        EXPECT_EQ(outcome, platform::ProfileLock::Outcome::Held);

        // A game whose end the watch cut short opens again on its profile, with its progress.
        if (stopped) {
            EXPECT_NE(startGame(game, program, profile.path(), c.windowManager), 0u) << shelltest::gameLog(profile.path());
            EXPECT_EQ(game->quit(), 0);
            EXPECT_EQ(shelltest::launchesIn(profile.path()), launchedBefore + 2) << shelltest::gameLog(profile.path());
        }
    }
}

}  // namespace
