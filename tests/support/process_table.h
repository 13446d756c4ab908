// The machine's processes as /proc shows them, for the test programs' own bookkeeping of what
// they started (support/process_guard.h).
#pragma once
#include <sys/types.h>

#include <optional>
#include <vector>

namespace testsupport {

struct Process {
    pid_t pid = 0;
    pid_t parent = 0;
    char state = '?';                // R, S, D, T, Z, ...
    unsigned long long started = 0;  // clock ticks after boot: tells the process from a later one with its number
    bool ended() const { return state == 'Z' || state == 'X'; }
};

// One process, or nothing when there is no such process.
std::optional<Process> readProcess(pid_t pid);
// Every process.
std::vector<Process> processTable();
// Whether the process `p` describes still runs (not ended, its number not taken by another since).
bool stillRunning(const Process& p);

}  // namespace testsupport
