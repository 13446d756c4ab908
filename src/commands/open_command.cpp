#include "commands/open_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "app/AppDelegate.h"
#include "base/GameLink.h"
#include "commands/profile_claim.h"
#include "Multiplayer/GameLinkPlayer.h"
#include "Multiplayer/WebLinkToGame.h"
#include "platform/core/console_log.h"
#include "platform/core/run_loop.h"
#include "platform/device/launch_options.h"
#include "platform/host/quit_signals.h"
#include "platform/host/window_host.h"
#include "platform/services/link_socket.h"
#include "platform/storage/profile.h"

namespace {

// What became of a link checked before the game starts: the game link it stands for, or why
// the game takes none, or (`unchecked`) why it could not be checked, and whether trying it again
// later may do.
struct CheckedLink {
    std::string gameLink;
    std::string why;
    bool unchecked = false;
    bool tryLater = false;
};

// Why no game could take `link` as it is, whatever runs: too long, more than one line, or the
// word a second window sends. Empty when it may be a link.
std::string unsendableReason(const std::string& link) {
    if (link.size() > platform::kMaxLinkBytes)
        return "it is " + std::to_string(link.size()) + " bytes long, and a link is at most " +
               std::to_string(platform::kMaxLinkBytes) + " bytes";
    if (link.find_first_of("\r\n") != std::string::npos) return "it holds a line break, and a link is one line";
    if (link == platform::kBringToFrontRequest) return gameLinkFaultReason(GameLinkFault::Malformed);
    return {};
}

// Runs the main run loop until `work` has called its `done` once.
CheckedLink runUntilDone(const std::function<void(std::function<void(CheckedLink)>)>& work) {
    std::optional<CheckedLink> found;
    work([&found](CheckedLink checked) {
        found = std::move(checked);
        platform::RunLoop::main().stop();
    });
    if (!found) platform::RunLoop::main().run();
    return found.value_or(CheckedLink{{}, "the link could not be checked"});
}

// The check, as a running game makes it (AppDelegate::openLinkFromOutside): a short link of the
// game's service followed to its game link (WebLinkToGame.h), the game link read (GameLink.h),
// and its player known to be one to race (GameLinkPlayer.h).
CheckedLink checkLink(const std::string& link) {
    return runUntilDone([&link](std::function<void(CheckedLink)> done) {
        gameLinkFromOutside(link, [done](const FollowedWebLink& followed) {
            if (!followed.why.empty()) return done({{}, followed.why});
            const GameLinkReading reading = readGameLink(followed.gameLink);
            if (!reading.link) return done({{}, gameLinkFaultReason(reading.fault)});
            checkPlayerOfGameLink(*reading.link, {}, [done, gameLink = followed.gameLink](const GameLinkPlayerCheck& found) {
                done({found.why.empty() ? gameLink : std::string(), found.why, found.unchecked, found.tryLater});
            });
        });
    });
}

// The longest the check before a start may take: the steps of following a short link and the
// cloud's answer, and the start of the process that makes them, on a busy machine.
constexpr std::chrono::seconds kLongestCheck{120};

// The signals that end a user's run from outside (kill, Ctrl+C, the terminal closed). While
// the check runs they are held and read as news (a signalfd), so that the copy of the profile
// goes before the run ends as they end it.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() {
        sigemptyset(&held_);
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&held_, signal);
        ::sigprocmask(SIG_BLOCK, &held_, &before_);
        news_ = ::signalfd(-1, &held_, SFD_CLOEXEC | SFD_NONBLOCK);
    }
    ~EndingSignalsHeld() {
        if (news_ >= 0) ::close(news_);
        ::sigprocmask(SIG_SETMASK, &before_, nullptr);
    }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

    int news() const { return news_; }
    // The signal that came, or 0.
    int take() const {
        signalfd_siginfo info{};
        return news_ >= 0 && ::read(news_, &info, sizeof info) == static_cast<ssize_t>(sizeof info) ? static_cast<int>(info.ssi_signo) : 0;
    }
    // In a child: its signals as they were.
    void letGoInChild() const {
        if (news_ >= 0) ::close(news_);
        ::sigprocmask(SIG_SETMASK, &before_, nullptr);
    }
    // Ends the run as `signal` ends it (an ignored one was never held: it never comes).
    [[noreturn]] void endBy(int signal) const {
        std::signal(signal, SIG_DFL);
        ::sigprocmask(SIG_SETMASK, &before_, nullptr);
        ::raise(signal);
        ::_exit(128 + signal);
    }

private:
    sigset_t held_{}, before_{};
    int news_ = -1;
};

