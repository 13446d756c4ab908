// The crash reporter and the link socket. A process that crashes leaves a report with the signal
// and a symbolised backtrace naming the function that crashed, and the next start finds it
// waiting; links sent by another process of the same user arrive on the main run loop and the
// sender hears whether the game took them, a second window's request to come to the front
// arrives, over-long links are refused and a second game cannot take the socket of a running one.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/run_loop.h"
#include "platform/services/crash_reporter.h"
#include "platform/services/link_socket.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {

[[gnu::noinline]] void penguinHitsTheIceTooHard() {
    std::abort();
}

TEST(CrashReporter, ACrashLeavesASymbolisedReportThatTheNextStartFinds) {
    // The child runs this test again from its start, so the folder must not depend on it.
    const std::filesystem::path folder = std::filesystem::path(std::getenv("VANTORO_BINARY_DIR")) / "crash_reporter_test";
    std::filesystem::remove_all(folder);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            platform::CrashReporter::start("0000000000000000000000000000000000000000", folder);
            penguinHitsTheIceTooHard();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    std::vector<std::filesystem::path> reports;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) reports.push_back(entry.path());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].extension(), ".crash");
    const std::string report = testsupport::readFile(reports[0]);
    EXPECT_NE(report.find("signal: SIGABRT"), std::string::npos) << report;
    EXPECT_NE(report.find("penguinHitsTheIceTooHard"), std::string::npos) << report;
    EXPECT_EQ(report.find("0000000000000000000000000000000000000000"), std::string::npos) << "the key is not written";

    testsupport::LogCapture log;
    auto waiting = platform::CrashReporter::start("key", folder);
    ASSERT_EQ(waiting, reports);
    EXPECT_TRUE(log.contains("a report from an earlier run is waiting"));
    EXPECT_TRUE(platform::CrashReporter::start("key", folder).empty()) << "each report is told once";
    std::filesystem::remove_all(folder);
}

class LinkSocketTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { platform::RunLoop::main().adoptCurrentThread(); }
    testsupport::TempDir dir;
    std::filesystem::path path = dir / "vantoro.sock";
    std::vector<std::string> links;
    int broughtToFront = 0;
    // A game that takes the links it is given, except those that say "refuse".
    std::unique_ptr<platform::LinkSocket> listen() {
        return platform::LinkSocket::listen(
            path,
            [this](const std::string& l) {
                links.push_back(l);
                return l.find("refuse") == std::string::npos;
            },
            [this] { ++broughtToFront; });
    }
    // Another process hands `line` to the game, while this one turns its main run loop as the
    // game does. What became of it.
    // `why`, when given, gets the reason of a refusal that the sender heard. `interrupted`: a
    // signal reaches the sender every 20 ms while it waits (a handler that does nothing).
    platform::LinkDelivery sendFromAnotherProcess(const std::string& line, std::string* why = nullptr,
                                                  bool interrupted = false) {
        const std::filesystem::path heard = dir / "why.txt";
        pid_t child = fork();
        if (child == 0) {
            if (interrupted) {
                struct sigaction action {};
                action.sa_handler = [](int) {};
                sigaction(SIGALRM, &action, nullptr);
                const itimerval every{{0, 20000}, {0, 20000}};
                setitimer(ITIMER_REAL, &every, nullptr);
            }
            std::string reason;
            const auto delivery = platform::deliverToRunningGame(path, line, &reason);
            const itimerval off{};
            setitimer(ITIMER_REAL, &off, nullptr);
            std::ofstream(heard) << reason;
            std::_Exit(static_cast<int>(delivery));
        }
        int status = 0;
        const bool ended = testsupport::waitUntil([&] {
            platform::RunLoop::main().runOnce();
            return waitpid(child, &status, WNOHANG) == child;
        });
        if (!ended) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the sending process never ended";
        }
        if (why) *why = testsupport::readFile(heard);
        return static_cast<platform::LinkDelivery>(WEXITSTATUS(status));
    }
};

