// `vantoro open` ended by a signal while it checks a link, before any game starts: the temporary
// copy of the profile that the check works on goes with it, whatever the signal (kill, Ctrl+C,
// the terminal closed) and whenever it comes (while the copy is being made, while the check
// waits for the short-link service), and the run ends as that signal ends it.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/child_process.h"
#include "platform/data/json.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace openinterrupted {

namespace fs = std::filesystem;

std::string program() { return std::string(std::getenv("VANTORO_BINARY_DIR")) + "/vantoro"; }

// A site on 127.0.0.1 that takes connections and never answers: the check waits on it.
class SilentSite {
public:
    SilentSite() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 && ::listen(fd_, 16) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
            port_ = ntohs(address.sin_port);
    }
    ~SilentSite() {
        for (int c : connections_) ::close(c);
        ::close(fd_);
    }
    int port() const { return port_; }
    // How many connections came so far (each taken and kept open, unanswered).
    size_t asked() {
        pollfd p{fd_, POLLIN, 0};
        while (::poll(&p, 1, 0) > 0) connections_.push_back(::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC));
        return connections_.size();
    }

private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> connections_;
};

TEST(OpenInterrupted, ASignalDuringTheCheckTakesTheCopyOfTheProfileAlong) {
    SilentSite site;
    ASSERT_GT(site.port(), 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(site.port());
    testsupport::TempDir files;
    platform::Json settings = platform::Json::object();
    for (const char* key : {"fileServerURL", "tokenVendingHost", "cloudDatabaseEndpoint", "cloudQueueEndpoint", "pushRelayURL"})
        settings[key] = base;
    settings["shortLinkServiceURL"] = base + "/";
    settings["analyticsServerDomain"] = "";
    settings["analyticsServiceURL"] = "";
    testsupport::writeFile(files / "settings.json", settings.dump());
    enum class Moment { CopyMade, AskingTheSite };
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        for (const Moment moment : {Moment::CopyMade, Moment::AskingTheSite}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + (moment == Moment::CopyMade ? ", once the copy is there" : ", while the site is asked"));
            testsupport::TempDir profile, temporary;
            testsupport::writeFile(profile / "Documents" / "kept.txt", "a file of the player's");
            const size_t askedBefore = site.asked();
            ::setenv("TMPDIR", temporary.path().c_str(), 1);
            ChildProcess open = ChildProcess::start({program(), "--settings", (files / "settings.json").string(), "--data-dir",
                                                     profile.path().string(), "open", base + "/s/ABCDEFGH?fbclid=1"});
            ::unsetenv("TMPDIR");
            ASSERT_TRUE(open.running());
            const auto copies = [&] { return !fs::is_empty(temporary.path()); };
            if (moment == Moment::CopyMade) ASSERT_TRUE(testsupport::waitUntil(copies));
            else ASSERT_TRUE(testsupport::waitUntil([&] { return site.asked() > askedBefore && copies(); }));
            ::kill(open.pid(), signal);
            EXPECT_EQ(open.wait(static_cast<double>(testsupport::kRealTimeLimit.count())), 128 + signal);
            EXPECT_FALSE(copies()) << "a copy of the profile was left behind";
            EXPECT_TRUE(fs::exists(profile / "Documents" / "kept.txt"));
        }
    }
}

}  // namespace openinterrupted
