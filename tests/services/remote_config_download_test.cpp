// The configuration's download from a real vantoro-cloud: the first start with built-in
// values, the download applied and stored (read back by plistlib), status numbers and their
// notifications, the stored copy in force at the next start before any download, revalidation
// (304) and a changed document; then every way a download can fail, each leaving the values and
// the stored copy as they were.
#include <gtest/gtest.h>


#include "base/ZulFileSaver.h"
#include "platform/core/notification_center.h"
#include "platform/net/http_types.h"
#include "progression/worldinfo/WorldInfoManager.h"
#include "remote_config_fixture.h"
#include "services/remote_config/RemoteConfig.h"

using platform::Json;

namespace {

using RemoteConfigDownload = RemoteConfigFixture;

// The statuses posted while it lives.
struct StatusWatch {
    explicit StatusWatch(const XRBaseRemoteConfig& config) {
        token = platform::NotificationCenter::shared().addObserver(
            kXRRemoteConfigStatusChangedNotification,
            [this, &config](const platform::Notification&) { seen.push_back(config.XRRemoteConfigStatus()); }, &config);
    }
    ~StatusWatch() { platform::NotificationCenter::shared().removeObserver(token); }
    std::vector<int> seen;
    platform::NotificationCenter::Token token;
};

const Json kDocument = Json::parse(R"({
    "defaults": {"rating_attempt_to_show": 9, "retention_days": [2, 4],
                 "WI": {"6": {"1": {"1": 40, "2": 30, "3": 20}}}},
    "1.0+": {"rating_title": "Well done"},
    "2.0": {"rating_title": "not for this version"},
    "multiplayer": {"rating_title": "another reader's"}})");

TEST_F(RemoteConfigDownload, FirstStartDownloadsStoresAndTheNextStartAppliesTheStoredCopy) {
    serve(kDocument);
    RemoteConfig& config = RemoteConfig::sharedInstance();
    EXPECT_EQ(config.XRRemoteConfigStatus(), kXRRemoteConfigStatusNothingApplied);
    EXPECT_EQ(config.ratingAttemptToShow, 5);
    WorldInfoManager table;
    config.mapRemoteKeyPath("WI", &table);
    config.loadDefaults();  // nothing stored yet: nothing happens
    EXPECT_EQ(config.XRRemoteConfigStatus(), kXRRemoteConfigStatusNothingApplied);

    StatusWatch watch(config);
    int successes = 0, failures = 0;
    config.executeBlockWhenDownloaded([&] { ++successes; }, [&](const RemoteConfigError&) { ++failures; });
    config.downloadRemoteFile();  // already running: no second request
    EXPECT_EQ(config.XRRemoteConfigStatus(), kXRRemoteConfigStatusDownloading);
    ASSERT_TRUE(pumpUntil([&] { return config.XRRemoteConfigStatus() != kXRRemoteConfigStatusDownloading; }));
    loop.runOnce();
    EXPECT_EQ(watch.seen, (std::vector<int>{2, 4}));
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(config.ratingAttemptToShow, 9);
    EXPECT_EQ(config.retentionDays, (std::vector<int>{2, 4}));
    EXPECT_EQ(config.ratingTitle, "Well done");
    EXPECT_EQ(table.getInfoForLevelNumber(1, 6)->oneStarTime(), 40.0f);

    // Stored as the document it was, with the time of the download.
    EXPECT_EQ(Json::parse(storedByPlistlib("is.qvo.RemoteConfig.config")), kDocument);
    EXPECT_NE(storedByPlistlib("is.qvo.RemoteConfig.lastDownload").find("datetime.datetime(2013"), std::string::npos);

    // The next start: the stored copy is in force before any download, without the server.
    cloud.stop();
    RemoteConfig::resetForTests();
    RemoteConfig& next = RemoteConfig::sharedInstance();
    EXPECT_EQ(next.XRRemoteConfigStatus(), kXRRemoteConfigStatusLocal);
    EXPECT_EQ(next.ratingAttemptToShow, 9);
    EXPECT_EQ(next.ratingTitle, "Well done");
}

TEST_F(RemoteConfigDownload, AnUnchangedDocumentIsRevalidatedAndAChangedOneReplacesIt) {
    serve(kDocument);
    RemoteConfig& config = RemoteConfig::sharedInstance();
    auto download = [&] {
        config.downloadRemoteFile();
        EXPECT_TRUE(pumpUntil([&] { return config.XRRemoteConfigStatus() != kXRRemoteConfigStatusDownloading; }));
        EXPECT_EQ(config.XRRemoteConfigStatus(), kXRRemoteConfigStatusDownloaded);
    };
    download();
    ASSERT_EQ(config.responseStatusCode(), 200);
    const std::string stored = store->string("is.qvo.RemoteConfig.config");
    const std::string tag = store->string("is.qvo.RemoteConfig.config.etag");
    ASSERT_FALSE(tag.empty());

    download();
    EXPECT_EQ(config.responseStatusCode(), 304);
    EXPECT_EQ(config.ratingAttemptToShow, 9);
    EXPECT_EQ(store->string("is.qvo.RemoteConfig.config"), stored);
    EXPECT_EQ(store->string("is.qvo.RemoteConfig.config.etag"), tag);

    Json changed = kDocument;
    changed["defaults"]["rating_attempt_to_show"] = 3;
    serve(changed);
    download();
    EXPECT_EQ(config.responseStatusCode(), 200);
    EXPECT_EQ(config.ratingAttemptToShow, 3);
    EXPECT_NE(store->string("is.qvo.RemoteConfig.config.etag"), tag);
}

