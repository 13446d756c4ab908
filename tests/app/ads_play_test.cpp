// Ads in a play session against a real vantoro-cloud, as a player meets them: levels of world 1
// raced to the finish through the game screen, with the interstitial gate refusing in the first
// session, after too short a time and once the remote switch turns interstitials off, and
// allowing otherwise, the order of networks falling through one that has no ad; the ad drawn over
// the level's end, closed, and tapped through to its link; the events reaching the analytics
// sink with their codes. And the banner strip of the world, pause and level-end screens on the
// three devices, read back from pictures, gone for good once "no ads" is bought, also after a
// restart.
#include "shell_fixture.h"

#include <array>
#include <cmath>

#include "app/MainMenuViewController.h"
#include "app/PlayMenuViewController.h"
#include "app/WorldViewController.h"
#include "gamecore/screens/GameViewController.h"
#include "gamecore/screens/PauseViewController.h"
#include "base/ZulFileSaver.h"
#include "platform/gfx/image.h"
#include "platform/storage/user_defaults.h"
#include "platform/net/reachability.h"
#include "platform/ads/ad_screen.h"
#include "platform/services/store.h"
#include "progression/screens/ShopViewController.h"
#include "services/ads/AdsController.h"
#include "services/ads/BannersManager.h"
#include "services/analytics/ZulAnalytics.h"
#include "support/analytics_events.h"
#include "support/cloud_process.h"
#include "support/game_reset.h"
#include "support/link_opener.h"

namespace {

using platform::Json;

// The cloud comes first: the harness is made pointing at it.
struct AdsCloud {
    testsupport::CloudProcess cloud;
};

testsupport::AppHarness::Options servedBy(const testsupport::CloudProcess& cloud, const std::string& device = "phone") {
    testsupport::AppHarness::Options options;
    options.device = device;
    options.framesPerSecond = 4;  // the window is put together seldom: the races take long enough
    options.fileServerURL = cloud.url();
    options.analyticsServerDomain = "localhost:" + std::to_string(cloud.port());
    options.analyticsServiceURL = cloud.url("/analytics-service/v1/events");
    return options;
}

// The game's configuration with interstitials on or off: the networks AppLovin then Chartboost,
// a minute between two interstitials, every player allowed; multiplayer off, so no pop-up of its
// own comes between a level's end and its interstitial.
std::string configuration(bool interstitials) {
    return Json{{"defaults",
                 {{"interstitials_are_enabled", interstitials ? 1 : 0},
                  {"interstitials_enabled_minimum_version", 0},
                  {"interstitials_providers", "applovin,chartboost"},
                  {"interstitials_time_delta", 60},
                  {"multiplayer_enabled_", 0},
                  {"multiplayer_enabled_for_new_users", 0}}}}
        .dump();
}

// The mean colour of a rectangle of pixels.
std::array<double, 3> meanColour(const platform::Image& image, int x0, int y0, int w, int h) {
    std::array<double, 3> sum{};
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            for (int c = 0; c < 3; ++c) sum[c] += image.pixel(x, y)[c];
    for (double& v : sum) v /= static_cast<double>(w) * h;
    return sum;
}

class AdsPlay : protected AdsCloud, public shelltest::ShellTest {
protected:
    explicit AdsPlay(const std::string& device = "phone") : ShellTest(servedBy(cloud, device)) {}

    void SetUp() override {
        ShellTest::SetUp();
        GameViewController::frequenciaDaTela = 20;
        platform::Reachability::shared().setReachable(true);
    }
    void TearDown() override {
        if (delegate().controladorLoja) delegate().controladorLoja->setStore(nullptr);
        platform::Store::resetShared();
        GameViewController::frequenciaDaTela = 60;
        ShellTest::TearDown();
    }

