// The ad service of vantoro-cloud: house ads served for every provider name with their
// creatives and pages (linked at the server's own address, whatever Host a request names), fill
// decided by each provider's fill rate, an answer delay, refused requests and reports (a few of
// each event an ad), and `vantoro-cloud ads` printing what was served with its reports, also
// after text that is not UTF-8.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdint>

#include "platform/data/json.h"
#include "support/cloud_process.h"
#include "support/python.h"

namespace {

using platform::Json;

// Asks a real cloud process for ads over HTTP, reports events on them, and reads back through its
// command line what it kept. The process is a member of the fixture, so each test has one of its
// own, and the campaign turns, fill rates and request counts of one test do not reach another.
// Within a test they do add up, so the order of the requests matters.
class CloudAds : public ::testing::Test {
protected:
    httplib::Result get(const std::string& path) {
        httplib::Client client("127.0.0.1", cloud.port());
        return client.Get(path.c_str());
    }
    // A missing answer or a status other than 200 is recorded as a failure here and comes back as
    // a default Json. A body that does not parse gives the same value without a failure, so
    // callers still have to check the fields.
    Json ad(const std::string& query) {
        httplib::Result answer = get("/ads/v1/ad?" + query);
        EXPECT_TRUE(answer && answer->status == 200) << query;
        if (!answer || answer->status != 200) return Json();
        return platform::parseJson(answer->body).value_or(Json());
    }
    int report(const std::string& body) {
        httplib::Client client("127.0.0.1", cloud.port());
        httplib::Result answer = client.Post("/ads/v1/reports", body, "application/json");
        // No HTTP status is -1, so a lost connection fails the caller's comparison instead of
        // reading an empty result.
        return answer ? answer->status : -1;
    }
    Json printed() { return platform::parseJson(cloud.command({"ads"})).value_or(Json()); }
    // The pixel size a PNG's header gives.
    static std::pair<std::uint32_t, std::uint32_t> pngSize(const std::string& png) {
        // Reads four bytes, highest first: 00 00 03 C0 gives 960, the pixel width of a creative
        // 480 points wide. Each byte passes through uint8_t because char may be signed, and a byte
        // from 0x80 up would otherwise spread its sign over the higher bits.
        const auto word = [&](size_t at) {
            return (std::uint32_t(std::uint8_t(png[at])) << 24) | (std::uint32_t(std::uint8_t(png[at + 1])) << 16) |
                   (std::uint32_t(std::uint8_t(png[at + 2])) << 8) | std::uint32_t(std::uint8_t(png[at + 3]));
        };
        // Eight signature bytes, then the first chunk's length and type at four bytes each, put
        // the width at 16 and the height at 20, so 24 bytes are needed. Anything else gives 0 by
        // 0, which matches no expected size.
        if (png.size() < 24 || png.substr(0, 8) != "\x89PNG\r\n\x1a\n") return {0, 0};
        return {word(16), word(20)};
    }

