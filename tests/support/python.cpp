/*
 * Starts a command found on PATH, feeds it text on standard input, and gathers both its output
 * streams into one string until they close, then takes its exit status. The Python and SQLite
 * helpers are thin layers over that: SQL travels as an argument to a small Python script, which
 * itself travels as an argument to python3, so no shell quoting is involved.
 */
#include "support/python.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport {

ProcessResult runCommand(const std::vector<std::string>& argv, const std::string& input) {
    ProcessResult result;
    int out[2], in[2];
    // Close-on-exec keeps the child from inheriting the pipe ends themselves; the copies dup2
    // makes on 0, 1 and 2 lack the flag and survive the exec.
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(in, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end, or the read below would never see end of file.
    close(out[1]);
    close(in[0]);
    if (rc != 0) {
        close(out[0]);
        close(in[1]);
        result.output = std::string("cannot start ") + argv[0];
        return result;
    }
    size_t written = 0;
    bool inputOpen = true;
    if (input.empty()) { close(in[1]); inputOpen = false; }
    char buf[65536];
    for (;;) {
        // poll skips a negative descriptor, so once the input is closed only the output is waited
        // for.
        pollfd fds[2] = {{out[0], POLLIN, 0}, {inputOpen ? in[1] : -1, POLLOUT, 0}};
        if (poll(fds, 2, -1) < 0) break;
        if (inputOpen && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t n = write(in[1], input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            if (n <= 0 || written == input.size()) { close(in[1]); inputOpen = false; }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t n = read(out[0], buf, sizeof buf);
            // Zero means every holder of the write end has closed it, including processes the
            // command started that inherited it.
            if (n <= 0) break;
            result.output.append(buf, static_cast<size_t>(n));
        }
    }
    if (inputOpen) close(in[1]);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A command ended by a signal gives -1, as does one that never started.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ProcessResult runPython(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"python3", "-c", script};
    argv.insert(argv.end(), args.begin(), args.end());
    return runCommand(argv);
}

ProcessResult runSqlite(const std::string& file, const std::string& statements) {
    return runPython(
        "import sqlite3, sys\n"
        "db = sqlite3.connect(sys.argv[1], timeout=300)\n"  // another process's write may hold it a while
        "db.executescript(sys.argv[2])\n"
        "db.commit()\n",
        {file, statements});
}

}  // namespace testsupport
