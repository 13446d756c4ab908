// Start-up: from the moment a new process is started to the first drawn frame of the main menu
// (the window's root screen), in a window under Xvfb and headless. Each iteration starts this
// program again as a child that launches the game as `vantoro` does and, as soon as a frame has
// been drawn with the main menu in the window, writes the CPU time it has used so far into a
// pipe. The wall time is taken in the parent, from just before the child is spawned to that
// message; the child's CPU time (all its threads: Mesa's drawing threads too) is reported beside
// it, since wall time on a shared machine moves with the load.
//
// The launch image beside the well-known Linux penguin racer (extremetuxracer, a different
// game): both programs are started in turn on the same display, and the first picture of each
// is seen from outside, on the X screen, as the first moment a pixel differs from the empty
// screen and is not black (a window mapped black is no picture yet). `./dev bench` installs the
// racer when it can; without it only the game's own first picture is measured.
//
// Every start ends: the child stops itself after kChildSeconds (alarm), dies with its parent
// (parent-death signal), and the parent kills it when no message came within kParentSeconds.
// The Xvfb server is stopped when the window benchmark ends.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/MainMenuViewController.h"
#include "platform/core/console_log.h"
#include "platform/device/device_profile.h"
#include "platform/host/device_screen.h"
#include "platform/host/headless_host.h"
#include "platform/host/window_host.h"
#include "platform/storage/profile.h"
#include "platform/ui/window.h"
#include "support/xvfb.h"

// Last: Xlib's names and macros stay out of the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

constexpr unsigned kChildSeconds = 60;  // a child that has drawn nothing by then ends itself
constexpr int kParentSeconds = 90;      // the parent gives up on a child after this

// What the child reports at its first frame: its CPU time, and when (seconds since the parent
// spawned it) it reached each step of the start.
struct FirstFrame {
    double cpuSeconds = 0;
    double mainAt = 0;      // this program's code runs: the dynamic loader has finished
    double launchImageAt = 0;  // the launch image is on the screen, in the launch window
    double hostAt = 0;      // the game's window (showing the launch image) or the headless GL context is made
    double delegateAt = 0;  // the application delegate and its screens are made
    double launchedAt = 0;  // the launch and the first activation have run
    double frameAt = 0;     // the main menu has been drawn
};

double monotonicSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The main menu is the window's root and has been drawn at least once since the launch.
bool mainMenuDrawn(const platform::Window& window, int framesDrawn) {
    const MainMenuViewController* menu = AppDelegate::shared().controladorMainMenu;
    return menu != nullptr && window.rootViewController() == menu && menu->isViewLoaded() && framesDrawn > 0;
}

// The child: starts the game the way `vantoro` does and reports its first frame.
[[noreturn]] void runChild(const std::string& mode, int reportFd, pid_t parent, double spawnedAt) {
    FirstFrame report;
    const auto since = [spawnedAt] { return monotonicSeconds() - spawnedAt; };
    report.mainAt = since();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) std::_Exit(3);
    alarm(kChildSeconds);
    const auto profile = std::filesystem::temp_directory_path() / ("vantoro-bench-startup-" + std::to_string(getpid()));
    platform::Profile::setShared(profile);
    platform::Profile::shared().ensureFolders();
    platform::openConsoleLog(profile / "Library" / "Logs" / "vantoro.log", false);
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::make(platform::DeviceKind::Phone));
    int status = 1;
    if (mode == "window") {
        auto host = platform::openGameWindow("Vantoro", [&] { report.launchImageAt = since(); });
        report.hostAt = since();
        if (host) {
            AppDelegate& delegate = AppDelegate::shared();
            report.delegateAt = since();
            host->launch(delegate);
            report.launchedAt = since();
            while (!mainMenuDrawn(host->window(), host->framesDrawn())) host->pumpOnce(0.001);
            report.frameAt = since();
            report.cpuSeconds = processCpuSeconds();
            status = 0;
        }
    } else {
        platform::HeadlessHost::Options options;
        options.metrics = platform::screenMetricsFor(platform::DeviceProfile::current());
        auto host = platform::HeadlessHost::create(options);
        report.hostAt = since();
        if (host) {
            AppDelegate& delegate = AppDelegate::shared();
            report.delegateAt = since();
            host->launch(delegate);
            report.launchedAt = since();
            // Virtual time: a start that draws nothing within a minute of it has failed.
            for (int turn = 0; turn < 240 * 60 && !mainMenuDrawn(host->window(), host->framesDrawn()); ++turn)
                host->advance(1.0 / 240);
            if (mainMenuDrawn(host->window(), host->framesDrawn())) {
                report.frameAt = since();
                report.cpuSeconds = processCpuSeconds();
                status = 0;
            }
        }
    }
    if (status == 0) (void)!write(reportFd, &report, sizeof report);
    close(reportFd);
    platform::closeConsoleLog();
    std::error_code ignored;
    std::filesystem::remove_all(profile, ignored);
    std::_Exit(status);
}

