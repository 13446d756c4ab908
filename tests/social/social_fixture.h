// Fixture of the social module's tests: a fresh profile in a temporary folder with its own user
// defaults, a manual clock with a main run loop over it, and every social singleton back to its
// first-use state (the platform client's session, the cached session, the cache, the facade, the
// exchange, the guest account). Social tests that need the service add a real vantoro-cloud and
// the test opener (SocialCloudTest).
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "Multiplayer/AmazonClientManager.h"
#include "base/SharedHook.h"
#include "social/GuestManager.h"
#include "social/QVOFacebookCache.h"
#include "social/QVOFacebookSessionWithCache.h"
#include "social/ZulFacebookManager.h"
#include "social/ZulFacebookManagerDatabase.h"
#include "social/ZulFacebookRandomAppUserRequestManager.h"
#include "Multiplayer/screens/MultiplayerFlowManager.h"
#include "base/ZulFileSaver.h"
#include "platform/cloud/cloud_transport.h"
#include "platform/core/clock.h"
#include "platform/core/random.h"
#include "platform/core/run_loop.h"
#include "platform/device/settings.h"
#include "platform/services/social_client.h"
#include "platform/storage/keychain.h"
#include "platform/storage/profile.h"
#include "platform/storage/user_defaults.h"
#include "support/cloud_process.h"
#include "support/game_reset.h"
#include "support/log_capture.h"
#include "support/social_road.h"
#include "support/temp_dir.h"

class SocialTest : public ::testing::Test {
protected:
    // The real time now, in the game's seconds since 2001 (the cloud checks signing times).
    static double realNow() {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() -
               platform::kReferenceDateUnixSeconds;
    }

    void SetUp() override {
        previousProfile = platform::Profile::shared().root();
        platform::Profile::setShared(profile.path());
        platform::Profile::shared().ensureFolders();
        ZulFileSaver::setUserDefaults(&defaults);
        clock.set(realNow());
        platform::Clock::setShared(&clock);
        platform::RunLoop::setMain(&loop);
        loop.adoptCurrentThread();
        platform::Random::shared().reseed(2013);
        // The random-user exchange runs over multiplayer's cloud queue, as the application
        // delegate connects it.
        setHook(RandomAppUserHook{.queueUrl = &AmazonClientManager::queueUrl, .withSqs = &AmazonClientManager::withSqs});
        // No test reaches a server of the developer's machine: nobody listens on port 1.
        for (const char* key : kServiceKeys) {
            previousServices.push_back(platform::Settings::shared().string(key));
            platform::Settings::shared().setString(key, "http://127.0.0.1:1");
        }
        resetSingletons();
    }

    void TearDown() override {
        resetSingletons();
        for (size_t i = 0; i < std::size(kServiceKeys); ++i) platform::Settings::shared().setString(kServiceKeys[i], previousServices[i]);
        platform::RunLoop::setMain(nullptr);
        platform::Clock::setShared(nullptr);
        ZulFileSaver::setUserDefaults(nullptr);
        platform::Profile::setShared(previousProfile);
    }

    static void resetSingletons() {
        testsupport::resetGame({.parts = testsupport::GamePart::Social | testsupport::GamePart::Cloud |
                                         testsupport::GamePart::MultiplayerFlow});
    }

    // Runs the main run loop until `done` (answers of requests come there).
    static bool pump(const std::function<bool()>& done) { return testsupport::pumpMainLoopUntil(done); }

    static constexpr const char* kServiceKeys[] = {"socialGraphURL", "socialDialogURL", "tokenVendingHost",
                                                   "cloudDatabaseEndpoint", "cloudQueueEndpoint"};
    std::vector<std::string> previousServices;
    testsupport::TempDir profile;
    std::filesystem::path previousProfile;
    platform::UserDefaults defaults{profile.path() / "Library" / "Preferences" / "defaults.plist"};
    platform::ManualClock clock;
    platform::RunLoop loop{clock};
};

// With a real vantoro-cloud: its social service, the test opener and the link socket of the
// profile handing answers to the facade (as the running game's open-URL path does), and the cloud
// database and queues behind the game's cloud settings.
class SocialCloudTest : public SocialTest {
protected:
    explicit SocialCloudTest(std::vector<std::string> cloudOptions = {}) : cloud(std::move(cloudOptions)) {}

    void SetUp() override {
        SocialTest::SetUp();
        for (const char* key : kCloudKeys) {
            previousCloud.push_back(platform::Settings::shared().string(key));
            platform::Settings::shared().setString(key, cloud.url());
        }
        road = std::make_unique<testsupport::SocialRoad>(
            cloud, profile.path(), [](const std::string& link) { return ZulFacebookManager::getInstance().handleOpenURL(link); });
    }

    void TearDown() override {
        road.reset();
        for (size_t i = 0; i < std::size(kCloudKeys); ++i) platform::Settings::shared().setString(kCloudKeys[i], previousCloud[i]);
        SocialTest::TearDown();
    }

    // Signs in as `account` through the opener; true when the session opened.
    bool signIn(const std::string& account) {
        road->pickAccount(account);
        // The session keeps its handler for later changes (a close): it holds what it writes.
        struct Outcome {
            bool answered = false, opened = false;
        };
        auto outcome = std::make_shared<Outcome>();
        QVOFacebookSessionWithCache::instance().openSessionWithAllowLoginUI(true, {}, [outcome](bool open, const QVOError&) {
            if (outcome->answered) return;
            outcome->answered = true;
            outcome->opened = open;
        });
        pump([&] { return outcome->answered; });
        return outcome->opened;
    }

    // The current user asked for once: the signed-in player's id is then known.
    std::optional<std::string> currentUserId() {
        std::optional<std::string> id;
        bool answered = false;
        QVOFacebookSessionWithCache::instance().requestCurrentUserNameAndIdWithCompletionHandler(
            [&](const std::optional<std::string>& userId, const std::optional<std::string>&, const QVOError&) {
                id = userId;
                answered = true;
            });
        pump([&] { return answered; });
        return id;
    }

    // Standard output of `vantoro-cloud social list` as JSON.
    platform::Json socialList() {
        auto json = platform::parseJson(cloud.command({"social", "list"}), "social list");
        return json ? *json : platform::Json();
    }

    static constexpr const char* kCloudKeys[] = {"tokenVendingHost", "cloudDatabaseEndpoint", "cloudQueueEndpoint"};
    testsupport::CloudProcess cloud;
    std::vector<std::string> previousCloud;
    std::unique_ptr<testsupport::SocialRoad> road;
};
