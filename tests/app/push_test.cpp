// Pushes reach the running game through a real vantoro-cloud's relay: the game registers its
// device token with the player's record, another player's push request goes on the queue, and
// the game's long-lived request, signed with the device's credentials, brings it to the shell's
// remote-notification path (the handler gets its user information, a synchronisation starts);
// away from the window the desktop shows its text as well. Credentials the relay no longer takes
// are renewed, and the waits go on; a device the cloud forgot gets a new token and its pushes.
#include "platform/core/clock.h"

#include "Multiplayer/AmazonClientManager.h"
#include "Multiplayer/AmazonKeyChainWrapper.h"
#include "shell_fixture.h"
#include "platform/cloud/cloud_calls.h"
#include "platform/crypto/encoding.h"
#include "platform/data/json.h"
#include "platform/device/settings.h"
#include "platform/services/push_registration.h"
#include "platform/services/push_relay.h"
#include "support/cloud_process.h"
#include "support/python.h"
#include "support/wait_until.h"

namespace {

using shelltest::ShellTest;

testsupport::AppHarness::Options opcoes(const testsupport::CloudProcess& nuvem) {
    testsupport::AppHarness::Options o;
    o.fileServerURL = nuvem.url();  // also the push relay's and the token-vending server's
    // The cloud checks signing times against its own clock: virtual time starts now.
    o.startTime = platform::SystemClock().now();
    return o;
}

class Pushes : public ShellTest {
protected:
    explicit Pushes(testsupport::CloudProcess& nuvem = testsupport::CloudProcess::shared())
        : ShellTest(opcoes(nuvem)), nuvem_(nuvem) {}
    void SetUp() override {
        ASSERT_TRUE(nuvem_.running());
        ShellTest::SetUp();
        for (const char* chave : kChaves) {
            anteriores.push_back(platform::Settings::shared().string(chave));
            platform::Settings::shared().setString(chave, nuvem_.url());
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
    // The game in front of the player, its token in the player's record.
    void startPlaying() {
        ASSERT_TRUE(app.start(delegate()));
        app.advance(0.05);  // the progress, then the push registration and its token
        ASSERT_TRUE(delegate().pushNotificationToken);
        ASSERT_TRUE(platform::PushRelay::shared().isRunning());
        GameLevelManager& jogos = GameLevelManager::sharedGameLevelManager();
        jogos.setCurrentUser(User("b5", "Guest_5"));
        jogos.sendPushNotificationToken(delegate().pushNotificationToken);  // the token joins the player's record
        GameSyncronizer::waitUntilIdle();
    }
    // Sends a push of `tipo` and waits until the game has it (the cloud's relay delivers it in
    // real time), virtual time going on meanwhile at real time's pace (the relay's tries again
    // are timed by it).
    bool empurraEEspera(int tipo) {
        const int antes = platform::PushRelay::shared().delivered();
        empurra(tipo);
        return testsupport::advanceUntil(app, [&] { return platform::PushRelay::shared().delivered() > antes; }, 0.1);
    }
    static constexpr const char* kChaves[] = {"tokenVendingHost", "cloudDatabaseEndpoint", "cloudQueueEndpoint"};
    std::vector<std::string> anteriores;
    testsupport::CloudProcess& nuvem_;
};

// The relay answers a wait while the game's main loop is busy (a long piece of work, a match's
// race): the wait counts as answered from the moment its answer came, not from when the loop
// gets to it, so that nothing tells the relay stopped answering when it did not.
TEST_F(Pushes, AWaitTheRelayAnsweredCountsAsAnsweredWhileTheGameIsBusy) {
    startPlaying();
    const auto waitInFlight = [] {
        for (const platform::CloudOperationMet& met : platform::CloudCall::all())
            if (met.service == "push relay" && met.operation == "/push/v1/wait") return met.waiting.has_value();
        return false;
    };
    ASSERT_TRUE(testsupport::pumpMainLoopUntil(waitInFlight));
    const int antes = platform::PushRelay::shared().delivered();
    empurra(1);
    // The main loop is not run from here on: the answer waits for it.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !waitInFlight(); })) << "the answer counted only once the loop took it";
    EXPECT_EQ(platform::PushRelay::shared().delivered(), antes);
    for (const platform::CloudOperationMet& met : platform::CloudCall::all())
        if (met.operation == "/push/v1/wait") EXPECT_FALSE(met.failure) << met.failure->answer;
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return platform::PushRelay::shared().delivered() > antes; }));
}

