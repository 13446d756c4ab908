// The maker's analytics client against a real vantoro-cloud: a play session's uploads read back
// by Python's gzip and json, record by record and field by field; sessions resumed within 15 s;
// what each server answer does to the batches; a reinstall that keeps the keychain; the install
// attribution.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "analytics_fixture.h"
#include "base/ZulFileSaver.h"
#include "platform/core/calendar.h"
#include "platform/device/device_profile.h"
#include "platform/net/reachability.h"
#include "platform/services/pasteboard.h"
#include "services/analytics/GameAnalytics.h"
#include "services/analytics/ZulAnalytics.h"
#include "services/analytics/ZulCommonEvents.h"
#include "services/analytics/zul_analytics_upload.h"
#include "support/analytics_events.h"
#include "support/python.h"

using platform::Json;

namespace {

using testsupport::fieldNames;
using testsupport::recordsOfKind;

std::int64_t unixTime(double reference) { return static_cast<std::int64_t>(reference + platform::kReferenceDateUnixSeconds); }

class AnalyticsSession : public AnalyticsFixture {};

TEST_F(AnalyticsSession, APlaySessionUploadsBatchesWithEveryRecordFieldByField) {
    const std::int64_t t0 = unixTime(clock.now());
    startGame(true);
    for (int level = 1; level <= 2; ++level) {
        ZulCommonEvents::startLevel(level);
        advance(30);
        ZulCommonEvents::winLevel(level);
    }
    ZulCommonEvents::purchaseIapSuccess("dedozedezoz.fishes100");  // as the shop reports a purchase
    settle();
    background();          // t0 + 60
    advance(10);
    foreground();          // resumed: the same session
    advance(5);
    background();          // t0 + 75
    advance(20);
    foreground();          // a new session; the first one's close goes out
    settle();

    const Json uploads = uploadsReadByPython();
    ASSERT_EQ(uploads.size(), 3u) << uploads.dump(1) << log.all();

    // Every upload: the client's headers, one batch a body.
    std::string installId;
    for (const Json& upload : uploads) {
        const Json& headers = upload["headers"];
        EXPECT_EQ(headers["app"], "com-kivora-vantoro");
        EXPECT_EQ(headers["x-client-version"], "iOS_2.1.16");
        EXPECT_EQ(headers["ll-first-session"], 0);
        if (installId.empty()) installId = headers["x-install-id"];
        EXPECT_EQ(headers["x-install-id"], installId);
        EXPECT_EQ(upload["lines"][0]["dt"], "h");
    }

    // The first batch: header number 1 with the device attributes and the identifiers, then the
    // session opening.
    const Json& first = uploads[0]["lines"];
    const Json& header = first[0];
    EXPECT_EQ(header["seq"], 1);
    EXPECT_EQ(header["pa"], t0);
    const Json& attrs = header["attrs"];
    EXPECT_EQ(fieldNames(header), (std::vector<std::string>{"seq", "pa", "dt", "u", "attrs", "ids"}));
    EXPECT_EQ(header["@attrs"], (Json{"dt", "iu", "au", "av", "lv", "dp", "dov", "dmo", "dmem", "dll", "dlc", "dc",
                                      "tz", "wmac"}));
    EXPECT_EQ(attrs["dt"], "a");
    EXPECT_EQ(attrs["iu"], installId);
    EXPECT_EQ(attrs["au"], "com-kivora-vantoro");
    EXPECT_EQ(attrs["av"], "1.2 (1.2.7)");
    EXPECT_EQ(attrs["lv"], "iOS_2.1.16");
    EXPECT_EQ(attrs["dp"], platform::DeviceProfile::current().model);
    EXPECT_EQ(attrs["dov"], platform::DeviceProfile::current().systemVersion);
    EXPECT_TRUE(attrs["dmem"].is_number_integer());
    EXPECT_EQ(attrs["dlc"], "Brazil");
    EXPECT_EQ(attrs["dc"], "BR");
    EXPECT_EQ(attrs["tz"], 0);
    EXPECT_THAT(attrs["wmac"].get<std::string>(), ::testing::MatchesRegex("[0-9a-f]{40}"));
    EXPECT_EQ(header["ids"], (Json{{"activation_date", "2013-05-15"}, {"dd", "1"}, {"fiu", installId}}));
    const Json& opening = first[1];
    EXPECT_EQ(fieldNames(opening), (std::vector<std::string>{"dt", "u", "ct", "nth", "dd", "sl"}));
    EXPECT_EQ(opening["dt"], "s");
    EXPECT_EQ(opening["ct"], t0);
    EXPECT_EQ(opening["nth"], 1);
    EXPECT_EQ(opening["dd"], "1");
    EXPECT_EQ(opening["sl"], "0");
    const std::string session = opening["u"];

    // The events of the play (in the first batches), then the flow of the session.
    EXPECT_EQ(uploads[1]["lines"][0]["seq"], 2);
    std::vector<Json> all;
    for (int i = 0; i < 2; ++i) {
        for (const Json& line : uploads[i]["lines"]) all.push_back(line);
    }
    std::vector<Json> events = recordsOfKind(all, "e");
    std::vector<std::string> names;
    for (const Json& e : events) names.push_back(e["n"]);
    EXPECT_EQ(names, (std::vector<std::string>{"OneTime_ReturnRate_Init", "OneTime_StartLevel01", "StartLevel",
                                               "OneTime_WonLevel01", "WonLevel", "OneTime_StartLevel02", "StartLevel",
                                               "OneTime_WonLevel02", "WonLevel", "IAP_02_PaymentOK_dedozedezoz.fishes100",
                                               "iap", "OneTime_UserDidPurchase"}));
    ASSERT_EQ(events.size(), 12u);
    for (const Json& e : events) {
        EXPECT_EQ(fieldNames(e).size(), e.contains("attrs") ? 8u : 7u) << e.dump();
        EXPECT_EQ(fieldNames(e)[4], "n");
        EXPECT_EQ(e["au"], "com-kivora-vantoro");
        EXPECT_EQ(e["su"], session);
        EXPECT_EQ(e["v"], "0.00");
        EXPECT_FALSE(e.contains("sv")) << e.dump();
    }
    EXPECT_EQ(fieldNames(events[2]), (std::vector<std::string>{"dt", "u", "au", "su", "n", "v", "ct", "attrs"}));
    EXPECT_EQ(events[2]["attrs"], (Json{{"LevelDesc", "1"}}));
    EXPECT_EQ(events[3]["attrs"], (Json{{"attempts", "1"}, {"fu_factor", "1"}, {"near_misses", "1"}}));
    EXPECT_EQ(events[3]["ct"], t0 + 30);
    EXPECT_EQ(events[9]["attrs"], (Json{{"itemID", "dedozedezoz.fishes100"}}));
    EXPECT_EQ(events[10]["attrs"], (Json{{"i", "dedozedezoz.fishes100"}}));  // a purchase without value
    EXPECT_FALSE(events[11].contains("attrs"));
    // The session's flow goes out with the batch that follows its events; the return-rate check
    // runs beside the opening upload, so its event may already start a flow in the first batch.
    // Each flow carries what the earlier ones held.
    const std::vector<Json> flows = recordsOfKind(all, "f");
    ASSERT_THAT(flows.size(), ::testing::AllOf(::testing::Ge(1u), ::testing::Le(2u)));
    Json flowed = Json::array();
    for (const Json& flow : flows) {
        EXPECT_EQ(fieldNames(flow), (std::vector<std::string>{"dt", "u", "ss", "nw", "od"}));
        EXPECT_EQ(flow["ss"], t0);
        EXPECT_EQ(flow["od"], flowed);
        for (const Json& entry : flow["nw"]) flowed.push_back(entry);
    }
    ASSERT_EQ(flowed.size(), events.size());
    EXPECT_EQ(flowed[0], (Json{{"e", "OneTime_ReturnRate_Init"}}));
    EXPECT_EQ(flowed[1], (Json{{"e", "OneTime_StartLevel01"}}));
    EXPECT_TRUE(recordsOfKind(all, "c").empty());  // the close waits in the store
    EXPECT_EQ(recordsOfKind(all, "s").size(), 1u);

    // The third batch, after 20 s away: the first session's close, then the second session.
    const Json& third = uploads[2]["lines"];
    EXPECT_EQ(third[0]["seq"], 3);
    const std::vector<Json> closes = recordsOfKind(third, "c");
    ASSERT_EQ(closes.size(), 1u) << third.dump(1);
    EXPECT_EQ(fieldNames(closes[0]), (std::vector<std::string>{"dt", "su", "u", "ss", "cta", "ct", "ctl", "fl"}));
    EXPECT_EQ(closes[0]["su"], session);
    EXPECT_EQ(closes[0]["ss"], t0);
    EXPECT_EQ(closes[0]["cta"], 65);  // 60 s, then 5 s after the resume
    EXPECT_EQ(closes[0]["ct"], t0 + 75);
    EXPECT_EQ(closes[0]["ctl"], 75);
    EXPECT_EQ(closes[0]["fl"], Json::array());
    const std::vector<Json> openings = recordsOfKind(third, "s");
    ASSERT_EQ(openings.size(), 1u);
    EXPECT_EQ(openings[0]["nth"], 2);
    EXPECT_FALSE(openings[0].contains("dd"));  // the same day
    EXPECT_EQ(openings[0]["sl"], "95");
    EXPECT_NE(openings[0]["u"], session);
    EXPECT_EQ(third[0]["ids"]["dd"], "1");

    // The analytics service got the plain events with their parameters; the purchase record is
    // the maker's alone.
    const testsupport::ProcessResult service = testsupport::runCommand(
        {testsupport::CloudProcess::program().string(), "analytics", "--service", "--data-dir", cloud.dataDir().string()});
    ASSERT_EQ(service.exitCode, 0) << service.output;
    EXPECT_THAT(service.output, ::testing::HasSubstr(R"("name":"StartLevel","parameters":{"LevelDesc":1})"));
    EXPECT_THAT(service.output, ::testing::HasSubstr(R"("name":"OneTime_UserDidPurchase")"));
    EXPECT_THAT(service.output, ::testing::Not(::testing::HasSubstr(R"("name":"iap")")));
    EXPECT_EQ(keptInClientStore(), std::make_pair(0, 0));
    // Identifiers go to the server only.
    EXPECT_THAT(log.all(), ::testing::Not(::testing::HasSubstr(installId)));
}

TEST_F(AnalyticsSession, AnotherDayCountsADailyAccessAndAPurchaseValueRunsTheSum) {
    startGame(false);
    ZulAnalytics::shared().sendItemPurchased("dedozedezoz.world2", nullptr, 0.99, std::string("USD"));
    ZulAnalytics::shared().sendItemPurchased("dedozedezoz.world3", nullptr, 1.5, std::nullopt);
    background();
    advance(86400);
    foreground();
    background();

    const std::vector<Json> records = uploadedRecords();
    const std::vector<Json> purchases = recordsOfKind(records, "e");
    ASSERT_EQ(purchases.size(), 2u);
    EXPECT_EQ(purchases[0]["sv"], "0.0");
    EXPECT_EQ(purchases[0]["v"], "0.99");
    EXPECT_EQ(purchases[0]["attrs"], (Json{{"i", "dedozedezoz.world2"}, {"lc", "USD"}, {"v", "0.99"}}));
    EXPECT_EQ(purchases[1]["sv"], "0.99");
    EXPECT_EQ(purchases[1]["v"], "1.50");
    const std::vector<Json> openings = recordsOfKind(records, "s");
    ASSERT_EQ(openings.size(), 2u);
    EXPECT_EQ(openings[1]["dd"], "2");
    EXPECT_EQ(ZulAnalytics::shared().identifiers().at("sv"), "2.49");
}

// Events tagged in a run share one write; none of them is lost or reordered, and none passes the
// session's close queued after it.
TEST_F(AnalyticsSession, ARunOfEventsKeepsItsOrderAndStaysInItsSession) {
    startGame(true);
    for (int i = 0; i < 60; ++i) ZulAnalytics::shared().tagEvent("run" + std::to_string(i), Json::object());
    background();
    ZulAnalytics::shared().tagEvent("afterClose", Json::object());  // no session open: dropped
    advance(20);
    foreground();
    ZulAnalytics::shared().tagEvent("nextSession", Json::object());
    settle();
    background();
    settle();

    std::vector<std::string> names;
    std::vector<std::string> sessions;
    for (const Json& record : uploadedRecords()) {
        if (record.value("dt", "") != "e" || record["n"].get<std::string>().starts_with("OneTime")) continue;
        names.push_back(record["n"]);
        sessions.push_back(record["su"]);
    }
    std::vector<std::string> expected;
    for (int i = 0; i < 60; ++i) expected.push_back("run" + std::to_string(i));
    expected.push_back("nextSession");
    ASSERT_EQ(names, expected) << log.all();
    EXPECT_EQ(std::count(sessions.begin(), sessions.end(), sessions.front()), 60);
    EXPECT_NE(sessions.back(), sessions.front());
}

TEST_F(AnalyticsSession, TextsAreEscapedInEveryRecord) {
    startGame(false);
    const std::string odd = "quote\" back\\ tab\t nl\n bell\x07 é";
    const Json attributes = {{odd, odd}};
    ZulAnalytics::shared().tagEvent(odd, attributes);
    ZulAnalytics::shared().setValueForIdentifier("k\"", odd);
    background();

    // Python's json read every line, so each is whole; the texts come back as they were.
    const std::vector<Json> records = uploadedRecords();
    const std::vector<Json> events = recordsOfKind(records, "e");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0]["n"], odd);
    EXPECT_EQ(events[0]["attrs"][odd], odd);
    const std::vector<Json> headers = recordsOfKind(records, "h");
    EXPECT_EQ(headers.back()["ids"]["k\""], odd);
}

