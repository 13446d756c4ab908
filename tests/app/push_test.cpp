// Pushes reach the running game through a real vantoro-cloud's relay: the game registers its
// device token with the player's record, another player's push request goes on the queue, and
// the game's long-lived request brings it to the shell's remote-notification path (the handler
// gets its user information, a synchronisation starts); away from the window the desktop shows
// its text as well.
#include "platform/core/clock.h"

#include "Multiplayer/AmazonClientManager.h"
#include "shell_fixture.h"
#include "platform/device/settings.h"
#include "platform/services/push_relay.h"
#include "support/cloud_process.h"

namespace {

using shelltest::ShellTest;

testsupport::AppHarness::Options opcoes() {
    testsupport::AppHarness::Options o;
    o.fileServerURL = testsupport::CloudProcess::shared().url();  // also the push relay's
    // The cloud checks signing times against its own clock: virtual time starts now.
    o.startTime = platform::SystemClock().now();
    return o;
}

class Pushes : public ShellTest {
protected:
    Pushes() : ShellTest(opcoes()) {}
    void SetUp() override {
        ASSERT_TRUE(testsupport::CloudProcess::shared().running());
        ShellTest::SetUp();
        for (const char* chave : kChaves) {
            anteriores.push_back(platform::Settings::shared().string(chave));
            platform::Settings::shared().setString(chave, testsupport::CloudProcess::shared().url());
        }
        AmazonClientManager::resetForTests();
    }
    void TearDown() override {
        ShellTest::TearDown();
        AmazonClientManager::resetForTests();
        for (size_t i = 0; i < anteriores.size(); ++i) platform::Settings::shared().setString(kChaves[i], anteriores[i]);
    }
    static void empurra(int tipo) {
        GameSyncronizer::sharedGameSyncronizer().sendPush(User("b6", "Ana Reis"), User("b5", "Guest_5"), tipo);
        GameSyncronizer::waitUntilIdle();
    }
    static constexpr const char* kChaves[] = {"tokenVendingHost", "cloudDatabaseEndpoint", "cloudQueueEndpoint"};
    std::vector<std::string> anteriores;
};

TEST_F(Pushes, APushReachesTheRunningGameAndAwayFromTheWindowTheDesktopShowsIt) {
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.05);  // the progress, then the push registration and its token
    ASSERT_TRUE(delegate().pushNotificationToken);
    ASSERT_TRUE(platform::PushRelay::shared().isRunning());
    GameLevelManager& jogos = GameLevelManager::sharedGameLevelManager();
    jogos.setCurrentUser(User("b5", "Guest_5"));
    jogos.sendPushNotificationToken(delegate().pushNotificationToken);  // the token joins the player's record
    GameSyncronizer::waitUntilIdle();

    const int antes = platform::PushRelay::shared().delivered();
    empurra(1);
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return platform::PushRelay::shared().delivered() > antes; }));
    app.advance(0.2);  // the notification handler's delay
    const auto& recebidas = NotificationHandler::sharedInstance().handled;
    ASSERT_EQ(recebidas.size(), 1u);
    EXPECT_EQ(recebidas[0].userInfo.value("dt", ""), "multiplayer");
    EXPECT_EQ(recebidas[0].userInfo.value("mt", ""), "challenge");
    EXPECT_EQ(recebidas[0].currentApplicationState, 0) << "active";
    EXPECT_TRUE(shownOnDesktop.empty()) << "the game in front shows no desktop notice";
    GameSyncronizer::waitUntilIdle();
    EXPECT_TRUE(GameSyncronizer::checkIfSynchronizedGameDataAtLeastOneTime()) << "the push started a synchronisation";

    app.application().resignActive();
    empurra(0);
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return platform::PushRelay::shared().delivered() > antes + 1; }));
    EXPECT_EQ(shownOnDesktop, std::vector<std::string>{"Ana R. is waiting for your race in Vantoro."});
}

}  // namespace
