/*
 * Builds the ads test environment on top of the analytics fixture and dismantles it afterwards.
 * SetUp points the ad service at the fixture's cloud and resets the ads state before the game
 * session starts. The hook reads the fixture's fields at call time, so a test may change them
 * while it runs. trackedAdEvents sends the session to the background to get it uploaded, then
 * rebuilds short text lines from the records the sink received.
 */
#include "ads_fixture.h"

#include "base/SharedHook.h"
#include "platform/device/settings.h"
#include "platform/ui/screen_metrics.h"
#include "services/ads/AdsController.h"
#include "services/ads/AdsControllerRewardedVideo.h"
#include "services/remote_config/RemoteConfig.h"
#include "support/wait_until.h"

void AdsFixture::SetUp() {
    AnalyticsFixture::SetUp();
    platform::ScreenMetrics::setCurrent({platform::Idiom::Phone, {480, 320}, 1});
    window = std::make_unique<platform::Window>();
    window->makeCurrent();
    previousAdService_ = platform::Settings::shared().string("adServiceURL");
    platform::Settings::shared().setString("adServiceURL", cloud.url());
    AdsController::resetForTests();
    AdsControllerRewardedVideo::resetForTests();
    RemoteConfig::resetForTests();
    setHook(AdsHook{
        .comprouNoAds = [this] { return comprouNoAds; },
        .interstitialsConfigurationWhenFirstOpened = [this] { return firstSeenVersion; },
        .shouldAskRating = [this] { return shouldAskRating; },
    });
    startGame(false);
}

void AdsFixture::TearDown() {
    // The installed lambdas hold a pointer to this fixture, so they go first, before any later
    // step could call them.
    setHook(AdsHook{});
    AdsController::resetForTests();
    AdsControllerRewardedVideo::resetForTests();
    loop.advance(5);  // what is still scheduled runs while its objects live
    window.reset();
    platform::Settings::shared().setString("adServiceURL", previousAdService_);
    platform::ScreenMetrics::setCurrent({});
    AnalyticsFixture::TearDown();
}

bool AdsFixture::pumpUntil(const std::function<bool()>& done) { return testsupport::pumpLoopUntil(loop, done); }

std::vector<std::string> AdsFixture::trackedAdEvents(bool withCampaign) {
    background();
    std::vector<std::string> events;
    for (const platform::Json& record : uploadedRecords()) {
        if (record.value("dt", "") != "e") continue;
        const std::string name = record.value("n", "");
        // A search limited to position 0 is a prefix test: other events of the session are
        // skipped.
        if (name.rfind("Ad ", 0) != 0) continue;
        const platform::Json attrs = record.value("attrs", platform::Json::object());
        events.push_back(name + " " + attrs.value("event", "-") + " " + attrs.value("provider", "-") + " " +
                         attrs.value("location", "-") + (withCampaign ? " " + attrs.value("campaign", "-") : ""));
    }
    return events;
}
