// The game in a window under Xvfb, as a player leaves it: the main menu untouched, and a race
// of world 1 level 1 with the finger held. Each measurement runs in a new process (forked
// before anything is opened), which settles for a while, then reports over the next seconds
// the share of a core it used (CPU time of all its threads, Mesa's included, over wall time),
// its frames drawn a second, its threads and its resident memory.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/AppDelegate.h"
#include "platform/core/console_log.h"
#include "platform/device/device_profile.h"
#include "platform/host/device_screen.h"
#include "platform/host/window_host.h"
#include "platform/net/reachability.h"
#include "platform/storage/profile.h"
#include "platform/ui/window.h"
#include "support/xvfb.h"

namespace {

constexpr double kSettleSeconds = 2.0;
// Also given to the benchmark as the time of an iteration, so settling does not count.
constexpr double kMeasureSeconds = 4.0;

// Crosses the pipe as raw bytes. That works because both ends are the same forked program and the
// fields are plain numbers; a string or pointer here would mean nothing to the parent.
struct Sample {
    double cores = 0;
    double framesPerSecond = 0;
    double threads = 0;
    double residentMegabytes = 0;
};

double seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A field of /proc/self/status ("VmRSS:", "Threads:") as a number.
double statusField(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string key;
    double value = 0;
    while (status >> key) {
        // A name that does not match has the rest of its line thrown away, so the next word read
        // is again a field name. A missing field ends the loop and gives 0.
        if (key == name && status >> value) return value;
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

void pumpFor(platform::WindowHost& host, double wall) {
    // A fixed deadline keeps the period the same however long a single pump takes.
    const double until = seconds(CLOCK_MONOTONIC) + wall;
    while (seconds(CLOCK_MONOTONIC) < until) host.pumpOnce(until - seconds(CLOCK_MONOTONIC));
}

[[noreturn]] void runChild(bool race, int reportFd) {
    // The child is killed if its parent dies, and the alarm ends it after 60 seconds if it hangs.
    // Its end of the pipe then closes, which frees a parent waiting in read.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    alarm(60);
    // The process id gives each child a folder of its own, so no progress or settings carry over
    // between runs.
    const auto profile = std::filesystem::temp_directory_path() / ("vantoro-bench-window-" + std::to_string(getpid()));
    platform::Profile::setShared(profile);
    platform::Profile::shared().ensureFolders();
    platform::openConsoleLog(profile / "Library" / "Logs" / "vantoro.log", false);
    platform::Reachability::shared().setReachable(false);
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::make(platform::DeviceKind::Phone));
    int status = 1;
    if (auto host = platform::WindowHost::open("Vantoro", platform::screenMetricsFor(platform::DeviceProfile::current()))) {
        AppDelegate& delegate = AppDelegate::shared();
        // The choice must be set before launch, which starts the game.
        if (race) delegate.setLaunchChoice(PlayChoice{1, 1, {}});
        host->launch(delegate);
        pumpFor(*host, kSettleSeconds);
        // No matching end of touch follows, so the finger stays down through the measurement. The
        // half second after it keeps the change out of the figures.
        if (race) host->window().touchBegan(1, host->window().bounds().center());
        pumpFor(*host, 0.5);
        const double cpu0 = seconds(CLOCK_PROCESS_CPUTIME_ID), wall0 = seconds(CLOCK_MONOTONIC);
        const int frames0 = host->framesDrawn();
        pumpFor(*host, kMeasureSeconds);
        const double wall = seconds(CLOCK_MONOTONIC) - wall0;
        Sample s;
        // One CPU second used over four seconds of wall time gives 0.25; several busy threads can
        // take it above 1.
        s.cores = (seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / wall;
        s.framesPerSecond = (host->framesDrawn() - frames0) / wall;
        s.threads = statusField("Threads:");
        // The kernel gives this field in kB, so 51200 becomes 50 MB.
        s.residentMegabytes = statusField("VmRSS:") / 1024;
        if (write(reportFd, &s, sizeof s) == sizeof s) status = 0;
    }
    close(reportFd);
    std::error_code ignored;
    std::filesystem::remove_all(profile, ignored);
    // Leaves without running static destructors or exit handlers, which this child inherited from
    // the benchmark program. The profile folder is therefore removed explicitly beforehand.
    std::_Exit(status);
}

void measure(benchmark::State& state, bool race) {
    testsupport::XvfbDisplay display;
    if (!display.available()) {
        state.SkipWithError(("no X display: " + display.error()).c_str());
        return;
    }
    // Set before the fork so that the children inherit it and SDL opens no real sound device.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Sample sum;
    int runs = 0;
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) break;
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            runChild(race, fds[1]);
        }
        // The parent must drop its copy of the write end: otherwise a child that dies without
        // reporting would leave the read below waiting for ever instead of meeting the end of the
        // pipe.
        close(fds[1]);
        Sample s;
        const bool got = child > 0 && read(fds[0], &s, sizeof s) == static_cast<ssize_t>(sizeof s);
        close(fds[0]);
        int ended = 0;
        // Collects the child even when it reported nothing, so no zombie stays and two games do
        // not run at once.
        if (child > 0) waitpid(child, &ended, 0);
        if (!got) {
            state.SkipWithError("the game in the window reported nothing");
            return;
        }
        state.SetIterationTime(kMeasureSeconds);
        sum.cores += s.cores;
        sum.framesPerSecond += s.framesPerSecond;
        sum.threads += s.threads;
        sum.residentMegabytes += s.residentMegabytes;
        ++runs;
    }
    // Nothing was measured if the first pipe failed, and the averages below would divide by zero.
    if (runs == 0) return;
    state.counters["cores"] = sum.cores / runs;
    state.counters["frames/s"] = sum.framesPerSecond / runs;
    state.counters["threads"] = sum.threads / runs;
    state.counters["rss_MB"] = sum.residentMegabytes / runs;
    // Shows how busy the whole machine was, since other work can distort the figures.
    double load[1] = {0};
    if (getloadavg(load, 1) > 0) state.counters["load_1min"] = load[0];
}

void BM_IdleMainMenuInAWindow(benchmark::State& state) { measure(state, false); }
BENCHMARK(BM_IdleMainMenuInAWindow)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

void BM_RaceInAWindow(benchmark::State& state) { measure(state, true); }
BENCHMARK(BM_RaceInAWindow)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

}  // namespace
