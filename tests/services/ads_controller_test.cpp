// The ads controller and the game's interstitial gate, over stand-in adapters registered under
// the networks' class names: the controller's gate and its first session, the provider order
// with its fall-through and the fail of "global", caching, absent networks, the switches'
// notifications, the remote section, banner taps, and the game's own conditions and 0.3 s delay.
// The tracked events are read back from the analytics sink.
#include <gtest/gtest.h>

#include "ads_fixture.h"
#include "base/SharedHook.h"
#include "base/ZulFileSaver.h"
#include "platform/core/notification_center.h"
#include "platform/ui/button.h"
#include "services/ads/AdsAdapterClasses.h"
#include "services/ads/AdsController.h"
#include "services/promo/Campaign.h"
#include "services/promo/ZulPromoBannerView.h"
#include "services/remote_config/RemoteConfig.h"
#include "support/link_opener.h"

namespace {

// A network adapter that answers as told and writes down what it was asked.
struct StandInAdapter : AdsControllerInterstitialProtocol {
    // Readiness is fixed when the adapter is made; changing the test's set afterwards does not
    // reach it.
    StandInAdapter(std::string n, std::vector<std::string>& j, bool r) : name(std::move(n)), journal(j), ready(r) {}
    void startSession() override { journal.push_back(name + " start"); }
    // Left out of the journal, so activations show there only through the start lines.
    void didBecomeActive() override {}
    void cacheAdAtLocation(const std::string& l) override { journal.push_back(name + " cache " + l); }
    bool isAdAvailableAtLocation(const std::string&) override { return ready; }
    // Writes the line before answering, even when not ready: the journal tells who was asked, not
    // whose ad appeared.
    bool showAdAtLocation(const std::string& l) override {
        journal.push_back(name + " show " + l);
        return ready;
    }
    std::string name;
    std::vector<std::string>& journal;
    bool ready;
};

class AdsControllerTest : public AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        for (const auto& [className, name] : {std::pair{"AdsControllerInterstitialChartboost", "chartboost"},
                                              std::pair{"AdsControllerInterstitialAppLovin", "applovin"}}) {
            // The factory looks in readyOnes when it runs, not when it is registered. It holds its
            // own copy of the name, since the loop's variable is gone by then.
            AdsAdapterClasses::setInterstitialClass(className, [this, name = std::string(name)](const auto&) {
                return std::make_shared<StandInAdapter>(name, journal, readyOnes.count(name) != 0);
            });
        }
    }
    // A controller past its first session with interstitials on and both stand-ins made.
    AdsController& controller() {
        AdsController& ads = AdsController::instance();
        ads.initChartboostWithId("id", "signature");
        ads.initAppLovin();
        // Drops what making the adapters wrote, so each test starts from an empty journal.
        journal.clear();
        return ads;
    }

    std::vector<std::string> journal;
    std::set<std::string> readyOnes;
};

TEST_F(AdsControllerTest, TheGateAnswersByItsChecksInOrder) {
    AdsController& ads = controller();
    EXPECT_TRUE(ads.shouldShowInstersticial()) << "nothing shown yet";
    ads.setHasShowedInterstitialToNow();
    // Moves exactly to the limit: the gate wants more than the interval, so the next 0.01 s
    // decides.
    advance(ads.minInterstitialIntervalInSec);
    EXPECT_FALSE(ads.shouldShowInstersticial()) << "exactly the interval is not enough";
    advance(0.01);
    EXPECT_TRUE(ads.shouldShowInstersticial());
    // After 125 s the date lies 115 s back, which is still too recent; 10 s later it lies 125 s
    // back and the gate opens.
    ads.lastIntersticialDate = clock.now() + 10;  // a date ahead blocks until it has passed by the interval
    advance(125);
    EXPECT_FALSE(ads.shouldShowInstersticial());
    advance(10);
    EXPECT_TRUE(ads.shouldShowInstersticial());

    ads.isFirstSession = true;
    EXPECT_FALSE(ads.shouldShowInstersticial());
    // This switch lifts the first-session block alone; the general switch and the purchase below
    // still refuse on their own.
    ads.isInterstitialEnabledOnFirstSession = true;
    EXPECT_TRUE(ads.shouldShowInstersticial());
    ads.setIsInterstitialEnabled(false);
    EXPECT_FALSE(ads.shouldShowInstersticial());
    ads.setIsInterstitialEnabled(true);
    AdsController::setUserDidPurchase(false);  // whatever it is given, it stores YES
    EXPECT_TRUE(store->boolean("AdsController_UserDidPurchase"));
    EXPECT_FALSE(ads.shouldShowInstersticial());
}

