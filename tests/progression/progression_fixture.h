// Shared set-up of the progression tests: a temporary profile with its own user-defaults file
// and keychain, a manual clock on 15 May 2013 at noon UTC with a run loop over it, a window for
// alerts and screens, a shop and a progress record tied to it, a clean analytics record and no
// achievements table.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate_connections.h"
#include "base/SharedHook.h"
#include "base/ZulFileSaver.h"
#include "platform/core/calendar.h"
#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/device/device_profile.h"
#include "platform/services/leaderboard_service.h"
#include "platform/storage/profile.h"
#include "platform/storage/user_defaults.h"
#include "platform/ui/screen_metrics.h"
#include "platform/ui/window.h"
#include "progression/AchievementsManager.h"
#include "progression/GameProgress.h"
#include "progression/ProgressionHook.h"
#include "progression/Records.h"
#include "progression/ShopState.h"
#include "Multiplayer/MultiplayerConfiguration.h"
#include "Multiplayer/MultiplayerUtils.h"
#include "services/remote_config/ZoraduvAROverEvedeza.h"
#include "support/analytics_events.h"
#include "support/game_reset.h"
#include "support/temp_dir.h"

namespace progtest {

class ProgressionTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::Profile::setShared(dir.path());
        platform::Profile::shared().ensureFolders();
        ZulFileSaver::setUserDefaults(&store);
        clock.set(platform::referenceFromLocal(2013, 5, 15, 12, 0, 0, "UTC"));
        platform::Clock::setShared(&clock);
        platform::RunLoop::setMain(&loop);
        loop.adoptCurrentThread();
        auto device = platform::DeviceProfile::make(platform::DeviceKind::Phone);
        device.timeZone = "UTC";
        device.systemVersion = "6.1";
        platform::DeviceProfile::setCurrent(device);
        platform::ScreenMetrics::setCurrent({platform::Idiom::Phone, {480, 320}, 1});
        window = std::make_unique<platform::Window>();
        platform::LeaderboardService::shared().resetSession();
        // The game's state without an application delegate (nor the ads it holds): progression
        // is tested on its own, its hooks set below. Multiplayer is closed unless a test opens it.
        testsupport::resetGame({.parts = ~(testsupport::GamePart::Delegate | testsupport::GamePart::AdsAndPromos)});
        MultiplayerConfiguration::sharedMultiplayerConfiguration().setShouldUseMultiplayer(false);
        testsupport::startLocalAnalytics();
        // Progression asks the game's multiplayer switch, sends the game's events and shows its
        // screens, connected as the application delegate connects them; the record, the shop and
        // the switches are put back as they were after the test.
        previousProgress_ = GameProgress::shared();
        previousGameState_ = *readHook<ProgressionHook>();
        setHook(progressionHookOfTheGame());
    }
    void TearDown() override {
        setHook(previousGameState_);
        GameProgress::shared() = previousProgress_;
        window.reset();
        loop.advance(5);
        platform::RunLoop::setMain(nullptr);
        platform::Clock::setShared(nullptr);
        ZulFileSaver::setUserDefaults(nullptr);
        platform::LeaderboardService::shared().resetSession();
    }

    // Events the game logged (the analytics service keeps them in the test's profile).
    static bool enviou(const std::string& evento) {
        const auto e = testsupport::loggedEventNames();
        return std::find(e.begin(), e.end(), evento) != e.end();
    }
    static std::string ultimoEvento() {
        const auto e = testsupport::loggedEventNames();
        return e.empty() ? std::string() : e.back();
    }
    static size_t quantosEventos() { return testsupport::loggedEventNames().size(); }
    static std::vector<std::string> eventosDesde(size_t inicio) {
        const auto e = testsupport::loggedEventNames();
        return {e.begin() + static_cast<long>(std::min(inicio, e.size())), e.end()};
    }

    testsupport::TempDir dir;
    platform::UserDefaults store{dir / "Library/Preferences/com.kivora.vantoro.plist"};
    platform::ManualClock clock;
    platform::RunLoop loop{clock};
    std::unique_ptr<platform::Window> window;
    ShopState loja;
    Records records{&loja};

private:
    ProgressionHook previousGameState_;
    GameProgress previousProgress_;
};

}  // namespace progtest