    platform::ViewController* top() { return app.window().topViewController(); }
    GameViewController& game() { return *delegate().controladorJogo; }
    WorldViewController& world() { return *delegate().controladorMundo(); }
    void press(const std::string& name) {
        ASSERT_TRUE(app.tap(name)) << "no button " << name << " to press on " << top()->layoutOwnerName();
        app.advance(0.5);
    }
    // The full-screen ad on the window, if one is up.
    platform::AdScreen* adOnScreen() {
        for (const auto& view : app.window().subviews())
            if (auto* ad = dynamic_cast<platform::AdScreen*>(view.get())) return ad;
        return nullptr;
    }
    // Holds the finger from the first touch to the level-cleared overlay, then lets the 0.3 s of
    // the interstitial pass.
    void raceToTheFinish() {
        const platform::Point middle = app.window().bounds().center();
        const int finger = app.host().touchDown(middle);
        for (double t = 0; t < 120 && !game().fimDaFaseViewVisible; t += 0.25) app.advance(0.25);
        app.host().touchUp(finger, middle);
        ASSERT_TRUE(game().fimDaFaseViewVisible) << "the level was not cleared";
        app.advance(0.5);
    }
    void raceAgain() {
        resume();
        game().retry();
        app.advance(0.5);
        raceToTheFinish();
    }
    // Time passes without frames to draw: the stamps of the first activation and of the last
    // interstitial move back instead.
    void minutesLater(double seconds) {
        platform::UserDefaults& defaults = ZulFileSaver::userDefaults();
        defaults.setObject("AdsControllerHasLaunchedOnce",
                           platform::Value::date(defaults.object("AdsControllerHasLaunchedOnce").asDate() - seconds));
        AdsController& ads = AdsController::instance();
        if (ads.lastIntersticialDate) *ads.lastIntersticialDate -= seconds;
    }
    // Goes away and comes back: an activation. Going away paused the level: back to it.
    void reactivate() {
        app.application().resignActive();
        app.application().becomeActive();
        app.advance(0.5);
    }
    void resume() {
        if (top() == game().controladorPause.get()) game().controladorPause->resumeGame();
        app.advance(0.5);
    }
    // The interstitials the ad service was asked for, with their reports.
    std::vector<Json> servedInterstitials() {
        std::vector<Json> found;
        const Json ads = platform::parseJson(cloud.command({"ads"})).value_or(Json::object());
        for (const Json& served : ads.value("served", Json::array()))
            if (served["kind"] == "interstitial") found.push_back(served);
        return found;
    }
    // Lets the ads' loads arrive (they answer on the main run loop).
    void waitForTheNetworks(const std::function<bool()>& done) {
        ASSERT_TRUE(testsupport::pumpMainLoopUntil(done));
        app.advance(0);
    }
};

TEST_F(AdsPlay, TheGateAllowsAndRefusesAfterLevelsAndTheAdsReachTheSink) {
    testsupport::LinkOpener opener;
    ASSERT_TRUE(cloud.putFile("/vantoro/config.json", configuration(true)));
    cloud.command({"ads-provider", "applovin", "--fill-rate", "0"});
    delegate().setLaunchChoice(PlayChoice{1, 1, {}});
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.2);  // the progress, then the configuration's download
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return delegate().remoteConfigIsLoaded; }));
    app.advance(0.5);
    AdsController& ads = AdsController::instance();
    ASSERT_TRUE(ads.isInterstitialEnabled());
    EXPECT_EQ(ads.interstitialProviders, (std::vector<std::string>{"applovin", "chartboost"}));
    // This player already answered the rating prompt in an earlier session (while it is still to
    // come, no interstitial shows).
    delegate().recordsJogo->shouldAskRating = false;

    // 1. The first session: the level ends past the interval, and nothing shows.
    minutesLater(61);
    raceToTheFinish();
    EXPECT_TRUE(ads.isFirstSession);
    EXPECT_TRUE(ads.minIntervalBetweenIntersticialPassed());
    EXPECT_EQ(adOnScreen(), nullptr);
    EXPECT_TRUE(servedInterstitials().empty()) << "nothing loaded either";

    // 2. Five minutes on, back to the game: the ads load; the next level end shows Chartboost's,
    // AppLovin having none.
    minutesLater(300);
    reactivate();
    EXPECT_FALSE(ads.isFirstSession);
    waitForTheNetworks([&] { return ads.hasCachedInterstitialAt("LevelCleared", "chartboost"); });
    raceAgain();
    platform::AdScreen* shown = adOnScreen();
    ASSERT_NE(shown, nullptr) << "no interstitial after the level";
    EXPECT_EQ(shown->ad().provider, "chartboost");
    // It is drawn over the level's end: the picture's colours are the creative's.
    app.advance(0.1);
    const platform::Image picture = app.snapshot();
    app.saveSnapshot("ads_interstitial");
    const platform::Image& creative = *shown->ad().picture;
    const auto onScreen = meanColour(picture, picture.width / 4, picture.height / 4, picture.width / 2, picture.height / 2);
    const auto drawn = meanColour(creative, creative.width / 4, creative.height / 4, creative.width / 2, creative.height / 2);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(onScreen[c], drawn[c], 12) << c;
    // An activation while it is up makes new adapters; the one showing it stays to hear its close.
    reactivate();
    platform::View* close = shown->viewWithOutlet("adCloseButton");
    ASSERT_NE(close, nullptr);
    app.tapAt(close->convertToWindow(close->bounds().center()));
    app.advance(0.5);
    EXPECT_EQ(adOnScreen(), nullptr);
    resume();

    // 3. Again at once: too soon after the last one.
    waitForTheNetworks([&] { return ads.hasCachedInterstitialAt("LevelCleared", "chartboost"); });
    raceAgain();
    EXPECT_EQ(adOnScreen(), nullptr);

    // 4. A minute on: the next one, tapped through to its link.
    minutesLater(61);
    raceAgain();
    shown = adOnScreen();
    ASSERT_NE(shown, nullptr);
    const std::string link = shown->ad().link;
    app.tapAt(app.window().bounds().center());
    app.advance(0.5);
    EXPECT_EQ(adOnScreen(), nullptr);
    ASSERT_TRUE(opener.waitForLinks(1));
    EXPECT_EQ(opener.links(), std::vector<std::string>{link});

    // 5. Interstitials switched off remotely: nothing more.
    ASSERT_TRUE(cloud.putFile("/vantoro/config.json", configuration(false)));
    delegate().remoteConfigIsLoaded = false;
    reactivate();
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return !ads.isInterstitialEnabled(); }));
    minutesLater(61);
    raceAgain();
    EXPECT_EQ(adOnScreen(), nullptr);

    // What reached the sink: the tracked interstitial events with their codes.
    app.application().enterBackground();
    ZulAnalytics::shared().waitUntilIdle();
    std::vector<std::string> events;
    for (const Json& upload : testsupport::analyticsUploadsReadByPython(cloud.dataDir()))
        for (const Json& line : upload["lines"])
            if (line.value("dt", "") == "e" && line.value("n", "") == "Ad Interstitial") {
                const Json& a = line["attrs"];
                events.push_back(a.value("event", "") + " " + a.value("provider", "") + " " + a.value("location", ""));
                EXPECT_EQ(a.value("country", ""), platform::DeviceProfile::current().countryCode);
            }
    EXPECT_EQ(events, (std::vector<std::string>{"f al LevelCleared", "i cb LevelCleared", "i any LevelCleared",
                                                "d cb LevelCleared", "f al LevelCleared", "i cb LevelCleared",
                                                "i any LevelCleared", "c cb LevelCleared"}));
    // And the ad service heard what became of its ads.
    std::vector<std::string> reports;
    for (const Json& served : servedInterstitials())
        for (const Json& report : served["reports"])
            reports.push_back(served["provider"].get<std::string>() + " " + report["event"].get<std::string>());
    std::sort(reports.begin(), reports.end());
    EXPECT_EQ(reports, (std::vector<std::string>{"chartboost click", "chartboost dismiss", "chartboost impression",
                                                 "chartboost impression"}));
}