// What each answer of the server does to the batches sent: kept for a later upload, or gone.
TEST_F(AnalyticsSession, ServerAnswersDecideWhichBatchesAreKept) {
    struct Case {
        const char* what;
        int status;  // 0: no network
        bool kept;
    };
    const Case cases[] = {{"200", 200, false}, {"404", 404, false}, {"400", 400, false}, {"408", 408, true},
                          {"429", 429, true},  {"500", 500, true},   {"503", 503, true},  {"no network", 0, true}};
    // 200 is the sink's own answer; the other statuses are scripted (and keep nothing there).
    startGame(false);
    ASSERT_EQ(keptInClientStore(), std::make_pair(0, 0)) << log.all();
    for (const Case& c : cases) {
        ZulAnalytics::shared().tagEvent(std::string("answer ") + c.what);
        if (c.status == 0) {
            platform::Reachability::shared().setReachable(false);
        } else if (c.status != 200) {
            scriptAnswers({c.status});
        }
        ZulAnalytics::shared().upload();
        settle();
        platform::Reachability::shared().setReachable(true);
        EXPECT_EQ(keptInClientStore().first, c.kept ? 1 : 0) << c.what;
        // A kept batch goes out with the next upload, and an accepted one leaves the store.
        ZulAnalytics::shared().upload();
        settle();
    }
    EXPECT_EQ(keptInClientStore(), std::make_pair(0, 0));
    // The events of the kept cases reached the sink once each; those refused never did.
    std::vector<std::string> arrived;
    for (const Json& e : recordsOfKind(uploadedRecords(), "e")) arrived.push_back(e["n"]);
    EXPECT_EQ(arrived, (std::vector<std::string>{"answer 200", "answer 408", "answer 429", "answer 500",
                                                 "answer 503", "answer no network"}));
}

