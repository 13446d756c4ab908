// A play session as a player meets it, with the game's analytics going to a real vantoro-cloud:
// the application on the headless host starts, two levels of world 1 are raced to the finish
// through the game screen, the super penguin is bought in the shop (the store stand-in answering
// "buy"), and the game goes to the background and comes back after 10 s (the same analytics
// session) and after 20 s (a new one). What reached the sink is read back by Python's json:
// the batches, the sessions and their close, the events with their parameters and the flow; and
// the analytics service's own events.
#include "shell_fixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "app/MainMenuViewController.h"
#include "app/PlayMenuViewController.h"
#include "app/WorldViewController.h"
#include "gamecore/screens/GameViewController.h"
#include "gamecore/screens/PauseViewController.h"
#include "progression/screens/NewBikeAnimationViewController.h"
#include "progression/OfferPenguinManager.h"
#include "progression/screens/OfferPenguinViewController.h"
#include "services/remote_config/RemoteConfig.h"
#include "platform/core/calendar.h"
#include "platform/net/reachability.h"
#include "platform/services/analytics_service.h"
#include "platform/services/store.h"
#include "progression/screens/ShopViewController.h"
#include "services/analytics/ZulAnalytics.h"
#include "support/analytics_events.h"
#include "support/cloud_process.h"
#include "support/python.h"

namespace {

using platform::Json;

// The sink comes first: the harness is made pointing at it.
struct AnalyticsSink {
    testsupport::CloudProcess cloud;
};

testsupport::AppHarness::Options sentTo(const testsupport::CloudProcess& cloud) {
    testsupport::AppHarness::Options options;
    options.framesPerSecond = 20;  // the races run on fewer, cheaper frames
    options.fileServerURL = cloud.url();
    options.analyticsServerDomain = "localhost:" + std::to_string(cloud.port());
    options.analyticsServiceURL = cloud.url("/analytics-service/v1/events");
    return options;
}

using testsupport::fieldNames;
using testsupport::recordsOfKind;

class AnalyticsPlay : protected AnalyticsSink, public shelltest::ShellTest {
protected:
    AnalyticsPlay() : ShellTest(sentTo(cloud)) {}

    void SetUp() override {
        ShellTest::SetUp();
        platform::Reachability::shared().setReachable(true);
    }
    void TearDown() override {
        if (delegate().controladorLoja) delegate().controladorLoja->setStore(nullptr);
        platform::Store::resetShared();
        ShellTest::TearDown();
    }

    platform::ViewController* top() { return app.window().topViewController(); }
    GameViewController& game() { return *delegate().controladorJogo; }
    // Seconds since 1970 on the game's clock, as the analytics write them.
    std::int64_t now() { return static_cast<std::int64_t>(std::floor(app.host().now() + platform::kReferenceDateUnixSeconds)); }