// The banner strip on each device: the AdMob slots (the iAd banner gets no ad here) on the
// world screen, the pause screen and the level-end view.
class AdsBanners : public AdsPlay, public ::testing::WithParamInterface<const char*> {
protected:
    AdsBanners() : AdsPlay(GetParam()) {}

    // The strip's top slot is on screen with its ad: its picture's flat field reads back from the
    // screen where the slot lies, inside the window.
    void expectBanner(BannersManager* strip, const std::string& where) {
        ASSERT_NE(strip, nullptr) << where;
        const std::shared_ptr<platform::AdBannerView> slot = strip->gadBanners.front();
        ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return slot->isBannerLoaded(); })) << where;
        app.advance(0.5);
        EXPECT_FALSE(strip->mustHideBanners);
        const platform::Rect window = app.window().bounds();
        const platform::Point origin = slot->convertToWindow({0, 0});
        const platform::Size size = slot->frame().size;
        EXPECT_EQ(size, (platform::Size{320, 50})) << where;
        EXPECT_TRUE(origin.x >= 0 && origin.y >= 0 && origin.x + size.width <= window.size.width &&
                    origin.y + size.height <= window.size.height)
            << where << " " << origin.x << "," << origin.y;
        const platform::Image shot = app.snapshot();
        app.saveSnapshot(std::string("ads_banner_") + GetParam() + "_" + where);
        const platform::Image& ad = *slot->ad()->picture;
        const float scale = static_cast<float>(shot.width) / window.size.width;
        for (const auto& [u, v] : {std::pair{0.08f, 0.5f}, std::pair{0.2f, 0.3f}, std::pair{0.3f, 0.7f}}) {
            const std::uint8_t* onScreen =
                shot.pixel(static_cast<int>((origin.x + u * size.width) * scale), static_cast<int>((origin.y + v * size.height) * scale));
            const std::uint8_t* drawn = ad.pixel(static_cast<int>(u * ad.width), static_cast<int>(v * ad.height));
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(onScreen[c], drawn[c], 10) << where << " at " << u << "," << v;
        }
        lastBannerColour = {ad.pixel(ad.width / 10, ad.height / 2)[0], ad.pixel(ad.width / 10, ad.height / 2)[1],
                            ad.pixel(ad.width / 10, ad.height / 2)[2]};
    }
    // The strip is hidden for good, and its place shows something else.
    void expectNoBanner(BannersManager* strip, const std::string& where) {
        ASSERT_NE(strip, nullptr) << where;
        app.advance(0.5);
        EXPECT_TRUE(strip->mustHideBanners) << where;
        for (const auto& slot : strip->gadBanners) EXPECT_TRUE(slot->isHidden()) << where;
        EXPECT_TRUE(strip->iadBannerView->isHidden()) << where;
        const platform::Image shot = app.snapshot();
        app.saveSnapshot(std::string("ads_banner_") + GetParam() + "_" + where);
        const platform::Point origin = strip->gadBanners.front()->convertToWindow({0, 0});
        const float scale = static_cast<float>(shot.width) / app.window().bounds().size.width;
        const std::uint8_t* there =
            shot.pixel(static_cast<int>((origin.x + 0.08f * 320) * scale), static_cast<int>((origin.y + 25) * scale));
        int difference = 0;
        for (int c = 0; c < 3; ++c) difference += std::abs(there[c] - lastBannerColour[c]);
        EXPECT_GT(difference, 30) << where << ": the banner's colour is still there";
    }
    void toTheWorldScreen() {
        press("playButton");
        press("world1Button");
        ASSERT_EQ(top(), static_cast<platform::ViewController*>(&world()));
    }
    void intoTheLevel() {
        press("fase1Button");
        press("helpPlayButton");
        ASSERT_EQ(top(), &game());
    }

    std::array<int, 3> lastBannerColour{};
};