// A reinstall: the store is gone but the keychain item remains.
TEST_F(AnalyticsSession, AReinstallKeepsTheFirstInstallAndIsNotAFreshInstall) {
    startGame(true);
    background();
    const std::map<std::string, std::string> before = ZulAnalytics::shared().identifiers();
    ASSERT_EQ(before.at("activation_date"), "2013-05-15");

    testsupport::resetAnalytics();
    std::filesystem::remove_all(ZulAnalytics::storeFile().parent_path());
    std::filesystem::remove_all(profile.path() / "Documents");
    std::filesystem::remove(store->path());
    store = std::make_unique<platform::UserDefaults>(store->path());
    ZulFileSaver::setUserDefaults(store.get());
    advance(3 * 86400);
    startGame(true);  // the shell sees no progress file: a first session
    background();

    Json header;
    for (const Json& upload : uploadsReadByPython()) {
        if (upload["headers"]["x-install-id"] != before.at("fiu")) {
            header = upload["lines"][0];
            break;
        }
    }
    ASSERT_TRUE(header.is_object()) << log.all();
    EXPECT_EQ(header["seq"], 2);  // not a fresh install: the first batch is numbered 2
    EXPECT_NE(header["attrs"]["iu"], before.at("fiu"));
    EXPECT_EQ(header["ids"]["fiu"], before.at("fiu"));
    EXPECT_EQ(header["ids"]["activation_date"], "2013-05-15");
    EXPECT_EQ(header["ids"]["dd"], "1");
    EXPECT_FALSE(ZulAnalytics::shared().isInstallUser());
}