    void press(const std::string& name) {
        ASSERT_TRUE(app.tap(name)) << "no button " << name << " to press on " << top()->layoutOwnerName();
        app.advance(0.5);
    }
    // Holds the finger down from the first touch to the level-cleared overlay; the time the
    // overlay came up.
    std::int64_t raceToTheFinish() {
        const platform::Point middle = app.window().bounds().center();
        const int finger = app.host().touchDown(middle);
        for (double t = 0; t < 120 && !game().fimDaFaseViewVisible; t += 0.25) app.advance(0.25);
        app.host().touchUp(finger, middle);
        EXPECT_TRUE(game().fimDaFaseViewVisible) << "the level was not cleared";
        const std::int64_t cleared = now();
        app.advance(1.1);
        return cleared;
    }
    // Lets the analytics' own queues (and their uploads to the sink) finish what was asked; the
    // game's clock does not move meanwhile.
    void settle() {
        ZulAnalytics& client = ZulAnalytics::shared();
        client.waitUntilIdle();
        if (!client.sessionOpenQueue().isSuspended()) client.sessionOpenQueue().drain();
        client.waitUntilIdle();
        platform::AnalyticsService::shared().waitUntilIdle();
        app.advance(0);
    }
    // The analytics service's events the sink kept, as Python's json reads
    // `vantoro-cloud analytics --service`.
    Json serviceEventsReadByPython() {
        const testsupport::ProcessResult printed = testsupport::runCommand(
            {testsupport::CloudProcess::program().string(), "analytics", "--service", "--data-dir", cloud.dataDir().string()});
        EXPECT_EQ(printed.exitCode, 0) << printed.output;
        const testsupport::ProcessResult read = testsupport::runCommand(
            {"python3", "-c", "import json, sys\nprint(json.dumps([json.loads(l) for l in sys.stdin.read().splitlines()]))\n"},
            printed.output);
        EXPECT_EQ(read.exitCode, 0) << read.output;
        return platform::parseJson(read.output).value_or(Json::array());
    }
};

TEST_F(AnalyticsPlay, TwoLevelsAPurchaseAndTwoReturnsReachTheSinkAsTheirSessionsAndEvents) {
    // Start: a new player on the main menu.
    ASSERT_TRUE(app.start(delegate()));
    const std::int64_t t0 = now();
    const double launched = app.host().now();
    app.advance(0.5);
    ASSERT_EQ(top(), static_cast<platform::ViewController*>(delegate().controladorMainMenu));
    platform::Store::shared().setAnswer(platform::StoreAnswer::Buy);

    // Levels 1 and 2 of world 1, raced with the finger.
    press("playButton");
    press("world1Button");
    press("fase1Button");
    press("helpPlayButton");
    ASSERT_EQ(top(), &game());
    const std::int64_t wonFirst = raceToTheFinish();
    press("botaoNext");
    raceToTheFinish();
    ASSERT_TRUE(delegate().recordsJogo->isUnlockedFase(3, 1));

    // To the shop by the menus; the super penguin, bought.
    ASSERT_TRUE(app.tap("menuButton"));
    app.advance(0.5);
    ASSERT_EQ(top(), delegate().controladorMainMenu->controladorPlayMenu->controladorMundo.get());
    press("backButton");
    press("shopButton");
    ShopViewController& shop = *delegate().controladorLoja;
    ASSERT_EQ(top(), static_cast<platform::ViewController*>(&shop));
    // Its cards scrolled by the finger until the super penguin's button shows, then pressed.
    const platform::Rect screen = app.window().bounds();
    bool pressed = false;
    for (int i = 0; i < 8 && !(pressed = app.tap("superPenguinButton")); ++i) {
        app.host().drag({screen.maxX() * 0.8f, screen.midY()}, {screen.maxX() * 0.2f, screen.midY()});
        app.advance(0.5);
    }
    ASSERT_TRUE(pressed) << "the super penguin's card never came on screen";
    app.advance(1);
    app.saveSnapshot("analytics_shop_bought");
    ASSERT_TRUE(shop.comprouSuperPenguin) << log.all();
    settle();

    // Away 10 s: the same session goes on; away 20 s: a new one.
    app.application().enterBackground();
    settle();
    const std::int64_t away1 = now();
    app.advance(10);
    app.application().becomeActive();
    settle();
    const std::int64_t back1 = now();
    app.advance(5);
    app.application().enterBackground();
    settle();
    const std::int64_t away2 = now();
    app.advance(20);
    app.application().becomeActive();
    settle();
    const std::int64_t back2 = now();
    const double sinceLaunch = app.host().now() - launched;

    const Json uploads = testsupport::analyticsUploadsReadByPython(cloud.dataDir());
    ASSERT_GE(uploads.size(), 3u) << uploads.dump(1) << log.all();
    std::vector<Json> records;
    std::vector<std::int64_t> numbers;
    std::string installId;
    for (const Json& upload : uploads) {
        const Json& headers = upload["headers"];
        if (installId.empty()) installId = headers["x-install-id"];
        EXPECT_EQ(headers["app"], "com-kivora-vantoro");
        EXPECT_EQ(headers["x-install-id"], installId);
        EXPECT_EQ(headers["x-client-version"], "iOS_2.1.16");
        ASSERT_EQ(upload["lines"][0]["dt"], "h") << upload.dump(1);
        for (const Json& line : upload["lines"]) {
            records.push_back(line);
            if (line["dt"] == "h") numbers.push_back(line["seq"]);
        }
    }
    // Every batch once, numbered from 1 (a new install) in the order sent.
    for (std::size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], static_cast<std::int64_t>(i) + 1);

