// The desktop's opener (xdg-open or the command a setting names): started directly with posix_spawnp,
// never through a shell, and waited for by a thread of its own so that nobody blocks on it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/services/url_opener.h"

extern char** environ;

namespace platform {

bool runDesktopOpener(const std::string& command, const std::string& argument, std::function<void(int status)> onExit) {
    if (command.empty()) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string program = command, arg = argument;
    char* argv[] = {program.data(), arg.data(), nullptr};
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
        logf("opener: %s could not be started (error %d)", command.c_str(), failed);
        return false;
    }
    RunLoop::Handle loop = RunLoop::main().handle();
    std::thread([pid, loop, onExit = std::move(onExit)] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
        if (onExit) loop.post([onExit, code] { onExit(code); });
    }).detach();
    return true;
}

}  // namespace platform
