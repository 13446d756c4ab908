// The interstitial adapters over the real networks' stand-in and a real vantoro-cloud: Chartboost's
// ad per location, AppLovin's one ad at a time, Flurry's show over a screen only, HeyZap's hide
// after a click, an adapter replaced while its ad is up, a network that never answers passed
// over in the provider order, and what each tracks and tells the listener registry.
#include <gtest/gtest.h>

#include "ads_fixture.h"
#include "platform/device/settings.h"
#include "platform/ads/ad_screen.h"
#include "platform/ads/interstitial_network.h"
#include "platform/ui/view_controller.h"
#include "services/ads/AdsController.h"
#include "services/ads/AdsControllerInterstitialAppLovin.h"
#include "support/link_opener.h"
#include "support/temp_dir.h"

namespace {

// A listener of the controller's registry that writes down what it hears.
struct Listener : AdsControllerInterstitialDelegate {
    // Kept in call order, so a test can compare the whole sequence at once.
    std::vector<std::string> heard;
    void userDismiss(const std::string& l) override { heard.push_back("dismiss " + l); }
    void userClicked(const std::string& l) override { heard.push_back("click " + l); }
};

// Runs the adapters through the shared AdsController: a network loads over the pumped loop, a
// shown ad becomes the window's last subview, and clicks and closes come back as tracked events.
class AdsAdapters : public AdsFixture {
protected:
    // Gives the topmost view if it is an ad, otherwise null. The window owns the ad, so the
    // pointer is not for use once the ad has left.
    platform::AdScreen* shownAd() {
        loop.runOnce();  // the displayed call
        return window->subviews().empty() ? nullptr : dynamic_cast<platform::AdScreen*>(window->subviews().back().get());
    }
    platform::InterstitialNetwork& network(const char* name) { return platform::InterstitialNetwork::named(name); }
    // How many ads the cloud was asked for in a provider's name.
    int requests(const std::string& provider) {
        // Counts on the server's side, so it shows requests really received. A provider the cloud
        // has not heard from counts as 0.
        const auto ads = platform::parseJson(cloud.command({"ads"})).value_or(platform::Json());
        return ads["providers"].value(provider, platform::Json::object()).value("requests", 0);
    }
};

TEST_F(AdsAdapters, ChartboostShowsTheAdOfItsLocationAndAsksForTheNext) {
    AdsController& ads = AdsController::instance();
    Listener listener;
    ads.addInterstitialDelegate(&listener);
    // An empty app id still registers an adapter; it is the session that fails to open when an ad
    // is asked for.
    ads.initChartboostWithId("", "signature");
    AdsControllerInterstitialProtocol* empty = ads.adapterFor("chartboost");
    empty->cacheAdAtLocation("LevelCleared");
    EXPECT_FALSE(network("chartboost").hasSession()) << "no session without the app id";

    ads.initChartboostWithId("000000000000000000000000", "0000000000000000000000000000000000000000");
    // The second init puts a new adapter in place of the first, so it is looked up again and the
    // earlier pointer is left alone.
    AdsControllerInterstitialProtocol* chartboost = ads.adapterFor("chartboost");
    chartboost->cacheAdAtLocation("LevelCleared");
    ASSERT_TRUE(pumpUntil([&] { return chartboost->isAdAvailableAtLocation("LevelCleared"); }));
    // The ad that is ready belongs to LevelCleared; for Chartboost that is no help at GameOver.
    EXPECT_FALSE(chartboost->showAdAtLocation("GameOver"));
    EXPECT_TRUE(network("chartboost").isLoading("GameOver")) << "a fail asks for one at once";
    EXPECT_TRUE(chartboost->showAdAtLocation("LevelCleared"));
    EXPECT_TRUE(network("chartboost").isLoading("LevelCleared")) << "the next one is asked for at once";
    platform::AdScreen* ad = shownAd();
    ASSERT_NE(ad, nullptr);
    ad->close();
    loop.runOnce();
    EXPECT_EQ(listener.heard, std::vector<std::string>{"dismiss LevelCleared"});
    // The registry holds the address of a local object, so it must be taken out before the test
    // ends.
    ads.removeInterstitialDelegate(&listener);
    // The refused GameOver show gives the f line, the LevelCleared show gives two i lines, one for
    // cb and one for any, and the close gives the d line.
    EXPECT_EQ(trackedAdEvents(), (std::vector<std::string>{"Ad Interstitial f cb GameOver", "Ad Interstitial i cb LevelCleared",
                                                           "Ad Interstitial i any LevelCleared",
                                                           "Ad Interstitial d cb LevelCleared"}));
}

TEST_F(AdsAdapters, AppLovinHoldsOneAdWhateverTheLocation) {
    // Created before the click, so that it is in place when the ad opens its link.
    testsupport::LinkOpener opener;
    AdsController& ads = AdsController::instance();
    ads.initAppLovin();
    // The presenter and the request flag belong to the concrete class, not to the adapter
    // protocol, hence the cast.
    auto* applovin = dynamic_cast<AdsControllerInterstitialAppLovin*>(ads.adapterFor("applovin"));
    ASSERT_NE(applovin, nullptr);
    ASSERT_NE(applovin->inter, nullptr);
    // initAppLovin has already started one session, so this second start brings the presenter's
    // number to 2.
    applovin->startSession();
    EXPECT_EQ(applovin->inter->number, 2) << "each session start makes a new presenter";
    applovin->cacheAdAtLocation("GameOver");
    applovin->cacheAdAtLocation("LevelCleared");
    ASSERT_TRUE(pumpUntil([&] { return applovin->isAdAvailableAtLocation("GameOver"); }));
    EXPECT_EQ(requests("applovin"), 1) << "one request for the two cache calls";

    EXPECT_TRUE(applovin->showAdAtLocation("LevelCleared"));
    // Asking for another location makes no difference: both share the single ad that the line
    // before used up.
    EXPECT_FALSE(applovin->showAdAtLocation("GameOver")) << "the held ad was used; the next is only asked for";
    EXPECT_TRUE(applovin->isRequestingAd);
    platform::AdScreen* ad = shownAd();
    ASSERT_NE(ad, nullptr);
    ad->click();
    // The test never closes the ad, yet a d line follows the c line: for AppLovin the click also
    // ends the ad. Unlike Chartboost's show, this one adds no i line for any.
    EXPECT_EQ(trackedAdEvents(),
              (std::vector<std::string>{"Ad Interstitial f al GameOver", "Ad Interstitial i al LevelCleared",
                                        "Ad Interstitial c al LevelCleared", "Ad Interstitial d al LevelCleared"}));
    ASSERT_TRUE(opener.waitForLinks(1));
}

TEST_F(AdsAdapters, AnAdapterReplacedWhileItsAdIsUpLivesUntilTheAdHasLeft) {
    AdsController& ads = AdsController::instance();
    ads.initChartboostWithId("000000000000000000000000", "0000000000000000000000000000000000000000");
    // A weak pointer, so that the test does not keep the adapter alive itself; each lock() below
    // holds it for one statement.
    std::weak_ptr<AdsControllerInterstitialProtocol> first = ads.intersticialsProtocols["chartboost"];
    first.lock()->cacheAdAtLocation("GameOver");
    ASSERT_TRUE(pumpUntil([&] { return first.lock()->isAdAvailableAtLocation("GameOver"); }));
    ASSERT_TRUE(first.lock()->showAdAtLocation("GameOver"));
    // Replaces the map's entry, which leaves the old adapter alive through its ad alone.
    ads.initChartboostWithId("000000000000000000000000", "0000000000000000000000000000000000000000");  // an activation
    EXPECT_FALSE(first.expired()) << "its ad is on screen";
    platform::AdScreen* ad = shownAd();
    ASSERT_NE(ad, nullptr);
    ad->close();
    // Checked with no loop pass after the close: the old adapter is released while the close is
    // handled.
    EXPECT_TRUE(first.expired());
    const auto events = trackedAdEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "Ad Interstitial d cb GameOver") << "the old adapter heard its ad's close";
}

