// A game asked to end by a signal while it starts ends as README says, with status 0, never by the
// signal's default action: SIGTERM, SIGINT and SIGHUP, each at every moment of the start-up where
// the game can be held (and so found) from outside, with the X server answering or stopped:
//   - as soon as it has taken the signals, the first thing it does;
//   - handing itself over through its profile's socket to a game that takes the line and never
//     answers;
//   - waiting for its profile, which another run holds (and whose socket closes at once);
//   - opening its window on an X server that does not answer (it connects and waits);
//   - its launch image shown, the X server stopped while its window opens.
// Each game is the built program on a profile with progress (a race run), on an X server of its
// own (Xvfb). Each ends by itself with status 0, its progress whole (kept as it was, or saved if
// it got as far as launching), and leaves the profile to the next start.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game_processes.h"
#include "platform/storage/profile_lock.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "support/xvfb.h"

// A namespace of its own: the window-end tests beside it in one batch have their own cases.
namespace start_signals {

// Where in its start-up the game is when the signal comes.
enum class Moment {
    SignalsTaken,       // its handlers of the three signals in place
    HandingOver,        // its line sent through the profile's socket, waiting for an answer
    WaitingForProfile,  // trying the profile's lock again, another run holding it
    ConnectingToServer, // connecting to an X server that does not answer
    WindowOpening,      // its launch image on the screen, then the X server stopped
};

struct Case {
    const char* what;
    Moment moment;
    bool serverStopped;  // before the game starts (WindowOpening: once the launch image shows)
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"as soon as it has taken the signals", Moment::SignalsTaken, false},
        {"as soon as it has taken the signals, the X server stopped", Moment::SignalsTaken, true},
        {"handing itself over to a game that does not answer", Moment::HandingOver, false},
        {"handing itself over to a game that does not answer, the X server stopped", Moment::HandingOver, true},
        {"waiting for its profile, held by another run", Moment::WaitingForProfile, false},
        {"waiting for its profile, held by another run, the X server stopped", Moment::WaitingForProfile, true},
        {"connecting to an X server that does not answer", Moment::ConnectingToServer, true},
        {"its launch image shown, the X server stopped while its window opens", Moment::WindowOpening, false},
    };
    return all;
}

// The game's handlers, as /proc tells them: whether `signal` is caught.
bool catches(int pid, int signal) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigCgt:", 0) != 0) continue;
        const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
        return (mask >> (signal - 1)) & 1;
    }
    return false;
}

// How many connections the kernel holds to the X server of `display` (":93") besides its own
// listening sockets: a client that connected, answered or not.
int connectionsTo(const std::string& display) {
    const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
    std::ifstream table("/proc/net/unix");
    int count = 0;
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string slot, refs, protocol, flags, type, state, inode, path;
        if (!(fields >> slot >> refs >> protocol >> flags >> type >> state >> inode >> path)) continue;
        if ((path == socket || path == "@" + socket) && state != "01") ++count;
    }
    return count;
}

// A game that seems to run on the profile: it listens on the profile's socket and takes what
// comes, but never answers.
class SilentGame {
public:
    explicit SilentGame(const std::filesystem::path& profile) : path_(profile / "vantoro.sock") {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0) {
            ::close(listener_);
            listener_ = -1;
        }
    }
    ~SilentGame() {
        for (int c : connections_) ::close(c);
        if (listener_ >= 0) ::close(listener_);
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    bool listening() const { return listener_ >= 0; }
    // The next connection and its first line, waited for up to the tests' real-time limit; the
    // connection stays open (nothing is answered) unless `hangUp`.
    bool takeLine(bool hangUp) {
        pollfd p{listener_, POLLIN, 0};
        if (!testsupport::waitUntil([&] { return ::poll(&p, 1, 0) > 0; })) return false;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return false;
        std::string line;
        char c = 0;
        pollfd in{connection, POLLIN, 0};
        while (testsupport::waitUntil([&] { return ::poll(&in, 1, 0) > 0; }) && ::read(connection, &c, 1) == 1 && c != '\n')
            line += c;
        if (hangUp) ::close(connection);
        else connections_.push_back(connection);
        return c == '\n';
    }

private:
    std::filesystem::path path_;
    int listener_ = -1;
    std::vector<int> connections_;
};