    testsupport::CloudProcess cloud;
};

TEST_F(CloudAds, ServesHouseAdsOfEveryKindWithTheirCreativesAndPages) {
    ASSERT_TRUE(cloud.running());
    // Width and height are in points. Banners take theirs from the size asked for, while the
    // interstitial and the video are 480 by 320; only the video has a duration.
    const struct {
        std::string query;
        int width, height;
        double duration;
    } cases[] = {
        {"provider=chartboost&kind=interstitial&location=GameOver&app=0123", 480, 320, 0},
        {"provider=applovin&kind=video", 480, 320, 15},
        {"provider=admob&kind=banner&size=320x50", 320, 50, 0},
        {"provider=iads&kind=banner&size=468x60", 468, 60, 0},
        {"provider=mopub&kind=banner&size=728x90", 728, 90, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const Json answer = ad(c.query);
        ASSERT_TRUE(answer.value("fill", false)) << answer.dump();
        EXPECT_EQ(answer["width"], c.width);
        EXPECT_EQ(answer["height"], c.height);
        EXPECT_EQ(answer["duration"], c.duration);
        EXPECT_EQ(answer["id"].get<std::string>().size(), 36u);
        // The creative is drawn at twice its points.
        httplib::Result creative = get(answer["creative"].get<std::string>());
        ASSERT_TRUE(creative && creative->status == 200);
        EXPECT_EQ(creative->get_header_value("Content-Type"), "image/png");
        EXPECT_EQ(pngSize(creative->body), std::make_pair(std::uint32_t(c.width * 2), std::uint32_t(c.height * 2)));
        // Its link leads to the campaign's page on this server.
        const std::string link = answer["link"];
        // The creative comes as a path that get can use directly, but the link is a full address,
        // so its start is checked and cut off before the page is fetched.
        const std::string prefix = "http://127.0.0.1:" + std::to_string(cloud.port());
        // rfind from position 0 can only match at the very start, so this tests for a prefix. It
        // has to stop the test, since substr below relies on it.
        ASSERT_EQ(link.rfind(prefix, 0), 0u) << link;
        httplib::Result page = get(link.substr(prefix.size()));
        ASSERT_TRUE(page && page->status == 200);
        EXPECT_NE(page->body.find("<h1>"), std::string::npos);
    }
    // Campaigns take turns: the four campaigns come round in order.
    std::vector<std::string> seen;
    // Five requests for four campaigns: the fifth must bring back the first.
    for (int i = 0; i < 5; ++i) seen.push_back(ad("provider=heyzap&kind=interstitial")["campaign"]);
    EXPECT_EQ(seen[0], "ninja-penguin");  // the first interstitial went to chartboost above
    EXPECT_EQ(seen[3], "super-penguin");
    EXPECT_EQ(seen[4], seen[0]);
}

TEST_F(CloudAds, RefusesUnknownProvidersKindsSizesAndFiles) {
    // A banner needs a size, and one from the accepted set, so both a missing size and 300x250 are
    // refused.
    const char* refused[] = {
        "/ads/v1/ad?provider=Chartboost&kind=interstitial",  // names match exactly
        "/ads/v1/ad?provider=chartboost&kind=popup",
        "/ads/v1/ad?provider=admob&kind=banner",
        "/ads/v1/ad?provider=admob&kind=banner&size=300x250",
        "/ads/v1/ad?kind=interstitial",
    };
    for (const char* path : refused) {
        httplib::Result answer = get(path);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400) << path;
    }
    // %2F stands for a slash, so the first path points out of the creatives to the cloud's own
    // store. These are answered 404, unlike the bad queries above, which get 400.
    for (const char* path : {"/ads/v1/creatives/..%2Fcloud.sqlite", "/ads/v1/creatives/campaigns.json",
                             "/ads/v1/creatives/nobody-interstitial.png", "/ads/v1/pages/nobody"}) {
        httplib::Result answer = get(path);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 404) << path;
    }
}

TEST_F(CloudAds, FillsByEachProvidersRateAndWaitsItsDelay) {
    // The rates are set while the cloud runs and must hold for the next request, without a
    // restart.
    cloud.command({"ads-provider", "chartboost", "--fill-rate", "0"});
    cloud.command({"ads-provider", "applovin", "--fill-rate", "0.5"});
    // The exact order is compared, so a rate of 0.5 has to alternate in a fixed way, beginning
    // unfilled, and cannot be left to chance.
    const struct {
        const char* provider;
        std::vector<bool> fills;
    } cases[] = {
        {"chartboost", {false, false, false, false}},
        {"applovin", {false, true, false, true}},
        {"flurry", {true, true, true, true}},  // never set: always filled
    };
    for (const auto& c : cases) {
        std::vector<bool> fills;
        for (size_t i = 0; i < c.fills.size(); ++i)
            fills.push_back(ad(std::string("provider=") + c.provider + "&kind=interstitial").value("fill", true));
        EXPECT_EQ(fills, c.fills) << c.provider;
    }
    EXPECT_EQ(ad("provider=chartboost&kind=interstitial").size(), 1u) << "an unfilled answer says only that";

    cloud.command({"ads-provider", "heyzap", "--answer-delay", "1"});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ad("provider=heyzap&kind=interstitial").value("fill", false));
    // The delay is one second; the check leaves a tenth of slack. There is no upper limit, as a
    // busy machine may take longer.
    EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.9);

    const Json providers = printed()["providers"];
    EXPECT_EQ(providers["applovin"]["fillRate"], 0.5);
    // All four requests of the applovin row count, though only two of them were filled.
    EXPECT_EQ(providers["applovin"]["requests"], 4);
    EXPECT_EQ(providers["heyzap"]["answerDelay"], 1.0);
}