    // Headers: the device and application attributes, the identifiers of a first install today.
    for (const Json& header : recordsOfKind(records, "h")) {
        EXPECT_EQ(fieldNames(header), (std::vector<std::string>{"seq", "pa", "dt", "u", "attrs", "ids"}));
        EXPECT_EQ(header["pa"], t0);
        EXPECT_EQ(header["attrs"]["iu"], installId);
        EXPECT_EQ(header["attrs"]["au"], "com-kivora-vantoro");
        EXPECT_EQ(header["ids"], (Json{{"activation_date", platform::utcDay(app.host().now())}, {"dd", "1"},
                                       {"fiu", installId}}));
    }

    // Two sessions: the one of the launch, resumed after 10 s away, and the one after 20 s away.
    const std::vector<Json> openings = recordsOfKind(records, "s");
    ASSERT_EQ(openings.size(), 2u) << log.all();
    EXPECT_EQ(openings[0]["nth"], 1);
    EXPECT_EQ(openings[0]["ct"], t0);
    EXPECT_EQ(openings[0]["dd"], "1");
    EXPECT_EQ(openings[0]["sl"], "0");
    EXPECT_EQ(fieldNames(openings[1]), (std::vector<std::string>{"dt", "u", "ct", "nth", "sl"}));  // the same day
    EXPECT_EQ(openings[1]["nth"], 2);
    EXPECT_EQ(openings[1]["ct"], back2);
    EXPECT_THAT(openings[1]["sl"].get<std::string>(),  // whole seconds since the first opening
                ::testing::AnyOf(std::to_string(static_cast<std::int64_t>(std::floor(sinceLaunch))),
                                 std::to_string(static_cast<std::int64_t>(std::ceil(sinceLaunch)))));
    const std::string first = openings[0]["u"], second = openings[1]["u"];
    ASSERT_NE(first, second);
    // The first session's close went out when the second opened, before it; it counts the time
    // in the game, 10 s away left out.
    const std::vector<Json> closes = recordsOfKind(records, "c");
    ASSERT_EQ(closes.size(), 1u);
    EXPECT_EQ(fieldNames(closes[0]), (std::vector<std::string>{"dt", "su", "u", "ss", "cta", "ct", "ctl", "fl"}));
    EXPECT_EQ(closes[0]["su"], first);
    EXPECT_EQ(closes[0]["ss"], t0);
    EXPECT_EQ(closes[0]["cta"], (away1 - t0) + (away2 - back1));
    EXPECT_EQ(closes[0]["ct"], away2);
    EXPECT_EQ(closes[0]["ctl"], away2 - t0);
    EXPECT_EQ(closes[0]["fl"], Json::array());
    const auto at = [&](const Json& r) { return std::find(records.begin(), records.end(), r) - records.begin(); };
    EXPECT_LT(at(closes[0]), at(openings[1]));