TEST_P(AdsBanners, TheStripShowsOnTheWorldPauseAndLevelEndScreensUntilNoAdsIsBought) {
    cloud.command({"ads-provider", "iads", "--fill-rate", "0"});
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.5);
    toTheWorldScreen();
    expectBanner(world().bannersManager.get(), "world");
    intoTheLevel();
    press("pauseButton");
    PauseViewController& pause = *game().controladorPause;
    ASSERT_EQ(top(), static_cast<platform::ViewController*>(&pause));
    expectBanner(pause.bannersManager.get(), "pause");
    pause.resumeGame();
    app.advance(0.5);
    game().fimDaFaseViewVisible = true;  // the level's end, as the game core shows it
    expectBanner(game().bannersManager.get(), "level_end");

    // "No ads" bought through the store: the level's end lays its buttons out again without ads.
    platform::Store::shared().setAnswer(platform::StoreAnswer::Buy);
    game().noAds();
    app.advance(1);
    ASSERT_TRUE(delegate().controladorLoja->comprouNoAds);
    expectNoBanner(game().bannersManager.get(), "level_end_no_ads");
    game().fimDaFaseViewVisible = false;
    press("pauseButton");
    expectNoBanner(game().controladorPause->bannersManager.get(), "pause_no_ads");

    // A new run of the same profile: the world screen and the level's end come without banners.
    ASSERT_TRUE(app.restart([]() -> platform::ApplicationDelegate& {
        testsupport::resetGame({.parts = testsupport::GamePart::GameCore | testsupport::GamePart::Delegate});
        return AppDelegate::shared();
    }));
    app.advance(0.5);
    ASSERT_TRUE(delegate().controladorLoja->comprouNoAds);
    if (app.topAlert()) app.answerAlert(0);  // a daily bonus, on this second day of play
    toTheWorldScreen();
    expectNoBanner(world().bannersManager.get(), "world_after_restart");
    intoTheLevel();
    game().fimDaFaseViewVisible = true;
    expectNoBanner(game().bannersManager.get(), "level_end_after_restart");
}

INSTANTIATE_TEST_SUITE_P(Devices, AdsBanners, ::testing::Values("phone", "phone4", "pad"));

}  // namespace
