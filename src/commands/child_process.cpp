/*
 * Runs a program on two pipes and keeps its output in one buffer. pump() moves bytes from the
 * output pipe into that buffer; readLine() cuts one line off its front and readAll() empties it,
 * so the two can follow each other without losing bytes. wait() and kill() both reap the child,
 * forget its pid and record how it ended, while output already buffered stays readable. A child
 * leading its own process group has that group killed at the same points, and the group id is
 * cleared as it is used.
 */
#include "commands/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

extern char** environ;

namespace {

// Goes negative once the deadline has passed, so callers compare with zero. The steady clock keeps
// a wait unaffected by changes to the system time.
double secondsLeft(std::chrono::steady_clock::time_point deadline) {
    return std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
}

// A wait status in words.
std::string statusText(int status) {
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
    return "exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// The state letter and process group of a process, from /proc/PID/stat; nothing when it is gone.
std::optional<std::pair<char, pid_t>> stateAndGroup(const std::filesystem::path& stat) {
    std::ifstream file(stat);
    std::string text;
    if (!std::getline(file, text)) return std::nullopt;
    // "pid (command) state ppid pgrp ...": the command may hold spaces and parentheses.
    const size_t close = text.rfind(')');
    // Two past the last parenthesis is the state letter: in "12 (a) b) T 1 12" that parenthesis is
    // at index 8, so parsing starts at 10 and gives 'T', parent 1, group 12.
    if (close == std::string::npos || close + 2 >= text.size()) return std::nullopt;
    char state = 0;
    long parent = 0, group = 0;
    if (std::sscanf(text.c_str() + close + 2, "%c %ld %ld", &state, &parent, &group) != 3) return std::nullopt;
    return std::pair{state, static_cast<pid_t>(group)};
}

}  // namespace

ChildProcess ChildProcess::start(const std::vector<std::string>& arguments, bool ownGroup) {
    ChildProcess child;
    if (arguments.empty()) return child;
    int input[2], output[2];
    // Close-on-exec keeps the pipes' original descriptors out of the child; the copies made by
    // dup2 below do not carry the flag. A child holding the write end of its own input would never
    // see that input end.
    if (pipe2(input, O_CLOEXEC) != 0) return child;
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(input[0]);
        close(input[1]);
        return child;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (ownGroup) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // Zero makes the child the leader of a new group whose id is its pid, which is why group_
        // can take the pid below.
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The child's ends must be closed here: while this process held output[1], reading the output
    // would never report its end.
    close(input[0]);
    close(output[1]);
    if (error != 0) {
        close(input[1]);
        close(output[0]);
        return child;
    }
    child.pid_ = pid;
    child.group_ = ownGroup ? pid : -1;
    child.in_ = input[1];
    child.out_ = output[0];
    return child;
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this == &other) return *this;
    if (running()) kill();
    // The source is left with -1 for pid, group and descriptors, so its destructor neither kills
    // nor closes what this object now owns.
    pid_ = std::exchange(other.pid_, -1);
    in_ = std::exchange(other.in_, -1);
    out_ = std::exchange(other.out_, -1);
    ended_ = std::exchange(other.ended_, false);
    group_ = std::exchange(other.group_, -1);
    howItEnded_ = std::exchange(other.howItEnded_, std::nullopt);
    buffer_ = std::move(other.buffer_);
    return *this;
}

ChildProcess::~ChildProcess() {
    kill();
    if (in_ >= 0) close(in_);
    if (out_ >= 0) close(out_);
}

