// The facades over real parts: one-time lists that survive a restart (read back by plistlib),
// the level and purchase events with their parameters, the session-open queue at background and
// foreground, the return-rate events on the game's clock, the time measurements and the ad event
// codes. Events are read from the analytics service's store in the test's profile.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics_fixture.h"
#include "base/ZulFileSaver.h"
#include "platform/core/calendar.h"
#include "platform/device/settings.h"
#include "platform/services/analytics_service.h"
#include "platform/storage/profile.h"
#include "services/analytics/AdsControllerEvents.h"
#include "services/analytics/DoroduvOzurOzorevize.h"
#include "services/analytics/EventDataManager.h"
#include "services/analytics/GameAnalytics.h"
#include "services/analytics/PerformanceManager.h"
#include "services/analytics/UserRetentionManager.h"
#include "services/analytics/ZulAnalytics.h"
#include "services/analytics/ZulCommonEvents.h"
#include "services/analytics/ZulUserRetentionManager.h"
#include "services/analytics/analytics_exception.h"
#include "services/remote_config/ZoraduvAROverEvedeza.h"
#include "support/analytics_events.h"
#include "support/python.h"

using platform::Json;
using ::testing::ElementsAre;

namespace {

// Reads the service's log incrementally: the log only grows within a test, and seen_ marks how far
// it has been read, so each assertion covers just what happened since the previous one.
class AnalyticsFacades : public AnalyticsFixture {
protected:
    void SetUp() override {
        AnalyticsFixture::SetUp();
        // Overrides the collector address that the base SetUp has just set. The base TearDown puts
        // the earlier value back, so this class needs no TearDown of its own.
        platform::Settings::shared().setString("analyticsServiceURL", "");  // events stay in the profile
    }
    // The events logged with the analytics service since the last call, with parameters.
    std::vector<std::pair<std::string, Json>> newEvents() {
        // Events pass through work queues before they are logged, so the queues must finish first
        // or the newest events would be missed and turn up in a later call.
        settle();
        std::vector<std::pair<std::string, Json>> found;
        const auto all = testsupport::loggedEvents();
        for (size_t i = seen_; i < all.size(); ++i) found.emplace_back(all[i].name, all[i].parameters);
        seen_ = all.size();
        return found;
    }
    // Consumes the events just as newEvents does: after this call their parameters can no longer
    // be fetched through newEvents.
    std::vector<std::string> newEventNames() {
        std::vector<std::string> names;
        for (const auto& [name, parameters] : newEvents()) names.push_back(name);
        return names;
    }
    // The user-defaults value under `key` as plistlib reads it (repr).
    std::string storedByPlistlib(const std::string& key) {
        // The reader is a separate process that sees only the file, so values still held in memory
        // have to be written out first.
        store->synchronize();
        const testsupport::ProcessResult read = testsupport::runPython(
            "import plistlib,sys\nprint(repr(plistlib.load(open(sys.argv[1],'rb')).get(sys.argv[2])), end='')\n",
            {store->path().string(), key});
        EXPECT_EQ(read.exitCode, 0) << read.output;
        return read.output;
    }
    // A new run of the game on the same profile.
    void restart() {
        // Work still queued belongs to the old run and has to finish before the reset.
        settle();
        testsupport::resetAnalytics();
        // Moves past everything logged so far, including events the test never read, so the next
        // read starts with the new run.
        seen_ = testsupport::loggedEvents().size();  // the service's store stays with the profile
    }

