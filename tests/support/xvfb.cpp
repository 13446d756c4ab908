/*
 * Gives a test program an X display, either the one DISPLAY already names or a private Xvfb run as
 * a child process. The child reports its display number through a pipe, and DISPLAY is changed
 * only once that number has arrived whole and the server's socket exists. A failed start leaves
 * its reason in error_ and is cleaned up by the same stop() the destructor uses.
 */
#include "support/xvfb.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/process_guard.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace testsupport {
namespace {

// Tries the entries in order and returns an empty string if none matches. In "/usr/bin:/bin" the
// first entry spans 0 to 8 and the second 9 to 13; start then becomes 14, past the length, and the
// loop ends.
std::string findOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

constexpr int kDisplayFd = 3;  // where the server writes its display number

}  // namespace

XvfbDisplay::XvfbDisplay(Server server) {
    if (const char* existing = std::getenv("DISPLAY"); server == Server::ExistingOrPrivate && existing && *existing) {
        display_ = existing;
        return;
    }
    if (!start()) stop();
}

XvfbDisplay::~XvfbDisplay() { stop(); }

bool XvfbDisplay::start() {
    const std::string server = findOnPath("Xvfb");
    if (server.empty()) {
        error_ = "Xvfb is not installed";
        return false;
    }
    char logName[] = "/tmp/vantoro-xvfb-XXXXXX";
    int logFd = mkstemp(logName);
    if (logFd < 0) {
        error_ = "cannot make the Xvfb log file";
        return false;
    }
    logFile_ = logName;
    int ready[2];
    // Close-on-exec keeps other programs started meanwhile from holding the write end, which would
    // hide the server's exit from the read below.
    if (pipe2(ready, O_CLOEXEC) != 0) {
        close(logFd);
        error_ = "pipe failed";
        return false;
    }
    // -displayfd makes the server take the first free display number and tell us which,
    // once it is listening; two test programs starting servers at once cannot collide.
    std::vector<std::string> args{server, "-displayfd", std::to_string(kDisplayFd), "-screen", "0",
                                  "1280x1024x24", "-nolisten", "tcp"};
    // Built before the fork because allocating memory is not async-signal-safe in the child; the
    // pointers refer into args, which must stay unchanged until exec.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) {
        close(logFd);
        close(ready[0]);
        close(ready[1]);
        error_ = "fork failed";
        return false;
    }
    if (pid == 0) {
        // Child: only async-signal-safe calls until exec. The server dies with the test.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent id reveals that.
        if (getppid() != parent) _exit(127);
        int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, 0);
        dup2(logFd, 1);
        dup2(logFd, 2);
        // dup2 onto the same descriptor does nothing and would leave close-on-exec set, so the
        // flag is cleared by hand; a real duplicate starts without it.
        if (ready[1] == kDisplayFd) fcntl(kDisplayFd, F_SETFD, 0);
        else dup2(ready[1], kDisplayFd);
        execv(argv[0], argv.data());
        _exit(127);
    }
    pid_ = pid;
    keepAcrossTests(pid_);  // one display serves a whole program
    close(logFd);
    // While the parent kept its own write end open, a server that died would never show as end of
    // file.
    close(ready[1]);

    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + kRealTimeLimit;
    // The number may arrive in pieces, and only the newline completes it: "1" followed by "2\n" is
    // display 12. Each poll gets just the time left, so interruptions do not extend the deadline.
    while (number.empty() || number.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd fd{ready[0], POLLIN, 0};
        int n = poll(&fd, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        char buf[32];
        ssize_t got = read(ready[0], buf, sizeof buf);
        if (got <= 0) break;  // the server exited without a display
        number.append(buf, static_cast<size_t>(got));
    }
    close(ready[0]);
    if (number.empty() || number.back() != '\n') {
        error_ = "Xvfb did not start: " + readFile(logFile_);
        return false;
    }
    number.pop_back();
    display_ = ":" + number;
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + number)) {
        error_ = "Xvfb gave display " + display_ + " but its socket is missing";
        display_.clear();
        return false;
    }
    if (const char* old = std::getenv("DISPLAY")) previousDisplay_ = old;
    setenv("DISPLAY", display_.c_str(), 1);
    return true;
}

void XvfbDisplay::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        kill(pid_, SIGCONT);  // a server a test stopped ends too
        int status = 0;
        waitpid(pid_, &status, 0);
        forgetKept(pid_);
        // Together with the emptied log name this makes a second stop() harmless, as when the
        // destructor follows a failed start.
        pid_ = -1;
        if (previousDisplay_) setenv("DISPLAY", previousDisplay_->c_str(), 1);
        else unsetenv("DISPLAY");
        display_.clear();
    }
    if (!logFile_.empty()) {
        unlink(logFile_.c_str());
        logFile_.clear();
    }
}

}  // namespace testsupport
