// What a benchmark of the game's screens runs in: a profile of its own in a temporary folder
// (removed at the end), no network, the device given, the log silenced; and the game launched
// on the headless host up to its main menu.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "app/AppDelegate.h"
#include "gamecore/game_state.h"
#include "platform/core/log.h"
#include "platform/device/device_profile.h"
#include "platform/host/device_screen.h"
#include "platform/host/headless_host.h"
#include "platform/net/reachability.h"
#include "platform/storage/profile.h"

struct BenchProfile {
    std::filesystem::path folder;
    explicit BenchProfile(const std::string& name, platform::DeviceKind kind = platform::DeviceKind::Phone)
        : folder(std::filesystem::temp_directory_path() / name) {
        std::filesystem::remove_all(folder);
        platform::Profile::setShared(folder);
        platform::Profile::shared().ensureFolders();
        platform::Reachability::shared().setReachable(false);
        platform::DeviceProfile::setCurrent(platform::DeviceProfile::make(kind));
        platform::setLogSink([](std::string_view) {});
    }
    ~BenchProfile() { std::filesystem::remove_all(folder); }
};

// A new game launched on the main menu. `scale`: pixels per point when not the device's own.
inline std::unique_ptr<platform::HeadlessHost> launchedOnTheMainMenu(float scale = 0) {
    resetGameCore();
    AppDelegate::resetForTests();
    platform::HeadlessHost::Options options;
    options.metrics = platform::screenMetricsFor(platform::DeviceProfile::current());
    if (scale > 0) options.metrics.scale = scale;
    auto host = platform::HeadlessHost::create(options);
    host->launch(AppDelegate::shared());
    host->advance(0.5);
    return host;
}