void endWhileStarting(int signal) {
    testsupport::TempDir scratch, seed;
    const std::string program = shelltest::prepareGameProcesses(scratch);
    ASSERT_EQ(shelltest::seedPlayerProfile(program, seed.path()), 0);
    const int seeded = shelltest::launchesIn(seed.path());
    ASSERT_GE(seeded, 0);
    for (const Case& c : cases()) {
        SCOPED_TRACE(std::string(strsignal(signal)) + ", " + c.what);
        testsupport::XvfbDisplay display(testsupport::XvfbDisplay::Server::Private);
        ASSERT_TRUE(display.available()) << "no X server (Xvfb is one of ./dev's packages): " << display.error();
        testsupport::TempDir profile;
        std::filesystem::copy(seed.path(), profile.path(), std::filesystem::copy_options::recursive);
        std::filesystem::remove(platform::ProfileLock::fileIn(profile.path()));
        std::optional<SilentGame> silent;
        std::unique_ptr<platform::ProfileLock> held;
        if (c.moment == Moment::HandingOver || c.moment == Moment::WaitingForProfile) {
            silent.emplace(profile.path());
            ASSERT_TRUE(silent->listening());
        }
        if (c.moment == Moment::WaitingForProfile) {
            platform::ProfileLock::Outcome outcome{};
            held = platform::ProfileLock::tryAcquire(profile.path(), &outcome);
            ASSERT_EQ(outcome, platform::ProfileLock::Outcome::Held);
        }
        if (c.serverStopped) kill(display.serverPid(), SIGSTOP);

        shelltest::SpawnedProcess game({program, "--data-dir", profile.path().string(), "--profile-wait", "600"},
                                       (scratch / "game.out").string());
        bool reached = false;
        switch (c.moment) {
            case Moment::SignalsTaken:
                reached = testsupport::waitUntil([&] { return !game.running() || catches(game.pid(), signal); });
                break;
            case Moment::HandingOver: reached = silent->takeLine(false); break;
            case Moment::WaitingForProfile:
                // The first try comes before the wait; the second is the wait's.
                reached = silent->takeLine(true) && silent->takeLine(true);
                break;
            case Moment::ConnectingToServer:
                reached = testsupport::waitUntil([&] { return !game.running() || connectionsTo(display.display()) > 0; });
                break;
            case Moment::WindowOpening:
                reached = testsupport::waitUntil([&] { return !game.running() || shelltest::windowOfProcess(game.pid()) != 0; });
                kill(display.serverPid(), SIGSTOP);
                break;
        }
        ASSERT_TRUE(reached) << "the game never got there";
        EXPECT_TRUE(game.running()) << "it ended before the signal: " << testsupport::readFile(scratch / "game.out");
        game.signal(signal);
        // Nothing is let go before the game has ended by itself.
        EXPECT_EQ(game.exitStatus(), 0) << "the signal's default action, or a failure: "
                                         << testsupport::readFile(scratch / "game.out") << shelltest::gameLog(profile.path());
        const bool stopped = c.serverStopped || c.moment == Moment::WindowOpening;
        if (stopped) kill(display.serverPid(), SIGCONT);
        held.reset();
        silent.reset();
        // Its progress whole: as it was, or saved once more by a game that got as far as launching.
        const int launches = shelltest::launchesIn(profile.path());
        EXPECT_TRUE(launches == seeded || launches == seeded + 1) << launches << " launches, " << seeded << " before";
        platform::ProfileLock::Outcome outcome{};
        EXPECT_NE(platform::ProfileLock::tryAcquire(profile.path(), &outcome), nullptr);
        EXPECT_EQ(outcome, platform::ProfileLock::Outcome::Held) << "the profile is free for the next start";
    }
}

// One test a signal, so that they run side by side.
TEST(StartSignals, SIGTERMWhileTheGameStartsEndsItWithStatus0AndFreesTheProfile) { endWhileStarting(SIGTERM); }
TEST(StartSignals, SIGINTWhileTheGameStartsEndsItWithStatus0AndFreesTheProfile) { endWhileStarting(SIGINT); }
TEST(StartSignals, SIGHUPWhileTheGameStartsEndsItWithStatus0AndFreesTheProfile) { endWhileStarting(SIGHUP); }

}  // namespace start_signals