    // Index in the service's log of the first event not yet returned.
    size_t seen_ = 0;
};

// startGame is what sets the key, and it is not called here, so starting a session directly has to
// fail. The maker's client refuses an empty key of its own in the same way.
TEST_F(AnalyticsFacades, TheSessionStartNeedsTheServiceKey) {
    try {
        GameAnalytics::startSessionWithFirstSession(true);
        FAIL() << "no error";
    } catch (const AnalyticsException& e) {
        EXPECT_EQ(e.name(), "Flurry ID not set");
        EXPECT_STREQ(e.what(), "flurry id is invalid");
    }
    EXPECT_THROW(ZulAnalytics::shared().startSession(""), AnalyticsException);
}

// The two one-time facades keep separate lists under separate keys and mark their events
// differently, with "OneTime_" or "[ONE TIME EVENT] ". The lists hold the bare names without the
// prefix, so changing a stored name would make existing installs send that event again.
TEST_F(AnalyticsFacades, OneTimeEventsAreSentOncePerInstallAcrossRestarts) {
    startGame(false);
    ZulCommonEvents::userDidPurchase();
    ZulCommonEvents::userDidPurchase();
    GameAnalyticsOneTimeEvents::sharedInstance().sendOneTimeEvent("Primeira vitoria_1_1");
    EXPECT_THAT(newEventNames(), ElementsAre("OneTime_UserDidPurchase", "[ONE TIME EVENT] Primeira vitoria_1_1"));
    EXPECT_EQ(storedByPlistlib("GameAnalytics_arrayWithEventsAlreadySent"), "['UserDidPurchase']");

    restart();
    startGame(false);
    ZulCommonEvents::userDidPurchase();
    GameAnalyticsOneTimeEvents::sharedInstance().sendOneTimeEvent("Primeira vitoria_1_1");
    ZulCommonEvents::ratingDisplayed();  // appended to the list loaded from the store
    // A rating display logs a plain event each time besides its one-time event, while a purchase
    // has the one-time event alone and stays silent in this second run.
    EXPECT_THAT(newEventNames(), ElementsAre("RatingDisplayed", "OneTime_RatingDisplayed"));
    EXPECT_EQ(storedByPlistlib("GameAnalytics_arrayWithEventsAlreadySent"), "['UserDidPurchase', 'RatingDisplayed']");
    EXPECT_EQ(storedByPlistlib("GameAnalyticsOneTimeEvents_arrayWithEventsAlreadySent"), "['Primeira vitoria_1_1']");
}

// The one-time event precedes the plain one at the first start and the first win; repeats log the
// plain one alone. Three starts of level 7 make the first win report 3 attempts, and the same 3 is
// stored under attemptsWorld00_Level07. A failure without a reason is sent with the text "none".
TEST_F(AnalyticsFacades, LevelAndPurchaseEventsCarryTheirParameters) {
    startGame(false);
    for (int i = 0; i < 3; ++i) ZulCommonEvents::startLevel(7);
    ZulCommonEvents::winLevel(7);
    ZulCommonEvents::winLevel(7);
    ZulCommonEvents::purchaseIapFailed("dedozedezoz.fishes100", std::nullopt);
    ZulCommonEvents::purchaseIapFailed("dedozedezoz.fishes100", std::string("cancelled by the bank"));
    ZulCommonEvents::purchaseIapCancelled("dedozedezoz.lives");
    ZulCommonEvents::restoreIapSuccess();
    EXPECT_THAT(newEvents(),
                ElementsAre(std::pair<std::string, Json>{"OneTime_StartLevel07", Json::object()},
                            std::pair<std::string, Json>{"StartLevel", {{"LevelDesc", 7}}},
                            std::pair<std::string, Json>{"StartLevel", {{"LevelDesc", 7}}},
                            std::pair<std::string, Json>{"StartLevel", {{"LevelDesc", 7}}},
                            std::pair<std::string, Json>{"OneTime_WonLevel07",
                                                         {{"attempts", 3}, {"near_misses", 1}, {"fu_factor", 3}}},
                            std::pair<std::string, Json>{"WonLevel", {{"LevelDesc", 7}}},
                            std::pair<std::string, Json>{"WonLevel", {{"LevelDesc", 7}}},
                            std::pair<std::string, Json>{"IAP_02_PaymentFailed",
                                                         {{"itemID", "dedozedezoz.fishes100"}, {"reason", "none"}}},
                            std::pair<std::string, Json>{"IAP_02_PaymentFailed",
                                                         {{"itemID", "dedozedezoz.fishes100"},
                                                          {"reason", "cancelled by the bank"}}},
                            std::pair<std::string, Json>{"IAP_02_PaymentCancelled", {{"itemID", "dedozedezoz.lives"}}},
                            std::pair<std::string, Json>{"IAP_03_RestoreOK", Json::object()}));
    const EventDataManager& data = EventDataManager::sharedInstance();
    EXPECT_EQ(data.maxUnlockedLevel(), 7);
    // The dictionary is compared whole, so an extra key would fail here too. After wins in world 0
    // it holds no entry for the highest world.
    EXPECT_EQ(storedByPlistlib("GameAnalytics_eventDataDictionary"),
              "{'attemptsWorld00_Level07': 3, 'maxUnlockedLevel': 7}");
}

// World and level are compared as a pair, world first. Winning level 2 of world 1 after level 5 of
// world 0 therefore lowers the highest level from 5 to 2, and a later win of level 1 in world 0
// changes nothing.
TEST_F(AnalyticsFacades, TheHighestLevelWonFollowsTheWorldFirst) {
    struct Step {
        int level, world;
        int maxLevel, maxWorld;
    };
    // The steps build on one another in the shared manager, so their order is part of the test.
    const Step steps[] = {{5, 0, 5, 0}, {3, 0, 5, 0}, {2, 1, 2, 1}, {1, 0, 2, 1}, {4, 1, 4, 1}};
    for (const Step& s : steps) {
        EventDataManager::sharedInstance().wonLevel(s.level, s.world);
        EXPECT_EQ(EventDataManager::sharedInstance().maxUnlockedLevel(), s.maxLevel) << s.level << " " << s.world;
        EXPECT_EQ(EventDataManager::sharedInstance().maxUnlockedWorld(), s.maxWorld);
    }
}

TEST_F(AnalyticsFacades, BackgroundHoldsTheReturnRateCheckUntilTheForeground) {
    GameAnalytics::setFlurryID("QWRTYTESTKEY");
    GameAnalytics::considerUserForRetention(true);
    GameAnalytics::startSessionWithFirstSession(true);
    settle();
    ZulAnalytics& client = ZulAnalytics::shared();
    EXPECT_FALSE(client.sessionOpenQueue().isSuspended());
    EXPECT_THAT(newEventNames(), ElementsAre("OneTime_ReturnRate_Init"));

    background();
    EXPECT_TRUE(client.sessionOpenQueue().isSuspended());
    advance(86400);  // a day later, in the background: nothing runs
    // The read settles the queues, but settle leaves a suspended queue alone, so the check stays
    // held and nothing is logged.
    EXPECT_TRUE(newEventNames().empty());
    foreground();
    EXPECT_FALSE(client.sessionOpenQueue().isSuspended());
    // The maker's event carries the short version 1.2, while the game's own return-rate event in
    // the next test carries the build version 1.2.7.
    EXPECT_THAT(newEvents(), ElementsAre(std::pair<std::string, Json>{
                                 "OneTime_ReturnRate_01",
                                 {{"appVersion", "1.2"}, {"installDate", "2013-05-15 10:00"}, {"timeZone", "UTC"}}}));
    foreground();
    EXPECT_TRUE(newEventNames().empty());  // once per install
}

// Hours since the install are divided by 24 and rounded: 35 h 59 min is just under 1.5 days and
// counts as day 1, 36 h 1 min is just over and counts as day 2. At 73 hours it is still day 3,
// which was already sent, and 192 hours is day 8, which is not in the list, so both visits log
// nothing.
TEST_F(AnalyticsFacades, TheGamesReturnRateCountsDaysRoundedAtHalfADay) {
    // Installed at 10:00 on a fresh profile: the player is counted.
    auto manager = UserRetentionManager::load();
    loop.runOnce();
    EXPECT_TRUE(manager->isUserBeingConsideredForRetention);
    EXPECT_THAT(newEventNames(), ElementsAre("Return Rate Init"));  // kept until the service's session starts

    startGame(false);
    const std::vector<int> days = {1, 2, 3, 4, 5, 6, 7, 10, 14, 21, 28, 35, 42};
    struct Visit {
        int hoursAfterInstall, minutes;
        const char* event;  // or nothing
    };
    const Visit visits[] = {
        {35, 59, "Return Rate 1"}, {36, 1, "Return Rate 2"}, {72, 0, "Return Rate 3"}, {73, 0, nullptr},
        {144, 0, "Return Rate 6"}, {192, 0, nullptr},          {240, 0, "Return Rate 10"}};
    const double installed = manager->timeInstalledApp;
    for (const Visit& v : visits) {
        // Each visit is placed relative to the install time rather than the previous visit, so the
        // rows can be read independently. They must still be in rising order, because a day
        // already sent is not sent again.
        clock.set(installed + v.hoursAfterInstall * 3600.0 + v.minutes * 60.0);
        // The manager is called directly instead of through foreground(), so the maker's
        // return-rate check is not triggered and each visit yields at most the game's event.
        manager->userHasEnteredApplicationWithTimeToSendEvent(days);
        const auto events = newEvents();
        if (v.event == nullptr) {
            EXPECT_TRUE(events.empty()) << v.hoursAfterInstall;
            continue;
        }
        ASSERT_EQ(events.size(), 1u) << v.hoursAfterInstall;
        EXPECT_EQ(events[0].first, v.event);
        EXPECT_EQ(events[0].second, (Json{{"appVersion", "1.2.7"}, {"installDate", "2013-05-15 10:00"}, {"timeZone", "UTC"}}));
    }
    loop.runOnce();

    // The archive keeps the days sent, and the next run reads it back.
    const testsupport::ProcessResult read = testsupport::runPython(
        "import plistlib,sys\n"
        "a = plistlib.load(open(sys.argv[1],'rb'))\n"
        "o = a['$objects']\n"
        "me = o[a['$top']['root'].data]\n"
        "me = o[me['NS.objects'][0].data] if 'NS.objects' in me else me\n"
        "print(me['isUserBeingConsideredForRetention'], end='')\n",
        {(profile.path() / "Documents" / "UserRetentionManager.plist").string()});
    // The script above follows the keyed archive's references: from the root entry in $top into
    // the $objects table, and one step further through NS.objects if the root is a container.
    EXPECT_EQ(read.exitCode, 0) << read.output;
    EXPECT_EQ(read.output, "True");
    auto again = UserRetentionManager::load();
    // The five are days 1, 2, 3, 6 and 10; the two silent visits added none. Days are stored as
    // strings, hence the lookup of "6".
    EXPECT_EQ(again->eventsSend.size(), 5u);
    EXPECT_EQ(again->eventsSend.count("6"), 1u);
    EXPECT_FALSE(again->considerNewUserOfApp);
}

TEST_F(AnalyticsFacades, DaySixIsTheGamesAloneAndAnUpgradeIsNeverCounted) {
    // Day 6: the game's list has it, the maker's does not.
    startGame(true);
    auto manager = UserRetentionManager::load();
    // Discards the events logged at the start so that the next read shows day 6 alone.
    newEvents();
    advance(6 * 86400);
    // Gives the maker's check its chance on day 6. Had it sent anything, the exact match below
    // would fail on the extra event.
    foreground();
    manager->userHasEnteredApplicationWithTimeToSendEvent({1, 2, 3, 4, 5, 6, 7});
    EXPECT_THAT(newEventNames(), ElementsAre("Return Rate 6"));
    loop.runOnce();

    // An install that already had a progress file when these managers first ran.
    restart();
    // The game manager's archive, UserRetentionManager.plist, lies in this folder and goes with
    // it, so the next load finds no earlier state.
    std::filesystem::remove_all(profile.path() / "Documents");
    std::filesystem::create_directories(profile.path() / "Documents");
    testsupport::writeFile(profile.path() / "Documents" / "nometres.plist", "<plist/>");
    // With these two defaults gone as well, the progress file is the only remaining sign that the
    // game was installed before.
    store->removeObject("RetentionManager_timeInstalledApp");
    store->removeObject("RetentionManager_isUserBeingConsideredForRetention");
    auto upgraded = UserRetentionManager::load();
    startGame(true);  // the progress file reads as lost: the shell would say first session
    // startGame(true) asked for the player to be counted, yet both managers, the client and the
    // A/B tests must all treat the player as an existing one: the progress file outweighs the
    // caller's flag.
    EXPECT_FALSE(upgraded->isUserBeingConsideredForRetention);
    EXPECT_FALSE(ZulUserRetentionManager::sharedInstance().isUserBeingConsideredForRetention());
    EXPECT_FALSE(ZulAnalytics::shared().isInstallUser());
    EXPECT_FALSE(ZoraduvAROverEvedeza::sharedABTestManager().newUserOfApp());
    // Each day tries both paths: foreground() for the maker's manager and the direct call for the
    // game's. Days 1 to 7 must stay silent in both.
    for (int day = 1; day <= 7; ++day) {
        advance(86400);
        foreground();
        upgraded->userHasEnteredApplicationWithTimeToSendEvent({1, 2, 3, 4, 5, 6, 7});
    }
    EXPECT_THAT(newEventNames(), ::testing::IsEmpty());
    loop.runOnce();
}

// Steps of 2, 4 and 0.5 seconds give an average of 6.5 / 3, about 2.17. The shortest step comes
// last, so the last and the smallest value are both 0.5 while the longest stays at 4.
TEST_F(AnalyticsFacades, TimeMeasuresKeepLastAverageLongestAndShortest) {
    PerformanceManager& manager = PerformanceManager::sharedPerformanceManager();
    manager.finishMeasure("OpenApp", false);  // never started: nothing
    EXPECT_FALSE(manager.unitNamed("OpenApp"));
    for (double seconds : {2.0, 4.0, 0.5}) {
        manager.startMeasure("OpenApp");
        // Called for its waiting, not its result. Otherwise the start might read the clock after
        // the advance below, and the measured step would come out too short.
        manager.unitNamed("OpenApp");  // the start has run
        clock.advance(seconds);
        manager.finishMeasure("OpenApp", true);
    }
    manager.finishMeasure("OpenApp", false);  // a second finish changes nothing
    const std::optional<PerformanceUnit> unit = manager.unitNamed("OpenApp");
    ASSERT_TRUE(unit);
    EXPECT_EQ(unit->numberOfRepetitions, 3);
    EXPECT_DOUBLE_EQ(unit->lastStep, 0.5);
    EXPECT_DOUBLE_EQ(unit->average, 6.5 / 3);
    EXPECT_DOUBLE_EQ(unit->max, 4.0);
    EXPECT_DOUBLE_EQ(unit->min, 0.5);
    // A finished measure has its start time cleared, and the extra finish above has left the count
    // at 3.
    EXPECT_EQ(unit->timeStarted, 0);
}

// Provider names are matched with their exact case: "chartboost" has a code, "Chartboost" has
// none, and an absent provider stays absent.
TEST_F(AnalyticsFacades, AdEventCodes) {
    EXPECT_EQ(AdsControllerEvents::providerCode(std::string("chartboost")), "cb");
    EXPECT_EQ(AdsControllerEvents::providerCode(std::string("global")), "any");
    EXPECT_EQ(AdsControllerEvents::providerCode(std::string("vungle")), "vu");
    EXPECT_EQ(AdsControllerEvents::providerCode(std::string("Chartboost")), std::nullopt);
    EXPECT_EQ(AdsControllerEvents::providerCode(std::nullopt), std::nullopt);
    // The position in each table is the numeric event value, so reordering the event enums would
    // change the codes sent. Values without a code of their own give "u", as -1 does below.
    const char* interstitial[] = {"r", "i", "f", "c", "d", "u", "u", "u"};
    const char* video[] = {"r", "i", "v", "f", "rs", "rf", "c", "d", "u"};
    for (int event = 0; event < 8; ++event) {
        EXPECT_EQ(AdsControllerEvents::eventCode(event), interstitial[event]) << event;
        EXPECT_EQ(AdsControllerEvents::bannerEventCode(event), interstitial[event]) << event;
    }
    for (int event = 0; event < 9; ++event) EXPECT_EQ(AdsControllerEvents::videoEventCode(event), video[event]) << event;
    EXPECT_EQ(AdsControllerEvents::eventCode(-1), "u");
    startGame(false);
    // Empties the log of session-start events, so that the later check for no events concerns the
    // ad calls alone.
    newEvents();
    AdsControllerEvents::trackInterstitialAdEvent(AdEventImpression, std::string("GameOver"), std::string("chartboost"));
    AdsControllerEvents::trackBannerAdEvent(AdEventClick, std::nullopt, std::nullopt);
    AdsControllerEvents::trackVideoAdEvent(VideoAdEventWatched, std::string("applovin"));
    EXPECT_TRUE(newEvents().empty());  // ad events go to the maker's client only
}

TEST(AnalyticsLabels, RangeLabels) {
    // The counts sit on the edges of the ranges: 4 still belongs to "2 - 4" and 5 opens "5 - 9";
    // 9999 is the last value with an upper bound and 10000 the first without.
    const std::pair<long long, const char*> counts[] = {{-1, "< 0"},        {0, "0"},           {1, "1"},
                                                        {4, "2 - 4"},       {5, "5 - 9"},       {19, "10 - 19"},
                                                        {20, "20 - 49"},    {99, "50 - 99"},    {299, "100 - 299"},
                                                        {300, "300 - 999"}, {9999, "1000 - 9999"}, {10000, ">= 10000"}};
    for (const auto& [n, label] : counts) EXPECT_EQ(DoroduvOzurOzorevize::stringWithN(n), label) << n;
    // The lower bound belongs to its range, so 0.01 gives "0.01 - 0.02" and 10.0 gives ">= 10.0".
    // The steps widen from 0.07 on, which puts 0.09 in "0.07 - 0.1". Negative times have no label
    // of their own and share the lowest one.
    const std::pair<float, const char*> times[] = {{0.005f, "< 0.01"},    {0.01f, "0.01 - 0.02"}, {0.065f, "0.06 - 0.07"},
                                                   {0.09f, "0.07 - 0.1"}, {0.5f, "0.5 - 1.0"},    {9.9f, "5.0 - 10.0"},
                                                   {10.0f, ">= 10.0"},    {-1.0f, "< 0.01"}};
    for (const auto& [t, label] : times) EXPECT_EQ(DoroduvOzurOzorevize::stringWithNPrecision(t), label) << t;
    // NaN compares false with every bound, so it cannot be placed by comparisons and has its own
    // label.
    EXPECT_EQ(DoroduvOzurOzorevize::stringWithNPrecision(std::nanf("")), "nao pertence a R");
}

}  // namespace