// A cloud of its own, to be started again.
class PushesOfTheirOwnCloud : public Pushes {
protected:
    PushesOfTheirOwnCloud() : Pushes(propria()) {}
    static testsupport::CloudProcess& propria() {
        static auto* nuvem = new testsupport::CloudProcess();
        return *nuvem;
    }
};

TEST_F(Pushes, APushReachesTheRunningGameAndAwayFromTheWindowTheDesktopShowsIt) {
    startPlaying();
    const int antes = platform::PushRelay::shared().delivered();
    ASSERT_TRUE(empurraEEspera(1));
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

TEST_F(PushesOfTheirOwnCloud, CredentialsTheCloudNoLongerKnowsAreRenewed) {
    startPlaying();
    ASSERT_TRUE(empurraEEspera(0));
    // The cloud comes back without the credentials it had issued (the device it still knows):
    // the relay refuses the ones the game waits with, the game fetches new ones, and the pushes
    // keep coming.
    nuvem_.stop();
    const auto forgotten =
        testsupport::runSqlite((nuvem_.dataDir() / "cloud.sqlite").string(), "DELETE FROM tvm_credentials");
    ASSERT_EQ(forgotten.exitCode, 0) << forgotten.output;
    ASSERT_TRUE(nuvem_.start(true));
    AmazonClientManager::wipeAllCredentials();  // the push request goes out with new ones
    ASSERT_TRUE(empurraEEspera(1)) << "the wait after the refusal was signed with renewed credentials";
}

// The cloud forgets the device itself (its token-vending records go; the relay keeps the token
// bound to the old identity): the game registers under a new identity, the relay refuses the old
// token as another device's, and the game makes a new token, puts it in its player's row as at
// its first registration and waits with it: pushes reach it again.
TEST_F(PushesOfTheirOwnCloud, ADeviceTheCloudForgotRegistersAgainWithANewTokenAndGetsPushesAgain) {
    startPlaying();
    ASSERT_TRUE(empurraEEspera(0));
    const std::string antigo = *delegate().pushNotificationToken;
    const auto uidAntigo = AmazonKeyChainWrapper::getUidForDevice();
    nuvem_.stop();
    const auto esquecido = testsupport::runSqlite((nuvem_.dataDir() / "cloud.sqlite").string(),
                                                  "DELETE FROM tvm_devices; DELETE FROM tvm_credentials");
    ASSERT_EQ(esquecido.exitCode, 0) << esquecido.output;
    ASSERT_TRUE(nuvem_.start(true));

    // The relay's next wait is refused (credentials, then the token): a new token is registered.
    testsupport::advanceUntil(app, [&] { return delegate().pushNotificationToken != antigo; }, 0.1);
    ASSERT_TRUE(delegate().pushNotificationToken);
    EXPECT_NE(*delegate().pushNotificationToken, antigo) << "a new token";
    EXPECT_NE(AmazonKeyChainWrapper::getUidForDevice(), uidAntigo) << "registered under a new identity";
    EXPECT_EQ(platform::hexEncode(platform::PushRegistration::deviceToken()), *delegate().pushNotificationToken)
        << "kept: the next registration answers it";
    GameSyncronizer::waitUntilIdle();  // the token in the player's row
    const auto tabelas = platform::parseJson(nuvem_.command({"tables"}));
    ASSERT_TRUE(tabelas);
    bool naLinha = false;
    for (const auto& linha : (*tabelas)["ravivev_uzuru_zuri"])
        if (linha["id"]["S"] == "b5" && linha.contains("dts"))
            for (const auto& t : linha["dts"]["SS"]) naLinha |= t == *delegate().pushNotificationToken;
    EXPECT_TRUE(naLinha) << tabelas->dump();
    ASSERT_TRUE(empurraEEspera(1)) << "pushes reach the device again";
}

}  // namespace