TEST_F(AdsAdapters, ANetworkThatNeverAnswersIsPassedOverInTheOrder) {
    // The delay of 4 is longer than the time-out of 1 set below, so the request is given up before
    // its answer comes.
    cloud.command({"ads-provider", "chartboost", "--answer-delay", "4"});
    testsupport::TempDir settings;
    testsupport::writeFile(settings / "s.json", R"({"adRequestTimeoutSeconds": 1})");
    ASSERT_TRUE(platform::Settings::shared().loadFile(settings / "s.json"));
    AdsController& ads = AdsController::instance();
    // Chartboost stands first, so AppLovin's ad can show only after Chartboost has been asked and
    // has failed.
    ads.interstitialProviders = {"chartboost", "applovin"};
    ads.initChartboostWithId("000000000000000000000000", "0000000000000000000000000000000000000000");
    ads.initAppLovin();
    ads.cacheLocation("GameOver");
    // Waits for both outcomes, as the two networks finish independently of each other.
    ASSERT_TRUE(pumpUntil([&] { return !network("chartboost").isLoading("GameOver") && ads.hasCachedInterstitialAt("GameOver", "applovin"); }));
    EXPECT_FALSE(ads.hasCachedInterstitialAt("GameOver", "chartboost")) << "given up after the time-out";
    ads.showInterstitialAtLocation("GameOver");
    ASSERT_NE(shownAd(), nullptr);
    EXPECT_EQ(dynamic_cast<platform::AdScreen*>(window->subviews().back().get())->ad().provider, "applovin");
    // The show asked Chartboost for another ad, which fails the same way.
    ASSERT_TRUE(pumpUntil([&] { return !network("chartboost").isLoading("GameOver"); }));
    // The settings are shared by the whole process; without this, later tests would run with the
    // time-out of one second.
    testsupport::writeFile(settings / "s.json", R"({"adRequestTimeoutSeconds": 8})");
    ASSERT_TRUE(platform::Settings::shared().loadFile(settings / "s.json"));
    EXPECT_EQ(trackedAdEvents(), (std::vector<std::string>{"Ad Interstitial f cb GameOver", "Ad Interstitial f cb GameOver",
                                                           "Ad Interstitial i al GameOver", "Ad Interstitial f cb GameOver"}))
        << "the failed load, the show without an ad, AppLovin's ad, the next failed load";
}

