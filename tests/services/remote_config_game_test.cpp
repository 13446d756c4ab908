// The game takes the served configuration at each activation: the star-time table takes world
// 6's times from the served "WI" section, a race's stars follow them, and a document changed on
// the server (put-file) reaches the game at the next activation.
#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "base/ZulFileSaver.h"
#include "gamecore/game_state.h"
#include "commands/race_runner.h"
#include "platform/storage/profile.h"
#include "platform/storage/user_defaults.h"
#include "progression/worldinfo/WorldInfoManager.h"
#include "services/remote_config/RemoteConfig.h"
#include "services/remote_config/ZoraduvAROverEvedeza.h"
#include "support/cloud_process.h"
#include "support/game_reset.h"
#include "support/harness.h"
#include "support/temp_dir.h"

using platform::Json;

namespace {

// Puts the shared objects back for the next test, before the harness's run loop goes.
struct SharedStateGuard {
    testsupport::TempDir folder;
    platform::UserDefaults store{folder / "defaults.plist"};
    SharedStateGuard() {
        platform::Profile::setShared(folder / "profile");  // until the harness puts its own
        platform::Profile::shared().ensureFolders();
        ZulFileSaver::setUserDefaults(&store);
        testsupport::resetGame();
    }
    ~SharedStateGuard() {
        RemoteConfig::resetForTests();
        ZoraduvAROverEvedeza::resetForTests();
        if (WorldInfoManager* table = AppDelegate::shared().worldInfoManager) table->setValues(Json{{"6", Json::object()}}, "WI");
        ZulFileSaver::setUserDefaults(nullptr);
    }
};

RaceResult raceWorld6Level1() {
    std::string error;
    std::optional<RaceOptions> options =
        parseRaceArguments({"--world", "6", "--level", "1", "--touches", "hold"}, &error);
    EXPECT_TRUE(options) << error;
    return runRace(*options);
}

Json starTimes(double one, double two, double three) {
    return Json{{"defaults", {{"WI", {{"6", {{"1", {{"1", one}, {"2", two}, {"3", three}}}}}}}}}};
}

TEST(RemoteConfigInTheGame, ServedStarTimesReachTheTableAndTheRaceAtEachActivation) {
    testsupport::CloudProcess cloud;
    ASSERT_TRUE(cloud.running());
    testsupport::AppHarness::Options options;
    options.fileServerURL = cloud.url();
    testsupport::AppHarness app(options);
    SharedStateGuard guard;

    // On the built-in times: the race's time.
    const RaceResult builtIn = raceWorld6Level1();
    ASSERT_TRUE(builtIn.finished);
    const double t = builtIn.raceTime;

    // Served: the three-star time just under the race's time.
    ASSERT_TRUE(cloud.putFile("/vantoro/config.json", platform::writeJson(starTimes(t + 10, t + 5, t - 1))));
    AppDelegate& game = AppDelegate::shared();
    ASSERT_TRUE(app.start(game));  // launch and first activation
    app.advance(0.2);              // the progress, then the sections mapped and the download started
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return game.remoteConfigIsLoaded; }));
    EXPECT_EQ(RemoteConfig::sharedInstance().XRRemoteConfigStatus(), kXRRemoteConfigStatusDownloaded);
    ASSERT_NE(game.worldInfoManager, nullptr);
    EXPECT_FLOAT_EQ(game.worldInfoManager->getInfoForLevelNumber(1, 6)->oneStarTime(), static_cast<float>(t + 10));
    const RaceResult twoStars = raceWorld6Level1();
    EXPECT_EQ(twoStars.raceTime, t);
    EXPECT_EQ(twoStars.stars, 2);

    // Changed on the server: the next activation brings the new times, and the race earns three.
    ASSERT_TRUE(cloud.putFile("/vantoro/config.json", platform::writeJson(starTimes(t + 10, t + 5, t + 1))));
    game.remoteConfigIsLoaded = false;
    app.application().resignActive();
    app.application().becomeActive();
    app.advance(0.2);
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return game.remoteConfigIsLoaded; }));
    EXPECT_FLOAT_EQ(game.worldInfoManager->getInfoForLevelNumber(1, 6)->threeStarTime(), static_cast<float>(t + 1));
    EXPECT_EQ(raceWorld6Level1().stars, 3);
}

// Offline, the game still finishes each activation from the configuration it keeps: the
// activation's work that waits for the configuration (the ads, the multiplayer views, the
// cross-promotion) runs from the stored document when the next activation loads it, as the
// download it waited for never comes.
TEST(RemoteConfigInTheGame, OfflineTheActivationsWorkRunsFromTheStoredDocument) {
    testsupport::CloudProcess cloud;
    ASSERT_TRUE(cloud.running());
    ASSERT_TRUE(cloud.putFile("/vantoro/config.json", platform::writeJson(starTimes(70, 60, 50))));
    testsupport::AppHarness::Options options;
    options.fileServerURL = cloud.url();
    testsupport::AppHarness app(options);
    SharedStateGuard guard;
    AppDelegate& game = AppDelegate::shared();
    ASSERT_TRUE(app.start(game));
    app.advance(0.2);
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return game.remoteConfigIsLoaded; }));

    // The server goes away; two activations later the stored document has answered.
    cloud.stop();
    game.remoteConfigIsLoaded = false;
    app.application().resignActive();
    app.application().becomeActive();
    app.advance(0.2);
    ASSERT_TRUE(testsupport::pumpMainLoopUntil(
        [&] { return RemoteConfig::sharedInstance().XRRemoteConfigStatus() == kXRRemoteConfigStatusFailed; }));
    app.application().resignActive();
    app.application().becomeActive();
    app.advance(0.2);
    EXPECT_TRUE(game.remoteConfigIsLoaded);
    EXPECT_FLOAT_EQ(game.worldInfoManager->getInfoForLevelNumber(1, 6)->oneStarTime(), 70.0f);
}

}  // namespace
