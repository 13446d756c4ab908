/*
 * Starts programs with posix_spawnp, follows each by its pid until waitpid has collected it, and
 * gives the tests the environment, profile and log reading that go with them. A process's state is
 * pid_ and status_: running() is where status_ gets filled, and signal, exitStatus and the
 * destructor go by it. prepareGameProcesses changes the test's own environment, which a child
 * copies when it is spawned, so it has to run before the game is started.
 */
#include "game_processes.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>

#include "support/python.h"
#include "support/wait_until.h"

extern char** environ;

namespace shelltest {

SpawnedProcess::SpawnedProcess(const std::vector<std::string>& arguments, const std::string& output) {
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
        // Order matters: descriptor 1 is opened first, then 2 is made a copy of it, so both
        // streams share one file. Appending keeps what an earlier process wrote there.
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    // Started as a desktop starts a program: the signals that ask it to end keep their default
    // handling, whatever the test's own (a test run in the background ignores SIGINT).
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t quitSignals;
    sigemptyset(&quitSignals);
    for (int s : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&quitSignals, s);
    posix_spawnattr_setsigdefault(&attributes, &quitSignals);
    // Without this flag the signal set above is ignored.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    // A failed spawn leaves pid_ unspecified, so it goes back to -1, which the other methods take
    // as no process.
    if (posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

SpawnedProcess::~SpawnedProcess() {
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool SpawnedProcess::running() {
    if (pid_ <= 0 || status_) return false;
    int status = 0;
    // WNOHANG gives 0 while the child runs. An ended child can be collected just once, so its
    // result must be kept here.
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == 0) return true;
    // Ended (or no child of ours any more: nothing to tell of it).
    status_ = ended == pid_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
}

void SpawnedProcess::signal(int number) const {
    // kill with -1 would signal every process it may reach, and a collected pid may already belong
    // to another program.
    if (pid_ > 0 && !status_) kill(pid_, number);
}

int SpawnedProcess::exitStatus() {
    if (pid_ <= 0 || !testsupport::waitUntil([&] { return !running(); })) return -1;
    return *status_;
}

int SpawnedProcess::quit() {
    signal(SIGTERM);
    return exitStatus();
}

std::string prepareGameProcesses(const testsupport::TempDir& scratch) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The game's windows add the desktop libraries' leaks to the suite's own suppressions (its
    // LSAN_OPTIONS file, when it names one), and keep the suite's other leak-check options.
    std::string options = std::getenv("LSAN_OPTIONS") ? std::getenv("LSAN_OPTIONS") : "";
    std::string suppressions;
    // With "suppressions=a.supp:verbosity=1", from is 13 and to is 19; erasing 20 characters
    // leaves "verbosity=1", which is joined again behind the new file's name.
    if (const size_t at = options.find("suppressions="); at != std::string::npos) {
        const size_t from = at + std::string("suppressions=").size();
        const size_t to = options.find(':', from);
        const std::filesystem::path suite = options.substr(from, to == std::string::npos ? std::string::npos : to - from);
        if (std::filesystem::exists(suite)) suppressions = testsupport::readFile(suite);
        options.erase(at, (to == std::string::npos ? options.size() : to + 1) - at);
    }
    // The leading newline keeps the first rule on its own line when the suite's file ends without
    // one.
    testsupport::writeFile(scratch / "lsan.supp", suppressions + "\nleak:libdbus-1.so\nleak:libxcb.so\n");
    options = "suppressions=" + (scratch / "lsan.supp").string() + (options.empty() ? "" : ":" + options);
    setenv("LSAN_OPTIONS", options.c_str(), 1);
    return std::string(std::getenv("VANTORO_BINARY_DIR")) + "/vantoro";
}

int seedPlayerProfile(const std::string& program, const std::filesystem::path& profile) {
    return testsupport::runCommand(
               {program, "--data-dir", profile.string(), "race", "--world", "1", "--level", "1", "--touches", "hold"})
        .exitCode;
}

int launchesIn(const std::filesystem::path& profile) {
    const auto read = testsupport::runPython("import plistlib, sys\nprint(plistlib.load(open(sys.argv[1], 'rb'))[0][132])",
                                             {(profile / "Documents" / "nometres.plist").string()});
    // stoi stops at the newline print adds; output that is no number throws and ends as -1 too.
    try {
        return read.exitCode == 0 ? std::stoi(read.output) : -1;
    } catch (const std::exception&) {
        return -1;
    }
}

std::string gameLog(const std::filesystem::path& profile) {
    return testsupport::readFile(profile / "Library" / "Logs" / "vantoro.log");
}

// The whole log is searched, so text written before the step under test also matches.
bool gameLogSays(const std::filesystem::path& profile, const std::string& text) {
    return gameLog(profile).find(text) != std::string::npos;
}

}  // namespace shelltest
