/*
 * Surrounds each analytics test with a controlled game environment: profile, stored defaults,
 * clock, run loop, device and service addresses are installed as process-wide shared objects and
 * withdrawn afterwards. startGame, background and foreground drive the analytics through its
 * public calls and end in settle, so a test can check results at once. Results are read from
 * outside the client, from the cloud's data folder and from the client's database file, so a test
 * sees what was really stored.
 */
#include "analytics_fixture.h"

#include "base/SharedHook.h"
#include "base/ZulFileSaver.h"
#include "platform/core/calendar.h"
#include "platform/device/device_profile.h"
#include "platform/device/settings.h"
#include "platform/net/reachability.h"
#include "platform/services/analytics_service.h"
#include "platform/storage/profile.h"
#include "services/analytics/GameAnalytics.h"
#include "services/analytics/PerformanceManager.h"
#include "services/analytics/UserRetentionManager.h"
#include "services/analytics/ZulAnalytics.h"
#include "services/remote_config/ZoraduvAROverEvedeza.h"
#include "support/analytics_events.h"
#include "support/python.h"

void AnalyticsFixture::SetUp() {
    platform::Profile::setShared(profile.path());
    platform::Profile::shared().ensureFolders();
    // Created after ensureFolders, because its file lies in the preferences folder of the new
    // profile.
    store = std::make_unique<platform::UserDefaults>(platform::Profile::shared().preferences() / "defaults.plist");
    ZulFileSaver::setUserDefaults(store.get());
    clock.set(platform::referenceFromLocal(2013, 5, 15, 10, 0, 0, "UTC"));
    platform::Clock::setShared(&clock);
    platform::RunLoop::setMain(&loop);
    loop.adoptCurrentThread();
    platform::DeviceProfile device = platform::DeviceProfile::make(platform::DeviceKind::Phone);
    // The short and build versions differ on purpose of comparison: an event's appVersion shows
    // which of the two it was given.
    device.shortVersion = "1.2";
    device.buildVersion = "1.2.7";
    device.timeZone = "UTC";
    device.countryCode = "BR";
    platform::DeviceProfile::setCurrent(device);
    platform::Settings& settings = platform::Settings::shared();
    // Settings are shared by the whole process, so the old addresses are kept for TearDown to put
    // back.
    previousDomain_ = settings.string("analyticsServerDomain");
    previousCollector_ = settings.string("analyticsServiceURL");
    settings.setString("analyticsServerDomain", "localhost:" + std::to_string(cloud.port()));
    settings.setString("analyticsServiceURL", cloud.url("/analytics-service/v1/events"));
    platform::Reachability::shared().setReachable(true);
    // Comes after the profile, store, clock, device and addresses are in place, so that whatever
    // starts afresh finds the test's own.
    testsupport::resetAnalytics();
    ZoraduvAROverEvedeza::resetForTests();
    // As the application delegate connects them: the new-install flag reaches the A/B tests.
    setHook(RetentionHook{
        .newUserOfApp = [](bool newUser) { ZoraduvAROverEvedeza::sharedABTestManager().setNewUserOfApp(newUser); },
    });
    PerformanceManager::sharedPerformanceManager().removeAllMeasures();
}

void AnalyticsFixture::TearDown() {
    setHook(RetentionHook{});
    testsupport::resetAnalytics();
    ZoraduvAROverEvedeza::resetForTests();
    platform::Reachability::shared().setReachable(true);
    platform::Settings::shared().setString("analyticsServerDomain", previousDomain_);
    platform::Settings::shared().setString("analyticsServiceURL", previousCollector_);
    // These three shared pointers refer to members of the fixture and must not outlive it. They
    // are cleared last, so the resets above still run with the store, loop and clock available.
    ZulFileSaver::setUserDefaults(nullptr);
    platform::RunLoop::setMain(nullptr);
    platform::Clock::setShared(nullptr);
}

void AnalyticsFixture::startGame(bool firstSession) {
    GameAnalytics::setFlurryID("QWRTYTESTKEY");
    if (firstSession) GameAnalytics::considerUserForRetention(true);
    GameAnalytics::startSessionWithFirstSession(firstSession);
    settle();
}

void AnalyticsFixture::background() {
    GameAnalytics::sessionDidEnterBackground();
    settle();
}

void AnalyticsFixture::foreground() {
    GameAnalytics::sessionDidEnterForeground();
    settle();
}

// The client is waited for twice, since work from the session-open queue can give it more to do.
// The service follows, and one turn of the main loop runs what was posted there. A suspended
// session-open queue is skipped because its work is held until the foreground.
void AnalyticsFixture::settle() {
    ZulAnalytics& client = ZulAnalytics::shared();
    client.waitUntilIdle();
    if (!client.sessionOpenQueue().isSuspended()) client.sessionOpenQueue().drain();
    client.waitUntilIdle();
    platform::AnalyticsService::shared().waitUntilIdle();
    loop.runOnce();
}

void AnalyticsFixture::advance(double seconds) { loop.advance(seconds); }

platform::Json AnalyticsFixture::uploadsReadByPython() { return testsupport::analyticsUploadsReadByPython(cloud.dataDir()); }

// Flattens the uploads in their order: one with 3 lines followed by one with 2 gives 5 records,
// and the borders between uploads are lost.
std::vector<platform::Json> AnalyticsFixture::uploadedRecords() {
    std::vector<platform::Json> records;
    for (const auto& upload : uploadsReadByPython()) {
        for (const auto& line : upload["lines"]) records.push_back(line);
    }
    return records;
}

// Statuses 503 and 200 become the arguments "analytics-answer 503 200", followed by the data
// folder that ties the command to this cloud. A failed assertion here leaves only this helper; the
// calling test goes on.
void AnalyticsFixture::scriptAnswers(const std::vector<int>& statuses) {
    std::vector<std::string> command = {testsupport::CloudProcess::program().string(), "analytics-answer"};
    for (int status : statuses) command.push_back(std::to_string(status));
    command.insert(command.end(), {"--data-dir", cloud.dataDir().string()});
    const testsupport::ProcessResult result = testsupport::runCommand(command);
    ASSERT_EQ(result.exitCode, 0) << result.output;
}

// Returns the counts of batches and of single records, in that order, as a separate process finds
// them in the database file.
std::pair<int, int> AnalyticsFixture::keptInClientStore() {
    const testsupport::ProcessResult read = testsupport::runPython(
        "import sqlite3, sys\n"
        "db = sqlite3.connect(sys.argv[1])\n"
        "b = db.execute('SELECT COUNT(*) FROM batches').fetchone()[0]\n"
        "r = db.execute('SELECT COUNT(*) FROM blobs').fetchone()[0]\n"
        "print(b, r, end='')\n",
        {ZulAnalytics::storeFile().string()});
    EXPECT_EQ(read.exitCode, 0) << read.output;
    // If the script prints nothing, both stay at -1, so a failed read cannot pass for an empty
    // store.
    int batches = -1, records = -1;
    std::sscanf(read.output.c_str(), "%d %d", &batches, &records);
    return {batches, records};
}
