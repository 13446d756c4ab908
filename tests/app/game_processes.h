// The built program, and the other programs around it, as processes of their own: for the tests
// that drive the game in a window from outside (other X clients, a window manager, signals).
#pragma once
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace shelltest {

// A process the test starts (the built program, a window manager), killed and waited for when
// the object goes.
class SpawnedProcess {
public:
    // arguments[0] is looked up on PATH; `output`, when given, is the file that takes the
    // process's standard output and standard error.
    explicit SpawnedProcess(const std::vector<std::string>& arguments, const std::string& output = {});
    ~SpawnedProcess();
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    // Whether it still runs; once it has ended, its exit status is kept for exitStatus.
    bool running();
    int pid() const { return pid_; }
    void signal(int number) const;
    // Waits for it to end by itself (up to the tests' real-time limit): its exit status, or -1
    // (still running, or killed by a signal).
    int exitStatus();
    // Asks the game to quit as the desktop does (SIGTERM), and waits as exitStatus does.
    int quit();

private:
    pid_t pid_ = -1;
    std::optional<int> status_;  // once it has ended: its exit status, or -1 (killed by a signal)
};

// Sets up what processes of the built program need here (no sound; SDL's D-Bus connection,
// whose library keeps a buffer at exit, left out of the leak report, the same exception the test
// programs carry, and the X protocol library's, which keeps an answer about a window destroyed
// under the GL driver; its suppressions file in `scratch`), and gives the program.
std::string prepareGameProcesses(const testsupport::TempDir& scratch);

// Makes `profile` a player's: one race run, so the game has progress to load and to save. The
// race's exit status.
int seedPlayerProfile(const std::string& program, const std::filesystem::path& profile);

// The launch count in the profile's progress file, read by plistlib: each start adds one, a save
// keeps it; -1 when it cannot be read.
int launchesIn(const std::filesystem::path& profile);

// The game's log in `profile`, and whether it says `text`.
std::string gameLog(const std::filesystem::path& profile);
bool gameLogSays(const std::filesystem::path& profile, const std::string& text);

}  // namespace shelltest
