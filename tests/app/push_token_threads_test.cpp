// What the player table's writes read of the application on the synchroniser's queue, the push
// token and the push section's country code, while the main thread changes it: the configuration
// arriving again and again, the token registered and dropped, the application delegate made anew.
// The values are handed over under a lock; this program also runs under ThreadSanitizer.
#include <atomic>
#include <chrono>

#include "Multiplayer/DynamoUserDao.h"
#include "Multiplayer/GameThreadManager.h"
#include "Multiplayer/MultiplayerGameState.h"
#include "app/AppDelegate.h"
#include "app/PushNotificationManager.h"
#include "Multiplayer/cloud_fixture.h"
#include "platform/data/json.h"

namespace {

using V = platform::CloudAttributeValue;

class PushTokenThreads : public CloudTest {};

TEST_F(PushTokenThreads, TokenWritesGoOnWhileTheConfigurationArrivesAndTheTokenChanges) {
    auto dispositivo = platform::DeviceProfile::current();
    dispositivo.countryCode = "US";
    platform::DeviceProfile::setCurrent(dispositivo);
    const std::string token(64, 'a');
    ASSERT_TRUE(AmazonClientManager::ddb());  // the device registered before the race starts
    AppDelegate::shared().applyStoredRemoteConfig();  // the delegate's handlers, as at activation

    std::atomic<bool> fim{false};
    std::atomic<int> escritas{0};
    GameThreadManager::sharedGameThreadManager().addBlock(
        [&] {
            while (!fim) {
                DynamoUserDao::associateFacebookId("10", token);
                ++escritas;
            }
        },
        GameSyncronizer::kOperationQueueId);

    const platform::Json secoes[] = {platform::Json{{"specific_country_codes_to_send_push", {"all"}}},
                                     platform::Json{{"specific_country_codes_to_send_push", {"FR", "US"}}},
                                     platform::Json::object()};
    const auto limite = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    for (int vez = 0; escritas < 30 && std::chrono::steady_clock::now() < limite; ++vez) {
        // The delegate's own handler, and one made for the moment: each section sets the code.
        if (AppDelegate::shared().pushNotificationManager)
            AppDelegate::shared().pushNotificationManager->setValues(secoes[vez % 3], "PushNotifications");
        PushNotificationManager outro;
        outro.setValues(secoes[(vez + 1) % 3], "PushNotifications");
        AppDelegate::shared().setPushToken(vez % 2 ? std::optional<std::string>(token) : std::nullopt);
        if (vez % 50 == 49) {  // the delegate gone, a new one made
            AppDelegate::resetForTests();
            fluxo.install();  // the new delegate connected the game's flow
            AppDelegate::shared().applyStoredRemoteConfig();
        }
    }
    fim = true;
    GameSyncronizer::waitUntilIdle();
    EXPECT_GE(escritas, 30) << "the writes went on";

    // The last section wins: with "all" the token is also filed under the country.
    PushNotificationManager push;
    push.setValues(secoes[0], "PushNotifications");
    EXPECT_EQ(MultiplayerGameState::countryCodeForPush(), "US");
    GameThreadManager::sharedGameThreadManager().addBlock([&] { DynamoUserDao::associateFacebookId("11", token); },
                                                          GameSyncronizer::kOperationQueueId);
    GameSyncronizer::waitUntilIdle();
    const auto item = AmazonClientManager::ddb()->query(DynamoUserDao::kTabela, V::string("11"));
    ASSERT_EQ(item.items.size(), 1u);
    EXPECT_EQ(item.items[0].at("dts_US"), V::stringSet({token}));
    AppDelegate::resetForTests();
    fluxo.install();
    EXPECT_FALSE(MultiplayerGameState::countryCodeForPush()) << "gone with the delegate";
    EXPECT_FALSE(MultiplayerGameState::pushToken());
    EXPECT_TRUE(avisos().empty());
}

}  // namespace
