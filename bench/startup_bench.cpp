// Start-up: from the moment a new process is started to the first frame of the root screen
// drawn (the game screen on world 1 level 1 while it stands in for the menus), in a window
// under Xvfb and headless. Each iteration starts this program again as a child that launches
// the game and writes one byte into a pipe as soon as the frame is drawn; the time is taken in
// the parent, from just before the child is spawned to that byte.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/AppDelegate.h"
#include "gamecore/EAGLView.h"
#include "gamecore/GameViewController.h"
#include "platform/core/log.h"
#include "platform/device/device_profile.h"
#include "platform/host/device_screen.h"
#include "platform/host/headless_host.h"
#include "platform/host/window_host.h"
#include "platform/storage/profile.h"
#include "support/xvfb.h"

extern char** environ;

namespace {

bool firstFrameShown() {
    GameViewController* screen = AppDelegate::shared().controladorJogo;
    return screen != nullptr && screen->glView() != nullptr && screen->glView()->framesPresented() > 0;
}

// The child: starts the game the way `vantoro` does and reports its first frame.
[[noreturn]] void runChild(const std::string& mode, int reportFd) {
    platform::setLogSink([](std::string_view) {});
    const auto profile = std::filesystem::temp_directory_path() / ("vantoro-bench-startup-" + std::to_string(getpid()));
    platform::Profile::setShared(profile);
    platform::Profile::shared().ensureFolders();
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::make(platform::DeviceKind::Phone));
    AppDelegate& delegate = AppDelegate::shared();
    int status = 1;
    if (mode == "window") {
        auto host = platform::WindowHost::open("Vantoro", platform::screenMetricsFor(platform::DeviceProfile::current()));
        if (host) {
            host->launch(delegate);
            while (!firstFrameShown() || host->framesDrawn() == 0) host->pumpOnce(0.001);
            status = 0;
        }
    } else {
        platform::HeadlessHost::Options options;
        options.metrics = platform::screenMetricsFor(platform::DeviceProfile::current());
        auto host = platform::HeadlessHost::create(options);
        if (host) {
            host->launch(delegate);
            while (!firstFrameShown() || host->framesDrawn() == 0) host->advance(1.0 / 240);
            status = 0;
        }
    }
    if (status == 0) (void)!write(reportFd, "1", 1);
    std::filesystem::remove_all(profile);
    std::_Exit(status);
}

// Runs before benchmark's main: a child does its one start and ends there.
const bool gChild = [] {
    const char* mode = std::getenv("VANTORO_STARTUP_CHILD");
    const char* fd = std::getenv("VANTORO_STARTUP_FD");
    if (mode && fd) runChild(mode, std::atoi(fd));
    return false;
}();

void startOnce(benchmark::State& state, const char* mode) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    setenv("VANTORO_STARTUP_CHILD", mode, 1);
    setenv("VANTORO_STARTUP_FD", std::to_string(pipeFds[1]).c_str(), 1);
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    self[n > 0 ? n : 0] = '\0';
    char* argv[] = {self, nullptr};
    pid_t child = -1;
    const auto start = std::chrono::steady_clock::now();
    posix_spawn(&child, self, nullptr, nullptr, argv, environ);
    close(pipeFds[1]);
    char byte = 0;
    const bool shown = read(pipeFds[0], &byte, 1) == 1;
    const auto shownAt = std::chrono::steady_clock::now();
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    unsetenv("VANTORO_STARTUP_CHILD");
    unsetenv("VANTORO_STARTUP_FD");
    if (!shown) {
        state.SkipWithError("the child drew no frame");
        return;
    }
    state.SetIterationTime(std::chrono::duration<double>(shownAt - start).count());
}

void BM_StartupToFirstFrameInAWindow(benchmark::State& state) {
    static auto* display = new testsupport::XvfbDisplay();
    if (!display->available()) {
        state.SkipWithError("no X display");
        return;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (auto _ : state) startOnce(state, "window");
}
BENCHMARK(BM_StartupToFirstFrameInAWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_StartupToFirstFrameHeadless(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    for (auto _ : state) startOnce(state, "headless");
}
BENCHMARK(BM_StartupToFirstFrameHeadless)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