TEST_F(AnalyticsSession, AnUpgradeWithoutTheClientStartsAtBatchTwoOn1970) {
    startGame(false);
    background();
    const Json header = uploadsReadByPython()[0]["lines"][0];
    EXPECT_EQ(header["seq"], 2);
    EXPECT_EQ(header["ids"]["activation_date"], "1970-01-01");
}

TEST_F(AnalyticsSession, AnInstallAttributionIsSentFormEncodedOnceTaken) {
    platform::Pasteboard::setString("fb_app_attribution", std::string("campaign=a&b c"));
    startGame(true);
    platform::Pasteboard::setString("fb_app_attribution", std::nullopt);
    background();
    const testsupport::ProcessResult read = testsupport::runPython(
        "import sqlite3, sys, urllib.parse\n"
        "db = sqlite3.connect(sys.argv[1])\n"
        "rows = db.execute('SELECT app_key, body FROM analytics_attributions').fetchall()\n"
        "first = db.execute('SELECT first_session FROM analytics_uploads ORDER BY id').fetchone()[0]\n"
        "print(len(rows), rows[0][0], sorted(urllib.parse.parse_qsl(rows[0][1])), first)\n",
        {(cloud.dataDir() / "cloud.sqlite").string()});
    ASSERT_EQ(read.exitCode, 0) << read.output;
    const std::string installId = uploadsReadByPython()[0]["headers"]["x-install-id"];
    const std::string created = std::to_string(unixTime(clock.now()));
    EXPECT_EQ(read.output, "1 com-kivora-vantoro [('fb_attrib_first', 'campaign=a&b c'), ('fb_attrib_first_date', '" +
                               created + "'), ('install_id', '" + installId + "')] 1\n");
}