// Runs before benchmark's main: a child does its one start and ends there.
const bool gChild = [] {
    const char* mode = std::getenv("VANTORO_STARTUP_CHILD");
    const char* fd = std::getenv("VANTORO_STARTUP_FD");
    const char* parent = std::getenv("VANTORO_STARTUP_PARENT");
    const char* spawnedAt = std::getenv("VANTORO_STARTUP_SPAWNED_AT");
    if (mode && fd && parent && spawnedAt)
        runChild(mode, std::atoi(fd), static_cast<pid_t>(std::atol(parent)), std::atof(spawnedAt));
    return false;
}();

// Reads the child's report, waiting at most until `deadline`; false on time-out or a closed pipe.
bool readReport(int fd, FirstFrame* report, std::chrono::steady_clock::time_point deadline) {
    auto* bytes = reinterpret_cast<char*>(report);
    size_t got = 0;
    while (got < sizeof *report) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int n = poll(&p, 1, static_cast<int>(left.count()));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        const ssize_t r = read(fd, bytes + got, sizeof *report - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

std::string describeEnd(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// One start; false (and the benchmark skipped with the reason) when the child drew nothing.
bool startOnce(benchmark::State& state, const char* mode, FirstFrame* sum) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        state.SkipWithError("no pipe");
        return false;
    }
    // Only the write end reaches the child, as a descriptor without close-on-exec.
    const int childFd = dup(pipeFds[1]);
    close(pipeFds[1]);
    setenv("VANTORO_STARTUP_CHILD", mode, 1);
    setenv("VANTORO_STARTUP_FD", std::to_string(childFd).c_str(), 1);
    setenv("VANTORO_STARTUP_PARENT", std::to_string(getpid()).c_str(), 1);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = '\0';
    char* argv[] = {self, nullptr};
    pid_t child = -1;
    const auto start = std::chrono::steady_clock::now();
    setenv("VANTORO_STARTUP_SPAWNED_AT", std::to_string(monotonicSeconds()).c_str(), 1);
    const int spawned = posix_spawn(&child, self, nullptr, nullptr, argv, environ);
    close(childFd);
    unsetenv("VANTORO_STARTUP_CHILD");
    unsetenv("VANTORO_STARTUP_FD");
    unsetenv("VANTORO_STARTUP_PARENT");
    unsetenv("VANTORO_STARTUP_SPAWNED_AT");
    if (spawned != 0) {
        close(pipeFds[0]);
        state.SkipWithError("the child could not be started");
        return false;
    }
    FirstFrame report;
    const bool shown = readReport(pipeFds[0], &report, start + std::chrono::seconds(kParentSeconds));
    const auto shownAt = std::chrono::steady_clock::now();
    close(pipeFds[0]);
    int status = 0;
    if (!shown) kill(child, SIGKILL);
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!shown) {
        const std::string why = "the child drew no main menu (" + describeEnd(status) + ")";
        state.SkipWithError(why.c_str());
        return false;
    }
    state.SetIterationTime(std::chrono::duration<double>(shownAt - start).count());
    sum->cpuSeconds += report.cpuSeconds;
    sum->mainAt += report.mainAt;
    sum->hostAt += report.hostAt;
    sum->launchImageAt += report.launchImageAt;
    sum->delegateAt += report.delegateAt;
    sum->launchedAt += report.launchedAt;
    sum->frameAt += report.frameAt;
    return true;
}

void runStarts(benchmark::State& state, const char* mode) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    FirstFrame sum;
    int starts = 0;
    for (auto _ : state) {
        if (!startOnce(state, mode, &sum)) break;
        ++starts;
    }
    if (starts > 0) {
        // Averages in milliseconds: CPU time, and when each step of the start was reached.
        const auto ms = [starts](double seconds) { return seconds * 1000 / starts; };
        state.counters["cpu_ms"] = ms(sum.cpuSeconds);
        state.counters["at_main_ms"] = ms(sum.mainAt);
        state.counters["at_host_ms"] = ms(sum.hostAt);
        if (sum.launchImageAt > 0) state.counters["at_launch_image_ms"] = ms(sum.launchImageAt);
        state.counters["at_delegate_ms"] = ms(sum.delegateAt);
        state.counters["at_launched_ms"] = ms(sum.launchedAt);
        state.counters["at_frame_ms"] = ms(sum.frameAt);
    }
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) > 0) state.counters["load_1min"] = load[0];
}

