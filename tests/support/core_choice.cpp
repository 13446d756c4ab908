#include "support/core_choice.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/process_table.h"

namespace testsupport {

namespace {

struct Taken {
    int core = 0;
    Process process;
};

// Runs `change` on the table's lines, under the table file's lock, and writes them back; the
// lines of processes that no longer run are gone first. False when the table cannot be used.
bool withTable(const std::function<void(std::vector<Taken>&)>& change) {
    const std::string path = (std::filesystem::temp_directory_path() / "vantoro-test-cores").string();
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    fchmod(fd, 0666);  // every user's test programs share it (refused unless it is this user's)
    if (flock(fd, LOCK_EX) != 0) {
        close(fd);
        return false;
    }
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    std::vector<Taken> lines;
    std::istringstream in(text);
    for (Taken t; in >> t.core >> t.process.pid >> t.process.started;)
        if (stillRunning(t.process)) lines.push_back(t);
    change(lines);
    std::string out;
    for (const Taken& t : lines)
        out += std::to_string(t.core) + " " + std::to_string(t.process.pid) + " " + std::to_string(t.process.started) + "\n";
    const bool written = ftruncate(fd, 0) == 0 && pwrite(fd, out.data(), out.size(), 0) == static_cast<ssize_t>(out.size());
    flock(fd, LOCK_UN);
    close(fd);
    return written;
}

}  // namespace

int takeLeastUsedCore() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return -1;
    std::vector<int> cores;
    for (int core = 0; core < CPU_SETSIZE; ++core)
        if (CPU_ISSET(core, &allowed)) cores.push_back(core);
    const auto self = readProcess(getpid());
    if (cores.size() < 2 || !self) return -1;
    int chosen = -1;
    const bool noted = withTable([&](std::vector<Taken>& lines) {
        std::map<int, int> users;
        for (int core : cores) users[core] = 0;
        for (const Taken& t : lines)
            if (users.count(t.core)) ++users[t.core];
        // The fewest users; among cores as free, one picked by the process's number, so that
        // programs starting at once spread out.
        int fewest = users.begin()->second;
        for (const auto& [core, n] : users) fewest = std::min(fewest, n);
        std::vector<int> free;
        for (const auto& [core, n] : users)
            if (n == fewest) free.push_back(core);
        chosen = free[static_cast<size_t>(self->pid) % free.size()];
        lines.push_back({chosen, *self});
    });
    if (!noted) return -1;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(chosen, &one);
    if (sched_setaffinity(0, sizeof one, &one) != 0) {
        releaseCore();
        return -1;
    }
    return chosen;
}

void releaseCore() {
    const pid_t self = getpid();
    withTable([self](std::vector<Taken>& lines) {
        lines.erase(std::remove_if(lines.begin(), lines.end(), [self](const Taken& t) { return t.process.pid == self; }),
                    lines.end());
    });
}

}  // namespace testsupport
