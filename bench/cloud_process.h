// vantoro-cloud for the benchmarks: started once a program on a free port of 127.0.0.1 with a
// data folder of its own under a scratch folder that is removed at the program's end.
// VANTORO_BENCH_CLOUD names another vantoro-cloud program to measure instead (an earlier build,
// to compare with).
#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace benchsupport {

// A temporary folder for the whole program, removed at its end.
inline std::filesystem::path scratchFolder() {
    static const struct Scratch {
        std::filesystem::path path;
        Scratch() {
            char name[] = "/tmp/vantoro-bench-XXXXXX";
            path = mkdtemp(name);
        }
        ~Scratch() {
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } folder;
    return folder.path;
}

struct Cloud {
    pid_t pid = -1;
    int port = 0;
    std::string folder;
    // `folder`: the data folder's name under the scratch folder; `options` go to the server.
    explicit Cloud(const char* program, std::string folderName = "cloud", std::vector<std::string> options = {})
        : folder(std::move(folderName)) {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const std::string data = (scratchFolder() / folder).string();
        if (const char* other = std::getenv("VANTORO_BENCH_CLOUD"); other && *other) program = other;
        std::vector<const char*> argv = {program, "--port", "0", "--data-dir", data.c_str()};
        for (const auto& option : options) argv.push_back(option.c_str());
        argv.push_back(nullptr);
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv.data()), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (spawned != 0) pid = -1;
        std::string said;
        char buffer[256];
        ssize_t n = 0;
        while (pid > 0 && said.find('\n') == std::string::npos && (n = read(out[0], buffer, sizeof buffer)) > 0) {
            said.append(buffer, static_cast<size_t>(n));
        }
        close(out[0]);
        if (const size_t at = said.find("127.0.0.1:"); at != std::string::npos) port = std::atoi(said.c_str() + at + 10);
    }
    ~Cloud() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port); }
    // The processor time the server has used so far, user and system, in seconds (0 when unknown).
    double cpuSeconds() const {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t end = text.rfind(')');  // the program's name may hold spaces
        if (end == std::string::npos) return 0;
        std::istringstream fields(text.substr(end + 2));
        std::string field;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
            if (i >= 14) ticks += std::atof(field.c_str());  // utime and stime
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    std::filesystem::path dataDir() const { return scratchFolder() / folder; }
};

}  // namespace benchsupport