void BM_StartupToFirstFrameInAWindow(benchmark::State& state) {
    testsupport::XvfbDisplay display;  // stopped when this benchmark ends
    if (!display.available()) {
        state.SkipWithError(("no X display: " + display.error()).c_str());
        return;
    }
    runStarts(state, "window");
}
BENCHMARK(BM_StartupToFirstFrameInAWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StartupToFirstFrameHeadless(benchmark::State& state) { runStarts(state, "headless"); }
BENCHMARK(BM_StartupToFirstFrameHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The X screen as seen from outside.
class XScreen {
public:
    XScreen() : display_(XOpenDisplay(nullptr)) {}
    ~XScreen() {
        if (display_) XCloseDisplay(display_);
    }
    bool available() const { return display_ != nullptr; }
    std::vector<unsigned long> grab() {
        ::Window root = DefaultRootWindow(display_);
        XWindowAttributes a{};
        XGetWindowAttributes(display_, root, &a);
        std::vector<unsigned long> pixels;
        XImage* image = XGetImage(display_, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        if (!image) return pixels;
        pixels.reserve(static_cast<size_t>(a.width) * a.height);
        for (int y = 0; y < a.height; ++y) {
            const char* row = image->data + static_cast<size_t>(y) * image->bytes_per_line;
            for (int x = 0; x < a.width; ++x) {
                if (image->bits_per_pixel == 32) {
                    std::uint32_t p;
                    std::memcpy(&p, row + 4 * x, 4);
                    pixels.push_back(p & 0xffffff);
                } else {
                    pixels.push_back(XGetPixel(image, x, y) & 0xffffff);
                }
            }
        }
        XDestroyImage(image);
        return pixels;
    }

private:
    Display* display_;
};

// Starts `argv` with `env` added and waits for its first picture: seconds from the start, or a
// negative number when none came within kParentSeconds. The program is ended after it.
double firstPicture(XScreen& screen, const std::vector<std::string>& argv, const std::vector<std::string>& env) {
    const std::vector<unsigned long> empty = screen.grab();
    std::vector<std::string> environment(env);
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envp.push_back(nullptr);
    pid_t child = -1;
    const double start = monotonicSeconds();
    if (posix_spawn(&child, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) return -1;
    double seen = -1;
    while (monotonicSeconds() - start < kParentSeconds) {
        const std::vector<unsigned long> now = screen.grab();
        bool picture = false;
        for (size_t i = 0; i < now.size() && i < empty.size() && !picture; ++i) picture = now[i] != empty[i] && now[i] != 0;
        if (picture) {
            seen = monotonicSeconds() - start;
            break;
        }
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) return -1;  // it ended without a picture
        usleep(1000);
    }
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    // The screen is empty again before the next start.
    for (int i = 0; i < 200 && screen.grab() != empty; ++i) usleep(5000);
    return seen;
}

std::string penguinRacer() {
    for (const char* path : {"/usr/games/etr", "/usr/bin/etr"})
        if (access(path, X_OK) == 0) return path;
    return "";
}

void BM_LaunchImageBesideTheLinuxPenguinRacer(benchmark::State& state) {
    testsupport::XvfbDisplay display;
    XScreen screen;
    if (!display.available() || !screen.available()) {
        state.SkipWithError(("no X display: " + display.error()).c_str());
        return;
    }
    const auto folder = std::filesystem::temp_directory_path() / ("vantoro-bench-first-picture-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / "racer");
    const std::string racer = penguinRacer();
    // VANTORO_BENCH_GAME: another build of the game to measure (an earlier one, side by side).
    const char* other = std::getenv("VANTORO_BENCH_GAME");
    const std::string game = other && *other ? other : VANTORO_GAME_PATH;
    double ours = 0, theirs = 0;
    int starts = 0;
    for (auto _ : state) {
        const double a = firstPicture(screen, {game, "--data-dir", (folder / "game").string()},
                                      {"SDL_AUDIODRIVER=dummy"});
        double b = 0;
        if (!racer.empty()) b = firstPicture(screen, {racer}, {"HOME=" + (folder / "racer").string(), "SDL_AUDIODRIVER=dummy"});
        if (a < 0 || b < 0) {
            state.SkipWithError(a < 0 ? "the game showed no picture" : "the penguin racer showed no picture");
            break;
        }
        state.SetIterationTime(a);
        ours += a;
        theirs += b;
        ++starts;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (starts == 0) return;
    state.counters["vantoro_ms"] = ours * 1000 / starts;
    if (racer.empty()) {
        state.SetLabel("extremetuxracer is not installed: no comparison (./dev bench installs it)");
    } else {
        state.counters["penguin_racer_ms"] = theirs * 1000 / starts;
        state.counters["ratio"] = ours / theirs;
    }
    double load[1] = {0};
    if (getloadavg(load, 1) > 0) state.counters["load_1min"] = load[0];
}
BENCHMARK(BM_LaunchImageBesideTheLinuxPenguinRacer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