// A configuration of two values whose address and time-out the test chooses.
class TestConfig : public QVOJSONRemoteConfig {
public:
    TestConfig(std::string location, double timeout) : location(std::move(location)), timeout(timeout) { init(); }
    int fishes = 0;
    std::string name;
    std::string location;
    double timeout;
    void setupMapping() override {
        mapRemoteKeyPath("fishes", "fishes", &fishes, 3);
        mapRemoteKeyPath("penguin.name", "name", &name, std::string("tux"));
    }
    std::string remoteFileLocation() const override { return location; }
    double timeoutInterval() const override { return timeout; }
};

TEST_F(RemoteConfigDownload, FailedDownloadsLeaveTheConfigurationAsItWas) {
    serve(Json{{"defaults", {{"fishes", 12}, {"penguin", {{"name", "Ninja"}}}}}});
    TestConfig config(cloud.url("/vantoro/config.json"), 1.0);
    config.downloadRemoteFile();
    ASSERT_TRUE(pumpUntil([&] { return config.XRRemoteConfigStatus() == kXRRemoteConfigStatusDownloaded; }));
    const std::string stored = store->string("is.qvo.RemoteConfig.config");

    const struct {
        const char* name;
        std::function<void()> arrange;
        int status;       // after the download
        int httpStatus;   // responseStatusCode, 0 when no answer came
        int errorCode;    // of the failure callables, 0 when they must not run
        const char* logged;
    } cases[] = {
        {"broken JSON", [&] { ASSERT_TRUE(cloud.putFile("/vantoro/config.json", "{\"defaults\": {\"fishes\": ")); },
         kXRRemoteConfigStatusLocal, 200, 0, "No parsedData found"},
        {"not an object", [&] { ASSERT_TRUE(cloud.putFile("/vantoro/config.json", "[1, 2, 3, 4, 5, 6]")); },
         kXRRemoteConfigStatusLocal, 200, 0, "No parsedData found"},
        {"404", [&] { config.location = cloud.url("/vantoro/missing.json"); }, kXRRemoteConfigStatusLocal, 404, 0, ""},
        {"500", [&] {
             config.location = cloud.url("/vantoro/config.json");
             ASSERT_TRUE(cloud.breakFileStore());
         }, kXRRemoteConfigStatusLocal, 500, 0, ""},
        {"time-out", [&] { cloud.pause(); }, kXRRemoteConfigStatusFailed, 0, platform::net_error::timedOut,
         "Connection failed! Error - "},
        {"refused", [&] { cloud.stop(); }, kXRRemoteConfigStatusFailed, 0, platform::net_error::cannotConnectToHost,
         "Connection failed! Error - "},
        {"no address", [&] { config.location.clear(); }, kXRRemoteConfigStatusFailed, 0, -1, "Connection failed!"},
    };
    // Callables that one outcome does not answer wait for a later one: each case keeps its own
    // counts for as long as the configuration lives.
    std::vector<int> successCounts(std::size(cases));
    std::vector<std::optional<RemoteConfigError>> failures(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        c.arrange();
        log.clear();
        int& successes = successCounts[i];
        std::optional<RemoteConfigError>& failure = failures[i];
        config.executeBlockWhenDownloaded([&successes] { ++successes; },
                                          [&failure](const RemoteConfigError& e) { failure = e; });
        ASSERT_TRUE(pumpUntil([&] { return config.XRRemoteConfigStatus() != kXRRemoteConfigStatusDownloading; }));
        EXPECT_EQ(config.XRRemoteConfigStatus(), c.status);
        EXPECT_EQ(config.responseStatusCode(), c.httpStatus);
        EXPECT_EQ(successes, c.errorCode == 0 ? 1 : 0);
        EXPECT_EQ(failure.has_value(), c.errorCode != 0);
        if (failure) {
            EXPECT_EQ(failure->code, c.errorCode);
        }
        if (*c.logged) EXPECT_TRUE(log.contains(c.logged)) << log.all();
        EXPECT_EQ(config.fishes, 12);
        EXPECT_EQ(config.name, "Ninja");
        EXPECT_EQ(store->string("is.qvo.RemoteConfig.config"), stored);
    }
}

// Offline, what waits for the configuration runs from the stored copy: a success callable that
// a failed download did not answer runs at the next load of the stored document (the next
// activation) or the next download, whichever comes first, and only once.
TEST_F(RemoteConfigDownload, ASuccessCallableLeftByAFailureRunsFromTheStoredCopyAtTheNextLoad) {
    serve(Json{{"defaults", {{"fishes", 12}}}});
    TestConfig config(cloud.url("/vantoro/config.json"), 30);
    config.downloadRemoteFile();
    ASSERT_TRUE(pumpUntil([&] { return config.XRRemoteConfigStatus() == kXRRemoteConfigStatusDownloaded; }));

    int successes = 0, failures = 0;
    int fishesSeen = 0;
    cloud.stop();
    config.executeBlockWhenDownloaded([&] { ++successes, fishesSeen = config.fishes; },
                                      [&](const RemoteConfigError&) { ++failures; });
    ASSERT_TRUE(pumpUntil([&] { return config.XRRemoteConfigStatus() == kXRRemoteConfigStatusFailed; }));
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(successes, 0);
    config.loadDefaults();
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(fishesSeen, 12);
    // Answered: neither the next failure nor the next download runs it again.
    config.executeBlockWhenDownloaded(nullptr, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return config.XRRemoteConfigStatus() == kXRRemoteConfigStatusFailed; }));
    ASSERT_TRUE(cloud.start());
    config.location = cloud.url("/vantoro/config.json");
    config.executeBlockWhenDownloaded(nullptr, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return config.XRRemoteConfigStatus() == kXRRemoteConfigStatusDownloaded; }));
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 1);
}

}  // namespace
