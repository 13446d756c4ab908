#include "support/harness.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/device/settings.h"
#include "platform/host/device_screen.h"
#include "platform/net/reachability.h"
#include "platform/storage/damaged_file.h"
#include "platform/storage/profile.h"
#ifdef VANTORO_HARNESS_GAME
#include "Multiplayer/AmazonClientManager.h"
#include "gamecore/screens/GameViewController.h"
#include "support/analytics_events.h"
#endif

namespace testsupport {

namespace {

// The game's tests start every application with the game's analytics made anew; the platform's
// own tests (test_platform_harness) have no game.
void resetGameAnalytics() {
#ifdef VANTORO_HARNESS_GAME
    testsupport::resetAnalytics();
#endif
}

// The device's credentials, which sign the push relay's waits, come from the token-vending server
// at `url` (the game's client of it is made anew).
void useTokenVendingServer(const std::string& url) {
    platform::Settings::shared().setString("tokenVendingHost", url);
#ifdef VANTORO_HARNESS_GAME
    AmazonClientManager::resetForTests();
#endif
}

// The game screen's link ticks with the host's frames, as a display's link and its window share
// the screen's refresh: no scene is drawn that no frame shows. The race is the same at any rate.
// Gives back the rate it replaces.
double setGameDisplayRate(double framesPerSecond) {
#ifdef VANTORO_HARNESS_GAME
    const double before = GameViewController::frequenciaDaTela;
    GameViewController::frequenciaDaTela = framesPerSecond;
    return before;
#else
    return framesPerSecond;
#endif
}

}  // namespace

AppHarness::AppHarness() : AppHarness(Options{}) {}

AppHarness::AppHarness(Options options)
    : options_(std::move(options)),
      previousProfileRoot_(platform::Profile::shared().root()),
      previousDevice_(platform::DeviceProfile::current()),
      previousFileServerURL_(platform::Settings::shared().string("fileServerURL")),
      previousAdServiceURL_(platform::Settings::shared().string("adServiceURL")),
      previousOpener_(platform::Settings::shared().string("urlOpener")),
      previousPushRelayURL_(platform::Settings::shared().string("pushRelayURL")),
      previousTokenVendingHost_(platform::Settings::shared().string("tokenVendingHost")),
      previouslyReachable_(platform::Reachability::shared().isReachable()),
      previousAnalyticsDomain_(platform::Settings::shared().string("analyticsServerDomain")),
      previousAnalyticsCollector_(platform::Settings::shared().string("analyticsServiceURL")) {
    // The profile is the test's from the start: whatever a fixture sets up before the launch
    // (a new game, the store and its ledger) belongs to it, never to another profile.
    platform::Profile::setShared(profile_.path());
    platform::Profile::shared().ensureFolders();
    // A new profile is a new run of the game: damage that reading another profile's files
    // reported is not this player's to be told of.
    platform::takeDamageReports();
    previousGameDisplayRate_ = setGameDisplayRate(options_.framesPerSecond);
}

AppHarness::~AppHarness() {
    host_.reset();
    resetGameAnalytics();
    setGameDisplayRate(previousGameDisplayRate_);
    platform::Settings::shared().setString("analyticsServerDomain", previousAnalyticsDomain_);
    platform::Settings::shared().setString("analyticsServiceURL", previousAnalyticsCollector_);
    platform::Settings::shared().setString("fileServerURL", previousFileServerURL_);
    platform::Settings::shared().setString("adServiceURL", previousAdServiceURL_);
    platform::Settings::shared().setString("urlOpener", previousOpener_);
    platform::Settings::shared().setString("pushRelayURL", previousPushRelayURL_);
    useTokenVendingServer(previousTokenVendingHost_);
    platform::Reachability::shared().setReachable(previouslyReachable_);
    platform::Profile::setShared(previousProfileRoot_);
    platform::DeviceProfile::setCurrent(previousDevice_);
}

bool AppHarness::start(platform::ApplicationDelegate& delegate) {
    auto device = platform::DeviceProfile::named(options_.device);
    if (!device) {
        ADD_FAILURE() << "no device named " << options_.device;
        return false;
    }
    platform::Profile::setShared(profile_.path());
    platform::Profile::shared().ensureFolders();
    platform::DeviceProfile::setCurrent(*device);
    // The game's analytics, made anew for this profile, stay in it unless a sink is given.
    platform::Settings::shared().setString("analyticsServerDomain", options_.analyticsServerDomain);
    platform::Settings::shared().setString("analyticsServiceURL", options_.analyticsServiceURL);
    resetGameAnalytics();
    if (options_.fileServerURL.empty()) {
        platform::Reachability::shared().setReachable(false);
    } else {
        // The ad service is the same cloud.
        platform::Settings::shared().setString("fileServerURL", options_.fileServerURL);
        platform::Settings::shared().setString("adServiceURL", options_.fileServerURL);
        platform::Settings::shared().setString("pushRelayURL", options_.fileServerURL);  // the same cloud
        useTokenVendingServer(options_.fileServerURL);
    }
    // No browser opens from a test: links go to a test's own opener (support/link_opener.h) or
    // nowhere.
    if (platform::Settings::shared().string("urlOpener") == "xdg-open") platform::Settings::shared().setString("urlOpener", "");

    return launch(delegate);
}

bool AppHarness::restart(const std::function<platform::ApplicationDelegate&()>& fresh) {
    if (host_) {
        host_->application().enterBackground();
        host_->application().terminate();
        host_.reset();
    }
    return launch(fresh());
}

bool AppHarness::launch(platform::ApplicationDelegate& delegate) {
    const auto device = platform::DeviceProfile::named(options_.device);
    platform::HeadlessHost::Options hostOptions;
    hostOptions.metrics = platform::screenMetricsFor(*device);
    hostOptions.framesPerSecond = options_.framesPerSecond;
    hostOptions.startTime = options_.startTime;
    host_ = platform::HeadlessHost::create(hostOptions);
    if (!host_) {
        ADD_FAILURE() << "no headless GL context";
        return false;
    }
    host_->launch(delegate, options_.launch);
    return true;
}

std::filesystem::path AppHarness::saveSnapshot(const std::string& name) {
    const char* binaryDir = std::getenv("VANTORO_BINARY_DIR");
    const std::filesystem::path folder =
        binaryDir && *binaryDir ? std::filesystem::path(binaryDir) / "screenshots" : profile_.path();
    const std::filesystem::path file = folder / (name + ".png");
    return host_->saveSnapshot(file) ? file : std::filesystem::path{};
}

}  // namespace testsupport