    // The events: each in the session open when it happened, with the client's fields.
    const std::vector<Json> events = recordsOfKind(records, "e");
    std::vector<std::string> names;
    std::int64_t previous = t0;
    for (const Json& e : events) {
        names.push_back(e["n"]);
        EXPECT_GE(e["ct"], previous) << e.dump();
        previous = e["ct"];
        EXPECT_EQ(e["su"], e["ct"].get<std::int64_t>() < back2 ? first : second) << e.dump();
        EXPECT_EQ(e["au"], "com-kivora-vantoro");
        EXPECT_EQ(e["v"], "0.00") << e.dump();
        EXPECT_EQ(fieldNames(e), e.contains("attrs")
                               ? (std::vector<std::string>{"dt", "u", "au", "su", "n", "v", "ct", "attrs"})
                               : (std::vector<std::string>{"dt", "u", "au", "su", "n", "v", "ct"}))
            << e.dump();
    }
    // Those of the levels and the purchase, in the order played.
    const std::vector<std::string> played = {"OneTime_ReturnRate_Init",
                                             "OneTime_StartLevel01",
                                             "StartLevel",
                                             "OneTime_WonLevel01",
                                             "WonLevel",
                                             "OneTime_StartLevel02",
                                             "StartLevel",
                                             "OneTime_WonLevel02",
                                             "WonLevel",
                                             "OneTime_UserDidPurchase",
                                             "IAP_02_PaymentOK_dedozedezoz.superPenguin",
                                             "iap"};
    std::vector<Json> ours;
    for (const Json& e : events) {
        if (std::find(played.begin(), played.end(), e["n"]) != played.end()) ours.push_back(e);
    }
    std::vector<std::string> oursNames;
    for (const Json& e : ours) oursNames.push_back(e["n"]);
    ASSERT_EQ(oursNames, played) << ::testing::PrintToString(names);
    EXPECT_EQ(ours[2]["attrs"], (Json{{"LevelDesc", "1"}}));
    EXPECT_FALSE(ours[1].contains("attrs"));
    EXPECT_EQ(ours[3]["attrs"], (Json{{"attempts", "1"}, {"fu_factor", "1"}, {"near_misses", "1"}}));
    EXPECT_GE(ours[3]["ct"], wonFirst - 1);  // the race's end (written by the client a moment later)
    EXPECT_EQ(ours[4]["attrs"], (Json{{"LevelDesc", "1"}}));
    EXPECT_EQ(ours[6]["attrs"], (Json{{"LevelDesc", "2"}}));
    EXPECT_EQ(ours[7]["attrs"], (Json{{"attempts", "1"}, {"fu_factor", "1"}, {"near_misses", "1"}}));
    EXPECT_EQ(ours[10]["attrs"], (Json{{"itemID", "dedozedezoz.superPenguin"}}));
    EXPECT_EQ(ours[11]["attrs"], (Json{{"i", "dedozedezoz.superPenguin"}}));  // the shop gives no value
    EXPECT_FALSE(ours[11].contains("sv"));

    // The flow of each session: the new entries of each upload, the earlier ones after them.
    for (const std::string& session : {first, second}) {
        const std::int64_t start = session == first ? t0 : back2;
        Json sent = Json::array(), expected = Json::array();
        for (const Json& e : events) {
            if (e["su"] == session) expected.push_back(Json{{"e", e["n"]}});
        }
        for (const Json& flow : recordsOfKind(records, "f")) {
            if (flow["ss"] != start) continue;
            EXPECT_EQ(fieldNames(flow), (std::vector<std::string>{"dt", "u", "ss", "nw", "od"}));
            EXPECT_EQ(flow["od"], sent);
            for (const Json& entry : flow["nw"]) sent.push_back(entry);
        }
        EXPECT_EQ(sent, expected) << session;
    }

    // The analytics service: the first session's events, but the purchase record, which is the
    // maker's alone, one for one with the same parameters (numbers kept as numbers there). Only
    // what was logged before the service's session started has no session.
    const Json service = serviceEventsReadByPython();
    std::vector<Json> plain;
    for (const Json& e : events) {
        if (e["su"] == first && e["n"] != "iap") plain.push_back(e);
    }
    std::vector<Json> logged;
    std::set<std::string> sessions;
    std::vector<std::string> beforeSession;
    for (const Json& e : service) {
        if (e["session"] == "") {
            EXPECT_TRUE(logged.empty()) << e.dump();
            beforeSession.push_back(e["name"]);
            continue;
        }
        sessions.insert(e["session"].get<std::string>());
        logged.push_back(e);
    }
    EXPECT_THAT(beforeSession, ::testing::Contains("Return Rate Init"));
    EXPECT_EQ(sessions.size(), 1u);
    ASSERT_EQ(logged.size(), plain.size()) << service.dump(1);
    for (std::size_t i = 0; i < plain.size(); ++i) {
        EXPECT_EQ(logged[i]["name"], plain[i]["n"]);
        Json asText = Json::object();
        for (const auto& [name, value] : logged[i]["parameters"].items())
            asText[name] = value.is_string() ? value.get<std::string>() : value.dump();
        EXPECT_EQ(asText, plain[i].value("attrs", Json::object())) << logged[i].dump();
    }
    for (const Json& e : logged) {
        if (e["name"] == "StartLevel") {
            EXPECT_TRUE(e["parameters"]["LevelDesc"].is_number_integer()) << e.dump();
        }
    }

