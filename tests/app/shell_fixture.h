// Shared set-up of the shell's tests: a fresh application delegate and fresh stand-ins of the
// other subsystems, the game's user defaults in the harness's profile, the audio layer's and the
// desktop notifier's traces, and the log.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/PushNotificationManager.h"
#include "base/screens/ViewControllersPresentationManager.h"
#include "social/ZulFacebookManager.h"
#include "Multiplayer/GameLevelManager.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "platform/services/push_relay.h"
#include "services/promo/NotificationHandler.h"
#include "services/ads/AdsController.h"
#include "services/analytics/ZulAnalytics.h"
#include "services/remote_config/RemoteConfig.h"
#include "base/ZulFileSaver.h"
#include "gamecore/game_logic.h"
#include "gamecore/game_state.h"
#include "platform/audio/audio_trace.h"
#include "platform/services/desktop_notifier.h"
#include "platform/services/local_notifications.h"
#include "platform/services/push_registration.h"
#include "platform/storage/user_defaults.h"
#include "platform/ui/window.h"
#include "progression/Records.h"
#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "support/game_reset.h"
#include "support/harness.h"
#include "support/log_capture.h"

namespace shelltest {

class ShellTest : public ::testing::Test {
protected:
    ShellTest() = default;
    explicit ShellTest(testsupport::AppHarness::Options options) : app(std::move(options)) {}
    // The window drawn `framesPerSecond` times a second: tests that spend long virtual times
    // and read few pixels need fewer frames.
    static testsupport::AppHarness::Options drawnAt(double framesPerSecond) {
        testsupport::AppHarness::Options options;
        options.framesPerSecond = framesPerSecond;
        return options;
    }

    void SetUp() override {
        testsupport::resetGame();
        platform::PushRelay::shared().stop();
        // Multiplayer is closed by its remote switch (the configuration file's own switch is read
        // again at launch).
        RemoteConfig::sharedInstance().multiplayerEnabled = false;
        defaults = std::make_unique<platform::UserDefaults>(defaultsFile());
        ZulFileSaver::setUserDefaults(defaults.get());
        platform::setAudioTrace([this](const std::string& what) { sounds.push_back(what); });
        platform::setDesktopNotificationSink(
            [this](const std::string&, const std::string& body) { shownOnDesktop.push_back(body); });
    }
    void TearDown() override {
        GameSyncronizer::waitUntilIdle();  // the multiplayer work of this test ends here
        platform::PushRelay::shared().stop();
        platform::LocalNotifications::shared().stop();
        platform::setAudioTrace({});
        platform::setDesktopNotificationSink({});
        // The analytics client's queued work (the checks made once a session opens write the
        // preferences) ends before this test's preferences go; the next test gets a new client.
        ZulAnalytics::resetForTests();
        ZulFileSaver::setUserDefaults(nullptr);
    }

    AppDelegate& delegate() { return AppDelegate::shared(); }
    std::filesystem::path defaultsFile() const {
        return app.profileDir() / "Library" / "Preferences" / "com.kivora.vantoro.plist";
    }

    testsupport::LogCapture log;
    testsupport::AppHarness app;
    std::unique_ptr<platform::UserDefaults> defaults;
    std::vector<std::string> sounds;
    std::vector<std::string> shownOnDesktop;
};

}  // namespace shelltest