// A sender that stops waiting (it hung up) before the game's main run loop came to its line, at
// whatever step it gave up: before the game said it has the line, or after; the game does not
// act on the line. The next line handed over is taken once.
TEST_F(LinkSocketTest, ALineWhoseSenderStoppedWaitingIsNeverActedOn) {
    auto socket = listen();
    ASSERT_TRUE(socket);
    for (const bool heardWait : {false, true}) {
        SCOPED_TRACE(heardWait ? "after the game said it has the line" : "as soon as it sent it");
        pid_t child = fork();
        if (child == 0) {
            int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::_Exit(1);
            const std::string line = "vantoro://newgame?id=1&name=gave-up\n";
            if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) std::_Exit(1);
            char said[5] = {};
            pollfd answer{fd, POLLIN, 0};
            if (heardWait && (::poll(&answer, 1, 60000) != 1 || ::read(fd, said, sizeof said) != 5 ||
                              std::string(said, 5) != "wait\n"))
                std::_Exit(1);
            std::_Exit(0);  // hangs up
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_EQ(WEXITSTATUS(status), 0);
        // The main run loop comes to whatever the socket handed it, late.
        for (int i = 0; i < 20; ++i) {
            platform::RunLoop::main().runOnce();
            usleep(10000);
        }
        EXPECT_TRUE(links.empty()) << links.front();
    }
    EXPECT_EQ(sendFromAnotherProcess("vantoro://newgame?id=1&name=a"), platform::LinkDelivery::Taken);
    EXPECT_EQ(links, std::vector<std::string>{"vantoro://newgame?id=1&name=a"});
}

TEST_F(LinkSocketTest, LinksFromAnotherProcessArriveOnTheMainRunLoopAndHearTheGamesAnswer) {
    auto socket = listen();
    ASSERT_TRUE(socket);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::others_all,
              std::filesystem::perms::none);
    EXPECT_EQ(sendFromAnotherProcess("vantoro://newgame?id=1&name=a"), platform::LinkDelivery::Taken);
    EXPECT_EQ(links, std::vector<std::string>{"vantoro://newgame?id=1&name=a"});
    // The game's refusal reaches the sender.
    EXPECT_EQ(sendFromAnotherProcess("vantoro://refuse"), platform::LinkDelivery::Refused);
    // A second window asks the game to come to the front.
    EXPECT_EQ(sendFromAnotherProcess(std::string(platform::kBringToFrontRequest)), platform::LinkDelivery::Taken);
    EXPECT_EQ(broughtToFront, 1);
    EXPECT_EQ(links.size(), 2u);

    EXPECT_FALSE(platform::sendLinkToRunningGame(path, std::string(platform::kMaxLinkBytes + 1, 'x')));
    EXPECT_FALSE(platform::sendLinkToRunningGame(path, "two\nlines"));
    testsupport::LogCapture log;
    EXPECT_FALSE(platform::LinkSocket::listen(path, [](const std::string&) { return true; })) << "one game a profile";
    EXPECT_TRUE(log.contains("another game already listens"));
    socket.reset();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(platform::deliverToRunningGame(path, "vantoro://newgame?id=1&name=a"), platform::LinkDelivery::NoGame);
}

// A game that decides on a link later (it follows a short link first) answers then, and its
// reason for a refusal (or what a link it holds waits for) reaches the sender as one line of text; a game that lets a link go without
// deciding refuses it, saying so. A sender whose wait signals interrupt hears the same answer.
TEST_F(LinkSocketTest, AVerdictGivenLaterReachesTheSenderWithItsReason) {
    auto socket = platform::LinkSocket::listen(
        path, platform::LinkSocket::Decider([](const std::string& link, const platform::LinkSocket::Answer& answer) {
            if (link.find("drop") != std::string::npos) return;
            platform::RunLoop::main().after(0.2, [link, answer] {
                const bool held = link.find("hold") != std::string::npos;
                answer(platform::LinkVerdict{held || link.find("take") != std::string::npos, "its site knows\nno such short link", held});
            });
        }));
    ASSERT_TRUE(socket);
    const struct {
        const char* line;
        platform::LinkDelivery delivery;
        const char* why;
    } cases[] = {
        {"vantoro://take", platform::LinkDelivery::Taken, ""},
        {"vantoro://hold", platform::LinkDelivery::Held, "its site knows no such short link"},
        {"vantoro://later", platform::LinkDelivery::Refused, "its site knows no such short link"},
        {"vantoro://drop", platform::LinkDelivery::Refused, "the game did not decide on the link"},
    };
    for (const bool interrupted : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.line) + (interrupted ? ", the sender interrupted by signals" : ""));
            std::string why = "(nothing heard)";
            EXPECT_EQ(sendFromAnotherProcess(c.line, &why, interrupted), c.delivery);
            EXPECT_EQ(why, c.why);
        }
}

TEST_F(LinkSocketTest, ASocketLeftByAGameThatDiedIsReplaced) {
    pid_t child = fork();
    if (child == 0) {
        auto socket = platform::LinkSocket::listen(path, [](const std::string&) { return true; });
        std::_Exit(socket ? 0 : 1);  // dies without removing its socket file
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(std::filesystem::exists(path));
    auto socket = listen();
    ASSERT_TRUE(socket);
    EXPECT_EQ(sendFromAnotherProcess("vantoro://x"), platform::LinkDelivery::Taken);
    EXPECT_EQ(links, std::vector<std::string>{"vantoro://x"});
}

}  // namespace