TEST(AnalyticsUploadRequest, GzipBodyWithTheClientsHeadersOverHttpsToRealHosts) {
    const std::string body = "{\"seq\":1}\n{\"dt\":\"e\",\"n\":\"é\"}\n";
    const auto request =
        zul_analytics::uploadRequest("analytics.example.com", "com-kivora-vantoro", "iid-1", body, 1368612000, true);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->url, "https://com-kivora-vantoro.analytics.example.com/api/v2/applications/com-kivora-vantoro/uploads");
    EXPECT_EQ(request->headers.value("x-upload-time"), "1368612000");
    EXPECT_EQ(request->headers.value("x-install-id"), "iid-1");
    EXPECT_EQ(request->headers.value("x-client-version"), "iOS_2.1.16");
    EXPECT_EQ(request->headers.value("Content-Type"), "application/x-gzip");
    EXPECT_EQ(request->headers.value("Content-Encoding"), "gzip");
    EXPECT_EQ(request->headers.value("Content-Length"), std::to_string(request->body.size()));
    EXPECT_EQ(request->headers.value("ll-first-session"), "true");
    EXPECT_EQ(request->timeoutSeconds, 60);
    testsupport::TempDir dir;
    testsupport::writeFile(dir / "body.gz", request->body);
    const testsupport::ProcessResult read = testsupport::runPython(
        "import gzip, sys\nsys.stdout.write(gzip.decompress(open(sys.argv[1], 'rb').read()).decode('utf-8'))\n",
        {(dir / "body.gz").string()});
    EXPECT_EQ(read.output, body);
    EXPECT_EQ(zul_analytics::schemeForDomain("localhost:8080"), "http://");
    EXPECT_EQ(zul_analytics::schemeForDomain("127.0.0.1:8080"), "http://");
    EXPECT_EQ(zul_analytics::schemeForDomain("localhost.example.com"), "https://");
    EXPECT_EQ(zul_analytics::attributionRequest("127.0.0.1:9", "k", "a b&c", 5, std::string("AD-1"), "i").body,
              "fb_attrib_first=a%20b%26c&fb_attrib_first_date=5&dpid_type=adid&dpid=AD-1&install_id=i");
}

}  // namespace