TEST_F(AdsControllerTest, TheFirstSessionLastsThreeHundredSecondsFromTheFirstActivation) {
    AdsController& ads = controller();
    EXPECT_FALSE(ads.isFirstSession) << "before the first activation";
    // The first activation stores the current time, from which later checks measure the first
    // session.
    ads.didBecomeActive();
    EXPECT_TRUE(ads.isFirstSession);
    ASSERT_TRUE(store->object("AdsControllerHasLaunchedOnce").isDate());
    EXPECT_EQ(store->object("AdsControllerHasLaunchedOnce").asDate(), clock.now());
    // The adapters start in the order of their names, not of their creation: controller() makes
    // Chartboost first.
    EXPECT_EQ(journal, (std::vector<std::string>{"applovin start", "chartboost start"})) << "every adapter starts again";
    // The 300 s are over, but the flag is a stored result that changes when it is checked again,
    // not as time passes.
    advance(400);
    EXPECT_TRUE(ads.isFirstSession) << "kept until the next activation";
    ads.cacheLocation("GameOver");
    // Still the two start lines from the activation; the cache call added nothing.
    EXPECT_EQ(journal.size(), 2u) << "no caching in the first session";
    ads.didBecomeActive();
    EXPECT_FALSE(ads.isFirstSession);
    ads.cacheLocation("GameOver");
    EXPECT_EQ(journal.back(), "chartboost cache GameOver");

    // 299 s is one second short of the limit, so the session still counts as the first.
    store->setObject("AdsControllerHasLaunchedOnce", platform::Value::date(clock.now() - 299));
    ads.checkFirstSession();
    EXPECT_TRUE(ads.isFirstSession);
    store->setObject("AdsControllerHasLaunchedOnce", platform::Value::date(clock.now() + 1000));
    ads.checkFirstSession();
    EXPECT_TRUE(ads.isFirstSession) << "a date ahead counts as the first session";

    ads.setIsInterstitialEnabled(false);
    // Clears the other reason for not caching, so that the switch alone is tested.
    ads.isFirstSession = false;
    journal.clear();
    ads.cacheLocation("GameOver");
    EXPECT_TRUE(journal.empty()) << "no caching while interstitials are off";
}

TEST_F(AdsControllerTest, ProvidersAreTriedInOrderAndOnlyTheFirstReadyOneShows) {
    readyOnes = {"chartboost"};
    AdsController& ads = controller();
    // Flurry has no adapter here, AppLovin is asked but not ready, and Chartboost shows. The
    // second AppLovin entry would add a third line if the search went on.
    ads.interstitialProviders = {"flurry", "applovin", "chartboost", "applovin"};
    ads.showInterstitialAtLocation("LevelCleared");
    EXPECT_EQ(journal, (std::vector<std::string>{"applovin show LevelCleared", "chartboost show LevelCleared"}))
        << "a name without an adapter is skipped; later names are not asked";
    // A successful show stores its time, which the gate then measures from.
    EXPECT_EQ(ads.lastIntersticialDate, clock.now());

    journal.clear();
    // Without this the gate would refuse because of the show just made, and the name test below
    // would prove nothing.
    ads.lastIntersticialDate.reset();
    ads.interstitialProviders = {" chartboost"};  // names match exactly
    ads.showInterstitialAtLocation("GameOver");
    EXPECT_TRUE(journal.empty());
    // With no ad shown, no date is stored, so a failed attempt does not delay the next one.
    EXPECT_FALSE(ads.lastIntersticialDate);
    // The call that follows must leave no trace: the list at the end holds one f line for
    // GameOver, the one from the misspelt name.
    ads.setIsInterstitialEnabled(false);
    ads.showInterstitialAtLocation("GameOver");  // refused by the gate: nothing tracked

    // Banner taps are tracked as banner clicks, the promo banner's with its location and its
    // campaign, given as a text or, as the promo banner tells it, as the campaign itself.
    platform::NotificationCenter::shared().post(
        {"zulPromoBannerClicked", nullptr, {{"location", std::string("menu")}, {"campaign", std::string("c1")}}});
    // Posted without location or campaign, so both fields appear as a dash in the tracked line.
    platform::NotificationCenter::shared().post("adMobBannerClicked");
    testsupport::LinkOpener opener;  // the banner opens the promoted game's store page
    auto campanha = std::make_shared<Campaign>();
    campanha->campaignId = "ice-race";
    campanha->appId = "123";
    auto banner = std::make_shared<ZulPromoBannerView>(platform::Rect{0, 0, 320, 50});
    // The banner's own location ends up in the tracked line, next to the id of the campaign it was
    // given.
    banner->location = "world";
    banner->setupCampaign(campanha);
    // Sends the button's touch event as a tap would, so the banner itself posts the click.
    banner->installButton->sendActions(platform::ControlEvent::TouchUpInside);
    EXPECT_EQ(trackedAdEvents(true), (std::vector<std::string>{"Ad Interstitial f any GameOver -", "Ad Banner c zp menu c1",
                                                               "Ad Banner c am - -", "Ad Banner c zp world ice-race"}));
    EXPECT_TRUE(opener.waitForLinks(1));
}

