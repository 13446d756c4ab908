#include "support/process_guard.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/process_table.h"

namespace testsupport {

namespace {

constexpr const char* kGuardVariable = "VANTORO_TEST_GUARD";

// The live processes below `roots` (not the roots themselves) in `table`, leaving out `skipped`
// and everything below them.
std::vector<Process> below(const std::vector<Process>& table, std::vector<pid_t> roots, const std::set<pid_t>& skipped) {
    std::vector<Process> found;
    std::vector<pid_t>& parents = roots;
    while (!parents.empty()) {
        const pid_t parent = parents.back();
        parents.pop_back();
        for (const Process& p : table) {
            if (p.parent != parent || skipped.count(p.pid)) continue;
            parents.push_back(p.pid);
            if (!p.ended()) found.push_back(p);
        }
    }
    return found;
}

// Sends `signal` to `p` when its number still names the same process (pinned by a pidfd, so a
// number used again meanwhile is never hit).
void signalProcess(const Process& p, int signal) {
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, p.pid, 0));
    if (fd < 0) {
        if (errno == ENOSYS) kill(p.pid, signal);
        return;  // gone already
    }
    const auto now = readProcess(p.pid);
    if (now && now->started == p.started) syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0);
    close(fd);
}

std::string commandLine(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char& c : text)
        if (c == '\0') c = ' ';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text.size() > 160 ? text.substr(0, 160) + "..." : text;
}

using WallClock = std::chrono::steady_clock;

// Waits until none of `processes` runs, or `limit` passed; `reap` runs between looks.
void waitGone(const std::vector<Process>& processes, std::chrono::milliseconds limit, void (*reap)() = nullptr) {
    const auto until = WallClock::now() + limit;
    for (;;) {
        if (reap) reap();
        bool any = false;
        for (const Process& p : processes) any = any || stillRunning(p);
        if (!any || WallClock::now() >= until) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Stops every process first (so none starts another meanwhile), then kills them.
void killAll(const std::vector<Process>& processes) {
    for (const Process& p : processes) signalProcess(p, SIGSTOP);
    for (const Process& p : processes) signalProcess(p, SIGKILL);
}

// --- The guard and its relay -------------------------------------------------------------------

void reapChildren() {
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// Ends everything below this process: asked first (SIGTERM; a grace that lets a server end as
// it does, its leak check included, on a busy machine), then killed.
int sweepBelow() {
    int ended = 0;
    std::vector<Process> left = below(processTable(), {getpid()}, {});
    if (left.empty()) return 0;
    for (const Process& p : left) {
        std::fprintf(stderr, "test guard: the test program left %d (%s) running; ending it\n", p.pid, commandLine(p.pid).c_str());
        signalProcess(p, SIGTERM);
    }
    waitGone(left, std::chrono::seconds(20), reapChildren);
    for (int round = 0; round < 50; ++round) {
        reapChildren();
        left = below(processTable(), {getpid()}, {});
        if (left.empty()) break;
        for (const Process& p : left) std::fprintf(stderr, "test guard: killing %d (%s)\n", p.pid, commandLine(p.pid).c_str());
        killAll(left);
        ended += static_cast<int>(left.size());
        waitGone(left, std::chrono::seconds(10), reapChildren);
    }
    reapChildren();
    return ended;
}

// The signals that end a test run (a terminal's, ctest's, a parent's death as the guard hears it)
// and the children's ends: blocked, and taken by the supervisor when it asks for them.
sigset_t supervisedSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&set, s);
    return set;
}

// Waits for `child` (reaping whatever else this subreaper adopts meanwhile), ends everything
// left below, and ends as the child did. An ending signal is passed on to the child (itself with
// `passOn`, else as SIGKILL), and is then how this process ends too.
[[noreturn]] void supervise(pid_t child, bool passOn, const sigset_t& previousMask) {
    const sigset_t waited = supervisedSignals();
    std::optional<int> status;  // the child's, once it ended
    int ending = 0;             // a signal that came meanwhile
    while (!status) {
        for (;;) {
            int st = 0;
            const pid_t r = waitpid(-1, &st, WNOHANG);
            if (r < 0 && errno == EINTR) continue;
            if (r == child) status = st;
            if (r < 0) status = status.value_or(-1);  // no child left at all: cannot happen
            if (r <= 0 || status) break;
        }
        if (status) break;
        siginfo_t info;
        const int s = sigwaitinfo(&waited, &info);
        if (s > 0 && s != SIGCHLD && ending == 0) {
            ending = s;
            kill(child, passOn ? s : SIGKILL);
        }
    }
    // The child's status is taken before the sweep, which reaps whatever else is below.
    sweepBelow();
    int sig = *status != -1 && WIFSIGNALED(*status) ? WTERMSIG(*status) : 0;
    if (ending != 0) sig = ending;
    if (sig == 0) _exit(*status != -1 && WIFEXITED(*status) ? WEXITSTATUS(*status) : 1);
    // Ends as the child did, without a second core file.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    signal(sig, SIG_DFL);
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    sigprocmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    _exit(128 + sig);
}

// A fork whose child dies with its parent (`deathSignal`); in the parent, the child's number.
pid_t forkTiedToParent(int deathSignal) {
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        prctl(PR_SET_PDEATHSIG, deathSignal);
        if (getppid() != parent) raise(deathSignal);  // the parent died before the line above
    }
    return child;
}