bool ChildProcess::writeLine(const std::string& line) {
    if (in_ < 0) return false;
    const std::string text = line + "\n";
    size_t written = 0;
    // A child that ended makes the write fail instead of raising SIGPIPE.
    const sighandler_t previous = signal(SIGPIPE, SIG_IGN);
    // A pipe may accept only part of the text, so the loop goes on from the first byte not yet
    // written.
    while (written < text.size()) {
        const ssize_t n = ::write(in_, text.data() + written, text.size() - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    signal(SIGPIPE, previous);
    return written == text.size();
}

bool ChildProcess::pump() {
    if (out_ < 0 || ended_) return false;
    char block[4096];
    while (true) {
        pollfd p{out_, POLLIN, 0};
        // With a zero timeout poll only asks whether something is ready, so the loop drains the
        // pipe and returns as soon as it is empty.
        if (poll(&p, 1, 0) <= 0) return true;
        const ssize_t n = ::read(out_, block, sizeof block);
        if (n <= 0) {
            ended_ = true;
            return false;
        }
        buffer_.append(block, static_cast<size_t>(n));
    }
}

std::optional<std::string> ChildProcess::readLine(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                             std::chrono::duration<double>(seconds));
    while (true) {
        // The buffer is searched before the deadline and the end are checked, so a line already
        // received is returned even with zero seconds or after the output ended.
        if (const size_t lineEnd = buffer_.find('\n'); lineEnd != std::string::npos) {
            std::string line = buffer_.substr(0, lineEnd);
            buffer_.erase(0, lineEnd + 1);
            return line;
        }
        if (out_ < 0 || ended_) return std::nullopt;
        const double left = secondsLeft(deadline);
        if (left <= 0) return std::nullopt;
        pollfd p{out_, POLLIN, 0};
        // The added millisecond keeps a short remainder from becoming a zero timeout: 0.0004 s
        // left waits 1 ms instead of spinning. pump() may append a last line and still return
        // false, hence the second search; a tail without a line break stays for readAll().
        if (poll(&p, 1, static_cast<int>(left * 1000) + 1) > 0 && !pump() && buffer_.find('\n') == std::string::npos)
            return std::nullopt;
    }
}

std::string ChildProcess::readAll(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                             std::chrono::duration<double>(seconds));
    while (!ended_ && out_ >= 0 && secondsLeft(deadline) > 0) {
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(secondsLeft(deadline) * 1000) + 1) > 0) pump();
    }
    // When time runs out first, this hands over what has arrived so far.
    return std::exchange(buffer_, std::string());
}

int ChildProcess::wait(double seconds) {
    if (!running()) return -1;
    // A child that reads until its input ends can finish only once this end is closed; writeLine()
    // fails from here on.
    if (in_ >= 0) {
        close(in_);
        in_ = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                             std::chrono::duration<double>(seconds));
    int status = 0;
    while (true) {
        // The output is drained on every round, since a child blocked on a full pipe could not
        // exit.
        pump();
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) break;
        if (r < 0) {
            pid_ = -1;
            if (group_ > 0) ::kill(-std::exchange(group_, -1), SIGKILL);
            return -1;
        }
        if (secondsLeft(deadline) <= 0) {
            ::kill(pid_, SIGKILL);
            // Blocking is fine after SIGKILL. A child ended by it gives 128 + 9 = 137 below, while
            // one that exited just before keeps its own status.
            waitpid(pid_, &status, 0);
            break;
        }
        usleep(10000);
    }
    pid_ = -1;
    howItEnded_ = statusText(status);
    // What it left of its group goes with it.
    if (group_ > 0) ::kill(-std::exchange(group_, -1), SIGKILL);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

void ChildProcess::kill() {
    // A negative pid addresses the whole group. Clearing group_ in the same step keeps a later
    // call from signalling an id the system may have given to others.
    if (group_ > 0) ::kill(-std::exchange(group_, -1), SIGKILL);
    if (!running()) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    howItEnded_ = statusText(status);
}

std::vector<pid_t> ChildProcess::stoppedProcesses() const {
    std::vector<pid_t> stopped;
    const pid_t group = group_ > 0 ? group_ : -1;
    if (pid_ > 0)
        if (const auto own = stateAndGroup("/proc/" + std::to_string(pid_) + "/stat"); own && own->first == 'T')
            stopped.push_back(pid_);
    if (group < 0) return stopped;
    std::error_code error;
    // With the error code passed in, a /proc that cannot be opened gives an empty loop instead of
    // an exception.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        // Only all-digit names are processes, and the child itself was already handled above, so
        // it is not listed twice.
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || std::stol(name) == pid_) continue;
        const auto other = stateAndGroup(entry.path() / "stat");
        if (other && other->second == group && other->first == 'T') stopped.push_back(std::stol(name));
    }
    return stopped;
}