TEST_F(AdsControllerTest, AnAbsentNetworkOnlyWritesItsLine) {
    // An empty factory under the class name stands for a network that is not built in.
    AdsAdapterClasses::setInterstitialClass("AdsControllerInterstitialFlurry", {});
    AdsController& ads = AdsController::instance();
    const struct {
        std::function<void()> init;
        const char* line;
    } cases[] = {
        {[&] { ads.initFlurry(); }, "Could not find the flurry manager"},
        {[&] { ads.initMoPubWithMoPubAdUnitId("unit"); }, "Could not find the mopub manager"},
        {[&] { ads.initZulPromoWithPromoConfigURL("http://x", 1, {"GameOver"}); }, "Could not find the zul promo manager"},
    };
    for (const auto& c : cases) {
        c.init();
        EXPECT_TRUE(log.contains(c.line)) << c.line;
    }
    // A network that is not found leaves no entry at all, not even a null one.
    EXPECT_TRUE(ads.intersticialsProtocols.empty());
    // The counterpart: a network that can be found gets its adapter in the same controller.
    ads.initHeyzap();  // present in this build
    EXPECT_NE(ads.adapterFor("heyzap"), nullptr);
}

TEST_F(AdsControllerTest, SwitchesTellOnlyOfChangesAndTheRemoteSectionSetsTheValues) {
    AdsController& ads = AdsController::instance();
    std::vector<std::string> posted;
    auto& center = platform::NotificationCenter::shared();
    const auto a = center.addObserver("bannerEnabledChanged", [&](const auto&) { posted.push_back("banner"); });
    const auto b = center.addObserver("interstitialEnabledChanged", [&](const auto&) { posted.push_back("interstitial"); });
    // Both switches are on already, so these two calls post nothing. Turning each off posts once,
    // and the repeated off posts nothing again.
    ads.setIsBannerEnabled(true);
    ads.setIsInterstitialEnabled(true);
    ads.setIsBannerEnabled(false);
    ads.setIsInterstitialEnabled(false);
    ads.setIsInterstitialEnabled(false);
    EXPECT_EQ(posted, (std::vector<std::string>{"banner", "interstitial"}));

    // The numbers 1 and 0 serve as true and false here, and interstitials, switched off just
    // above, come back on.
    ads.setValues(platform::Json{{"min_interstitial_interval", 45},
                                 {"is_interstitial_enabled", 1},
                                 {"is_banner_enabled_on_first_session", 0},
                                 {"interstitial_provider_list", {"heyzap", "chartboost"}},
                                 {"banner_provider_list", "admob"},  // not a list: ignored
                                 {"ad_mob_id", "unit-7"}},
                  "ads");
    EXPECT_EQ(ads.minInterstitialIntervalInSec, 45.0);
    EXPECT_TRUE(ads.isInterstitialEnabled());
    EXPECT_FALSE(ads.isBannerEnabledOnFirstSession);
    EXPECT_EQ(ads.interstitialProviders, (std::vector<std::string>{"heyzap", "chartboost"}));
    // The text in place of a list leaves the earlier order as it was, while the valid entries
    // beside it are still applied.
    EXPECT_EQ(ads.bannerProviders, (std::vector<std::string>{"zulpromo", "iads", "admob", "mopub"}));
    EXPECT_EQ(ads.adMobUnitID, "unit-7");
    // Interstitials went from off to on through the section, yet the count stays at 2.
    EXPECT_EQ(posted.size(), 2u) << "the handler sets the fields without telling";
    // The callbacks write to a local vector and the center is shared, so they must be gone before
    // the test ends.
    center.removeObserver(a);
    center.removeObserver(b);
}