TEST_F(AdsAdapters, FlurryShowsOnlyOverAScreenAndHeyZapHidesTwoSecondsAfterAClick) {
    testsupport::LinkOpener opener;
    AdsController& ads = AdsController::instance();
    ads.initFlurry();
    ads.initHeyzap();
    // Flurry comes first in the order, so HeyZap's ad appearing proves that Flurry was passed over
    // and not merely outranked.
    ads.interstitialProviders = {"flurry", "heyzap"};
    ads.cacheLocation("GameOver");
    // Both must be cached before the show, or HeyZap might win just because Flurry had nothing
    // loaded.
    ASSERT_TRUE(pumpUntil([&] {
        return ads.hasCachedInterstitialAt("GameOver", "flurry") && ads.hasCachedInterstitialAt("GameOver", "heyzap");
    }));
    // The plain show never reaches Flurry's ad: HeyZap's shows.
    ads.showInterstitialAtLocation("GameOver");
    platform::AdScreen* ad = shownAd();
    ASSERT_NE(ad, nullptr);
    EXPECT_EQ(ad->ad().provider, "heyzap");
    ad->click();
    EXPECT_EQ(adsOnScreen(), 1u) << "still up after the click";
    // The test does not close the ad; moving the manual clock by two seconds is what takes it
    // down.
    advance(2.0);
    EXPECT_EQ(adsOnScreen(), 0u);

    auto screen = std::make_shared<platform::ViewController>();
    // The clock is just 2 s past the last show, so without this the controller's interval would
    // refuse the next one.
    ads.lastIntersticialDate.reset();
    // The same call with a screen to show over: now Flurry, first in the order, takes it.
    ads.showInterstitialAtLocation("GameOver", screen.get());
    ASSERT_NE(shownAd(), nullptr);
    EXPECT_EQ(dynamic_cast<platform::AdScreen*>(window->subviews().back().get())->ad().provider, "flurry");
    dynamic_cast<platform::AdScreen*>(window->subviews().back().get())->close();
    // Each show made through the controller gives two i lines, the network's own and one for any.
    EXPECT_EQ(trackedAdEvents(),
              (std::vector<std::string>{"Ad Interstitial i hz GameOver", "Ad Interstitial i any GameOver",
                                        "Ad Interstitial c hz GameOver", "Ad Interstitial d hz GameOver",
                                        "Ad Interstitial i fl GameOver", "Ad Interstitial i any GameOver",
                                        "Ad Interstitial d fl GameOver"}));
}

}  // namespace
