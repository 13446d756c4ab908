#include "support/process_table.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace testsupport {

std::optional<Process> readProcess(pid_t pid) {
    // Read with plain calls: the table is read after every test, a few hundred processes a time.
    char path[64], line[1024];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const ssize_t n = read(fd, line, sizeof line - 1);
    ::close(fd);
    if (n <= 0) return std::nullopt;
    line[n] = '\0';
    // "pid (name) state parent ...": the name may hold spaces and parentheses; it ends at the last ')'.
    const char* close = std::strrchr(line, ')');
    if (!close || close + 2 >= line + n) return std::nullopt;
    Process p;
    p.pid = pid;
    p.state = close[2];
    // Fields from the fourth on: parent (4) ... start time (22).
    const char* rest = close + 3;
    char* end = nullptr;
    for (int field = 4; field <= 22; ++field) {
        const unsigned long long value = std::strtoull(rest, &end, 10);
        if (end == rest) return std::nullopt;
        if (field == 4) p.parent = static_cast<pid_t>(value);
        if (field == 22) p.started = value;
        rest = end;
    }
    return p;
}

std::vector<Process> processTable() {
    std::vector<Process> table;
    DIR* proc = opendir("/proc");
    if (!proc) return table;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        if (auto p = readProcess(static_cast<pid_t>(pid))) table.push_back(*p);
    }
    closedir(proc);
    return table;
}

bool stillRunning(const Process& p) {
    const auto now = readProcess(p.pid);
    return now && now->started == p.started && !now->ended();
}

}  // namespace testsupport