// Without the game above (a hook left unset), the gate reads as the game reads a missing shop and
// record: nothing bought, first seen at version 0, no rating prompt pending.
TEST_F(AdsControllerTest, TheGatesUnsetHookReadsNothingBoughtVersionZeroNoPromptPending) {
    // Replaces the fixture's hook with one whose functions are all unset.
    setHook(AdsHook{});
    readyOnes = {"chartboost"};
    AdsController& ads = controller();
    ads.interstitialProviders = {"chartboost"};
    RemoteConfig& config = RemoteConfig::sharedInstance();
    config.interstitialsAreEnabled = true;
    // With the first seen version read as 0, the minimums -1 and 0 let the show through and 1
    // blocks it.
    for (const int minimum : {-1, 0, 1}) {
        config.interstitialsEnabledMinimumVersion = minimum;
        journal.clear();
        // Clears the last show's date, so that each round depends on the minimum version alone.
        ads.lastIntersticialDate.reset();
        InterstitialsManager::showInterstitial("GameOver");
        EXPECT_EQ(!journal.empty(), minimum <= 0) << "minimum version " << minimum;
        EXPECT_EQ(InterstitialsManager::areinterstitialsEnabled(), minimum <= 0) << "minimum version " << minimum;
    }
}

TEST_F(AdsControllerTest, TheGamesGateAddsItsOwnConditionsAndWaitsThreeTenthsOfASecond) {
    readyOnes = {"chartboost"};
    AdsController& ads = controller();
    ads.interstitialProviders = {"chartboost"};
    RemoteConfig& config = RemoteConfig::sharedInstance();
    // Tries a real show and reports whether it reached an adapter. Clearing the journal and the
    // date first makes each answer independent of the one before.
    const auto allowed = [&] {
        journal.clear();
        ads.lastIntersticialDate.reset();
        InterstitialsManager::showInterstitial("GameOver");
        return !journal.empty();
    };
    EXPECT_FALSE(allowed()) << "interstitials are off by default";
    config.interstitialsAreEnabled = true;
    EXPECT_TRUE(allowed());
    // Each entry spoils one condition when given true and restores it when given false. The second
    // check in the loop shows that the restored state works again, so no two conditions are ever
    // off together.
    const struct {
        const char* what;
        std::function<void(bool)> set;
    } conditions[] = {
        {"ads switched off", [&](bool off) { config.adsControllerIsEnabled = !off; }},
        {"no ads bought", [&](bool on) { comprouNoAds = on; }},
        {"first seen before the minimum", [&](bool on) { firstSeenVersion = on ? -1 : 1; }},
        {"the rating prompt still to come", [&](bool on) { shouldAskRating = on; }},
    };
    for (const auto& c : conditions) {
        c.set(true);
        EXPECT_FALSE(allowed()) << c.what;
        c.set(false);
        EXPECT_TRUE(allowed()) << c.what;
    }
    config.interstitialsEnabledMinimumVersion = 0;
    firstSeenVersion = -1;  // never set
    EXPECT_FALSE(InterstitialsManager::areinterstitialsEnabled()) << "-1 < 0";
    // Back to a version that meets the minimum of 0; otherwise the delayed show below would be
    // refused.
    firstSeenVersion = 0;

    journal.clear();
    ads.lastIntersticialDate.reset();
    InterstitialsManager::showInterstitial("LevelCleared", 2.0);
    // 0.29 s is just short of the wait and the next 0.02 s passes it, far below the 2 s asked for.
    // The calls without a delay above reached the adapter at once.
    advance(0.29);
    EXPECT_TRUE(journal.empty());
    advance(0.02);
    EXPECT_EQ(journal, std::vector<std::string>{"chartboost show LevelCleared"}) << "0.3 s whatever the delay asked";

    journal.clear();
    // Caches both locations with every adapter, in name order: AppLovin is asked too, although the
    // provider list names Chartboost alone.
    InterstitialsManager::cacheAllInterstitials();
    EXPECT_EQ(journal, (std::vector<std::string>{"applovin cache GameOver", "chartboost cache GameOver",
                                                 "applovin cache LevelCleared", "chartboost cache LevelCleared"}));
}

}  // namespace