    // Nothing is left behind in the client's store but the second session's close; no
    // identifier went to the log.
    const testsupport::ProcessResult kept = testsupport::runPython(
        "import sqlite3, sys\nprint(sqlite3.connect(sys.argv[1]).execute('SELECT COUNT(*) FROM blobs').fetchone()[0])\n",
        {ZulAnalytics::storeFile().string()});
    EXPECT_EQ(kept.output, "0\n");
    EXPECT_THAT(log.all(), ::testing::Not(::testing::HasSubstr(installId)));
}

// Events a player's moves send, as the sink keeps them: the penguin offer's funnel (a pause is not
// "Closed Offer", nor is a failed purchase from it), the shop opened through "Use it" ("Open Shop:
// Use it", once) and the game-over screen's "mostrou" for the recommended penguin, with or without
// an offer.
TEST_F(AnalyticsPlay, TheOfferFunnelUseItAndTheRecommendedPenguinReachTheSinkAsTheyHappen) {
    delegate().setLaunchChoice(PlayChoice{1, 7, {}});
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.5);
    GameViewController& tela = game();
    ShopViewController& shop = *delegate().controladorLoja;
    const platform::Point middle = app.window().bounds().center();

    // The penguin offer slides in over a waiting level; the player pauses: no "Closed Offer".
    RemoteConfig::sharedInstance().useRecommendedPenguinBanner = 1;
    for (int i = 0; i < 4; ++i) OfferPenguinManager::getInstance().failedLevel(7, 1);
    app.tapAt(middle);
    app.advance(0.5);
    tela.retry();
    app.advance(0.5);
    ASSERT_TRUE(tela.offerController);
    const std::string offered = tela.offerController->productToOfferId;
    press("pauseButton");
    tela.controladorPause->resumeGame();
    app.advance(0.5);
    // Again, and this time its purchase fails at the store: "Purchased Cancelled" alone.
    for (int i = 0; i < 4; ++i) OfferPenguinManager::getInstance().failedLevel(7, 1);
    app.tapAt(middle);
    app.advance(0.5);
    tela.retry();
    app.advance(0.5);
    ASSERT_TRUE(tela.offerController);
    platform::Store::shared().setAnswer(platform::StoreAnswer::Fail);
    press("btnGetIt");
    app.advance(1);
    while (app.topAlert()) app.answerAlert(app.topAlert()->backButtonIndex());
    if (top() == tela.controladorPause.get()) tela.controladorPause->resumeGame();
    app.advance(0.5);

    // The game-over screen with the recommended penguin, then with nothing left to offer.
    RemoteConfig::sharedInstance().isRecommendedPenguinEnabled = true;
    app.tapAt(middle);
    tela.gameOver();
    app.advance(1);
    tela.controladorPause->restart();
    app.advance(0.5);
    shop.comprouKidsMode = shop.comprouSuperPenguin = shop.comprouMagicPenguin = true;
    app.tapAt(middle);
    tela.gameOver();
    app.advance(1);
    tela.controladorPause->restart();
    app.advance(0.5);

    // A new outfit's "Use it" opens the shop from the game screen.
    shop.hasCompletedAchievementGroup("kAchivGroupEasyBike");
    app.advance(3.5);
    ASSERT_TRUE(shop.unlockAnimation);
    shop.unlockAnimation->pressedUseIt();
    app.advance(1);
    EXPECT_EQ(top(), static_cast<platform::ViewController*>(&shop));
    // The game leaves the foreground: the service sends what it kept.
    app.application().enterBackground();
    settle();

    std::vector<std::string> names;
    for (const Json& e : serviceEventsReadByPython()) names.push_back(e["name"].get<std::string>());
    auto count = [&](const std::string& name) { return std::count(names.begin(), names.end(), name); };
    SCOPED_TRACE(::testing::PrintToString(names));
    EXPECT_EQ(count("[OFFERBIKE] 01. Impression - " + offered), 2);
    EXPECT_EQ(count("[OFFERBIKE] 05. Purchased Cancelled - " + offered), 1);
    EXPECT_EQ(count("[OFFERBIKE] 02. Closed Offer - " + offered), 0);
    EXPECT_EQ(count("Recommended: dedozedezoz.kidsMode: mostrou"), 1);
    EXPECT_EQ(count("Recommended: mostrou"), 1);
    EXPECT_EQ(count("Open Shop: Use it"), 1);
}

}  // namespace