// --- Within the test program ------------------------------------------------------------------

pid_t& guardPid() {
    static pid_t pid = 0;
    return pid;
}

struct Kept {
    std::mutex mutex;
    std::set<pid_t> pids;
};
Kept& kept() {
    static auto* k = new Kept();  // used until the program's very end
    return *k;
}

class LeftoverSweep : public testing::EmptyTestEventListener {
public:
    void OnTestEnd(const testing::TestInfo&) override { endLeftoverProcesses(); }
};

}  // namespace

void keepAcrossTests(pid_t pid) {
    std::lock_guard lock(kept().mutex);
    kept().pids.insert(pid);
}

void forgetKept(pid_t pid) {
    std::lock_guard lock(kept().mutex);
    kept().pids.erase(pid);
}

int endLeftoverProcesses() {
    const pid_t root = guardPid() > 0 ? guardPid() : getpid();
    std::set<pid_t> skipped;
    {
        std::lock_guard lock(kept().mutex);
        skipped = kept().pids;
    }
    skipped.insert(getpid());  // the program itself; what it started is below it
    // What the guard adopted hangs below the guard; what the program started, below the program.
    std::vector<pid_t> roots{root};
    if (root != getpid()) roots.push_back(getpid());
    const auto leftovers = [&] { return below(processTable(), roots, skipped); };
    std::vector<Process> left = leftovers();
    if (left.empty()) return 0;
    // A process on its way out (an opener that has handed its link on) gets a moment to end.
    waitGone(left, std::chrono::seconds(1));
    int ended = 0;
    for (int round = 0; round < 10; ++round) {
        left = leftovers();
        if (left.empty()) break;
        for (const Process& p : left)
            std::fprintf(stderr, "test guard: the test left %d (%s) running; killing it\n", p.pid, commandLine(p.pid).c_str());
        killAll(left);
        ended += static_cast<int>(left.size());
        waitGone(left, std::chrono::seconds(30));
    }
    return ended;
}

void guardTestProgram() {
    const char* mode = std::getenv(kGuardVariable);
    // Guarded already (a program a test started), or switched off: the sweep after each test only.
    if (mode && *mode) {
        testing::UnitTest::GetInstance()->listeners().Append(new LeftoverSweep);
        return;
    }
    std::fflush(nullptr);
    // Three processes: the relay (the one its runner started, and the one a runner's time-out
    // kills), the guard below it and the test program below that. Each supervisor is a subreaper
    // and sweeps what is left below it once its child has ended; the guard hears of the relay's
    // death (SIGTERM), so a killed relay still leaves nothing behind.
    const sigset_t supervised = supervisedSignals();
    sigset_t previous;
    sigprocmask(SIG_BLOCK, &supervised, &previous);
    const bool subreaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    const pid_t guard = subreaper ? forkTiedToParent(SIGTERM) : -1;
    if (guard > 0) supervise(guard, true, previous);
    if (guard == 0) {
        setenv(kGuardVariable, std::to_string(getpid()).c_str(), 1);
        const pid_t program = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0 ? forkTiedToParent(SIGKILL) : -1;
        if (program > 0) supervise(program, false, previous);
        if (program == 0) guardPid() = getppid();
        // (program < 0: the guard runs the tests itself.)
    }
    // No guard: the program runs alone, with the sweep after each test still in place.
    if (guard < 0 && subreaper) prctl(PR_SET_CHILD_SUBREAPER, 0);
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    testing::UnitTest::GetInstance()->listeners().Append(new LeftoverSweep);
}

}  // namespace testsupport
