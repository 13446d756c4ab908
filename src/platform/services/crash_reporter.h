// The crash-reporting client stand-in. Started once at launch with the game account's key (the
// key is kept in the settings and written nowhere), it installs a handler for the fatal signals
// (segmentation fault, bus error, illegal instruction, arithmetic fault, abort): a crash writes
// a report with the signal and a symbolised backtrace into the reports folder
// (Library/Logs/crashes in the profile), then the process ends with the same signal.
// The next start finds the reports waiting there, logs each once and marks it as sent
// (".crash" becomes ".sent"): nothing leaves the machine.
// Depends on: platform core (log); libbacktrace from GCC stays inside the .cpp file.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

class CrashReporter {
public:
    // Installs the handler on the first call (later calls only point it at `folder`) and returns
    // the reports of earlier runs that were waiting, after logging them.
    static std::vector<std::filesystem::path> start(const std::string& apiKey, const std::filesystem::path& folder);
};

}  // namespace platform
