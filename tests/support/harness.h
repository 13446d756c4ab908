// The application harness: runs an application delegate on the headless host with a fresh
// profile in a temporary folder, for tests that drive the game as a player would.
//
//   MyDelegate delegate;                 // declared first: it must outlive the harness
//   testsupport::AppHarness app;
//   ASSERT_TRUE(app.start(delegate));    // launch and first activation
//   app.advance(0.5);                    // virtual time: timers fire, frames are drawn
//   ASSERT_TRUE(app.tap("playButton"));  // a finger on the view bound to that outlet
//   ASSERT_NE(app.topAlert(), nullptr);
//   app.answerAlert(1);
//   app.saveSnapshot("my_screen");       // <build>/screenshots/my_screen.png
//
// The harness's profile is the shared one from its construction on. Tearing down puts back the
// profile, device, clock, main run loop and screen metrics that were in place, and leaves the
// shared Application not running, so tests can follow one another.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/device/device_profile.h"
#include "platform/host/application.h"
#include "platform/host/headless_host.h"
#include "support/temp_dir.h"

namespace platform {
class Window;
}

namespace testsupport {

class AppHarness {
public:
    struct Options {
        std::string device = "phone";  // as --device takes it
        double framesPerSecond = 60;  // the window's frames, and the game screen's link
        double startTime = platform::HeadlessHost::kDefaultStartTime;
        platform::ApplicationLaunchOptions launch;
        // The file server, ad service, push relay and token-vending server the game talks to (a
        // CloudProcess's url()). Empty: the game runs offline, so no test ever reaches a server of
        // the developer's machine.
        std::string fileServerURL;
        // Where the game's analytics go: the maker's analytics server ("localhost:PORT" of a
        // CloudProcess) and the analytics service's collector (its url of
        // "/analytics-service/v1/events"). Empty: the analytics stay in the profile.
        std::string analyticsServerDomain;
        std::string analyticsServiceURL;
    };

    AppHarness();
    explicit AppHarness(Options options);
    ~AppHarness();
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    // Installs the profile and device, makes the host and launches `delegate`. False (with a
    // test failure saying why) when the device is unknown or no GL context can be made.
    bool start(platform::ApplicationDelegate& delegate);

    // Ends the running application as closing it does, then starts again on the same profile:
    // `fresh` makes the delegate of the new run (after the old host has gone), which is launched
    // on a new host. False as start is.
    bool restart(const std::function<platform::ApplicationDelegate&()>& fresh);

    // The parts; valid after a successful start.
    platform::HeadlessHost& host() { return *host_; }
    platform::Window& window() { return host_->window(); }
    platform::Application& application() { return host_->application(); }
    const std::filesystem::path& profileDir() const { return profile_.path(); }

    void advance(double seconds) { host_->advance(seconds); }
    bool tap(const std::string& outletName) { return host_->tap(outletName); }
    void tapAt(platform::Point location) { host_->tapAt(location); }
    platform::Alert* topAlert() const { return host_->topAlert(); }
    bool answerAlert(int index) { return host_->answerAlert(index); }
    platform::Image snapshot() { return host_->snapshot(); }
    // Saves the screen as <VANTORO_BINARY_DIR>/screenshots/<name>.png (the profile folder when
    // the variable is unset) and returns the file, empty on failure.
    std::filesystem::path saveSnapshot(const std::string& name);

private:
    bool launch(platform::ApplicationDelegate& delegate);

    Options options_;
    TempDir profile_;
    std::filesystem::path previousProfileRoot_;
    platform::DeviceProfile previousDevice_;
    std::string previousFileServerURL_, previousAdServiceURL_, previousOpener_, previousPushRelayURL_;
    std::string previousTokenVendingHost_;
    bool previouslyReachable_ = true;
    std::string previousAnalyticsDomain_, previousAnalyticsCollector_;
    double previousGameDisplayRate_ = 60;
    std::unique_ptr<platform::HeadlessHost> host_;
};

}  // namespace testsupport