TEST_F(CloudAds, KeepsReportsOfServedAdsAndPrintsThem) {
    const Json shown = ad("provider=chartboost&kind=interstitial&location=LevelCleared");
    const std::string id = shown["id"];
    EXPECT_EQ(report(Json{{"id", id}, {"event", "impression"}}.dump()), 204);
    EXPECT_EQ(report(Json{{"id", id}, {"event", "click"}}.dump()), 204);
    // An id that was not served gives 404, while an unknown event or a body that is not JSON gives
    // 400. None of these three may appear among the reports printed below.
    EXPECT_EQ(report(Json{{"id", "nobody"}, {"event", "click"}}.dump()), 404);
    EXPECT_EQ(report(Json{{"id", id}, {"event", "purchase"}}.dump()), 400);
    EXPECT_EQ(report("not json"), 400);
    // With a rate of 0 the banner goes unfilled, yet the request is still listed under served,
    // with an empty campaign.
    cloud.command({"ads-provider", "admob", "--fill-rate", "0"});
    const Json unfilled = ad("provider=admob&kind=banner&size=320x50");
    EXPECT_FALSE(unfilled["fill"]);

    const Json served = printed()["served"];
    ASSERT_EQ(served.size(), 2u) << served.dump(1);
    EXPECT_EQ(served[0]["id"], id);
    EXPECT_EQ(served[0]["provider"], "chartboost");
    EXPECT_EQ(served[0]["location"], "LevelCleared");
    EXPECT_EQ(served[0]["campaign"], shown["campaign"]);
    ASSERT_EQ(served[0]["reports"].size(), 2u);
    EXPECT_EQ(served[0]["reports"][0]["event"], "impression");
    EXPECT_EQ(served[0]["reports"][1]["event"], "click");
    EXPECT_FALSE(served[1]["fill"]);
    EXPECT_EQ(served[1]["size"], "320x50");
    EXPECT_EQ(served[1]["campaign"], "");
}

TEST_F(CloudAds, LinksNameTheServerItselfAndEachAdTakesAFewReportsOfAnEvent) {
    httplib::Client client("127.0.0.1", cloud.port());
    const auto forged = client.Get("/ads/v1/ad?provider=flurry&kind=interstitial", {{"Host", "evil.example"}});
    ASSERT_TRUE(forged && forged->status == 200);
    const Json shown = platform::parseJson(forged->body).value_or(Json());
    // The defaults keep a missing field from passing: an empty link cannot equal a full address.
    EXPECT_EQ(shown.value("link", ""), cloud.url("/ads/v1/pages/" + shown.value("campaign", "")));
    const Json click{{"id", shown["id"]}, {"event", "click"}};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(report(click.dump()), 204) << i;
    EXPECT_EQ(report(click.dump()), 429);
    EXPECT_EQ(report(Json{{"id", shown["id"]}, {"event", "dismiss"}}.dump()), 204) << "another event's own count";
    // Ten clicks and one dismissal make 11; the click answered with 429 was not kept.
    EXPECT_EQ(printed()["served"][0]["reports"].size(), 11u);
}

TEST_F(CloudAds, LocationsThatAreNotUtf8AreRefusedAndNoListingStopsAtOne) {
    // %FF decodes to the byte 0xFF, which cannot occur in UTF-8.
    httplib::Result refused = get("/ads/v1/ad?provider=flurry&kind=interstitial&location=Game%FFOver");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    // Served normally, so that the store holds one row to alter.
    ad("provider=flurry&kind=interstitial&location=Menu");
    // A store written before the locations were checked holds one that is not UTF-8.
    cloud.stop();
    // The hex is "Menu" followed by the byte 0xFF. The cast stores these bytes as text without
    // checking them, and with no WHERE clause the update reaches the only row there is.
    const auto written = testsupport::runSqlite((cloud.dataDir() / "cloud.sqlite").string(),
                                                "UPDATE ad_served SET location = CAST(X'4d656e75ff' AS TEXT)");
    ASSERT_EQ(written.exitCode, 0) << written.output;
    // The cloud is still stopped here, so the listing has to come from the store without a running
    // server.
    const Json served = printed()["served"];
    ASSERT_EQ(served.size(), 1u);
    // The bad byte is printed as U+FFFD, the replacement character, and the readable part of the
    // location survives.
    EXPECT_EQ(served[0]["location"], "Menu\uFFFD");
}

}  // namespace