// The check made before the game starts, which writes nothing into the profile: it runs in a
// child process on a temporary copy of the profile, so that what asking the cloud keeps (the
// device's registration, its credentials) stays in the copy, and nothing it leaves in memory
// reaches the game this run may start. The copy goes whatever ends the check, a signal that
// ends the run included (`signals` are held by the caller for the whole check).
CheckedLink checkBeforeTheStart(const std::string& link, const EndingSignalsHeld& signals) {
    const std::filesystem::path root = platform::Profile::shared().root();
    const std::optional<std::filesystem::path> copy = temporaryCopyOfProfile(root);
    if (!copy) return {{}, "the profile could not be copied to check the link"};
    CheckedLink checked{{}, "the link could not be checked"};
    int endedBy = 0;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ends[0]);
            signals.letGoInChild();
            platform::Profile::setShared(*copy);
            platform::Profile::shared().ensureFolders();
            // The verdict as its kind (a refusal 'R', unchecked 'U', or to be tried again 'T'),
            // its reason, a NUL, and the game link (any bytes a link may hold).
            const CheckedLink verdict = checkLink(link);
            const char kind = !verdict.unchecked ? 'R' : verdict.tryLater ? 'T' : 'U';
            const std::string said = kind + verdict.why + '\0' + verdict.gameLink;
            const bool written = ::write(ends[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
            ::_exit(written ? 0 : 1);
        }
        ::close(ends[1]);
        // Each step of the check has a deadline of its own; a child held up anyway is given up.
        const auto deadline = std::chrono::steady_clock::now() + kLongestCheck;
        std::string said;
        char buffer[4096];
        while (child > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd answer[2] = {{ends[0], POLLIN, 0}, {signals.news(), POLLIN, 0}};
            const int ready = ::poll(answer, 2, static_cast<int>(std::max<long long>(left.count(), 0)));
            if (ready < 0 && errno == EINTR) continue;
            if (ready > 0 && answer[1].revents != 0) endedBy = signals.take();
            if (ready <= 0 || endedBy != 0) {
                ::kill(child, SIGKILL);
                said.clear();
                break;
            }
            const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            said.append(buffer, static_cast<size_t>(n));
        }
        ::close(ends[0]);
        int status = 0;
        while (child > 0 && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (const size_t end = said.find('\0'); end != std::string::npos && end > 0)
            checked = {said.substr(end + 1), said.substr(1, end - 1), said[0] != 'R', said[0] == 'T'};
        if (checked.gameLink.empty() && checked.why.empty()) checked.why = "the link could not be checked";
    }
    std::error_code ec;
    std::filesystem::remove_all(*copy, ec);
    if (endedBy == 0) endedBy = signals.take();  // one that came at the very end
    if (endedBy != 0) signals.endBy(endedBy);
    return checked;
}

int refused(const std::string& why, const char* after = "") {
    std::fprintf(stderr, "vantoro open: the game takes no such link: %s%s\n", why.c_str(), after);
    return 1;
}

// The status of a link that could not be checked this time (EX_TEMPFAIL): the cloud was busy,
// failing or away.
constexpr int kTryAgainLater = 75;

// A link whose check could not be made: not refused, and the game not started.
int unchecked(const CheckedLink& checked) {
    std::fprintf(stderr, "vantoro open: the link could not be checked: %s; %sthe game was not started\n", checked.why.c_str(),
                 checked.tryLater ? "the link can be tried again later; " : "");
    return checked.tryLater ? kTryAgainLater : 1;
}

}  // namespace

int openCommand(const std::vector<std::string>& arguments, CommandStart& start) {
    // The desktop's menu entry runs `vantoro open` with no link: the game starts as it is, or
    // the one already running comes to the front.
    if (arguments.empty()) {
        platform::watchQuitSignals(platform::RunLoop::main().handle());
        if (std::string error = platform::makeProfileFolders(); !error.empty()) {
            std::fprintf(stderr, "vantoro: %s\n", error.c_str());
            return 2;
        }
        if (auto status = start.window(std::string(platform::kBringToFrontRequest))) return *status;
        return platform::runInWindow(AppDelegate::shared());
    }
    // The link as a messenger or a copy gave it, whitespace around it and all.
    const std::string link = arguments.size() == 1 ? linkFromText(arguments[0]) : std::string();
    if (link.empty()) {
        std::fputs("vantoro open: give one link, e.g. vantoro open 'vantoro://newgame?id=ID&name=NAME'\n", stderr);
        return 2;
    }
    if (const std::string why = unsendableReason(link); !why.empty()) return refused(why);
    // Until the game takes the link, nothing goes into the profile, its log included: the
    // console lines of the check go nowhere (or to standard error with --verbose).
    if (!start.verbose()) platform::quietConsole();
    // A game already running with the profile takes the link (or refuses it) and this run ends.
    if (auto status = ProfileClaim::handOverToRunningGame(link, start.profileWaitSeconds())) return *status;
    // None runs: the link is checked as that game would check it, and a link it would not take
    // is refused before the game starts.
    CheckedLink checked;
    {
        const EndingSignalsHeld signals;
        checked = checkBeforeTheStart(link, signals);
        // The game is to start: from here a signal ends it as a close does. The watch is set up
        // while the signals are still held, so one that comes now reaches it once they are let go.
        if (checked.why.empty()) platform::watchQuitSignals(platform::RunLoop::main().handle());
    }
    if (checked.unchecked) return unchecked(checked);
    if (!checked.why.empty()) return refused(checked.why, "; the game was not started");
    if (std::string error = platform::makeProfileFolders(); !error.empty()) {
        std::fprintf(stderr, "vantoro: %s\n", error.c_str());
        return 2;
    }
    // A game that started meanwhile gets the link instead.
    if (auto status = start.window(link)) return *status;
    platform::ApplicationLaunchOptions options;
    options.url = checked.gameLink;
    options.sourceApplication = "vantoro open";
    return platform::runInWindow(AppDelegate::shared(), options);
}
