/*
 * Surrounds each configuration test with process-wide objects of its own and withdraws them
 * afterwards. SetUp works from the ground up: the profile gives the store its folder, and the
 * store, clock, run loop, device and file-server address are in place before the shared
 * configuration and A/B manager are reset. TearDown resets those two first and takes the clock
 * away last.
 */
#include "remote_config_fixture.h"

#include "base/ZulFileSaver.h"
#include "platform/device/device_profile.h"
#include "platform/device/settings.h"
#include "platform/storage/profile.h"
#include "services/remote_config/RemoteConfig.h"
#include "services/remote_config/ZoraduvAROverEvedeza.h"
#include "support/analytics_events.h"
#include "support/python.h"

void RemoteConfigFixture::SetUp() {
    platform::Profile::setShared(profile.path());
    platform::Profile::shared().ensureFolders();
    store = std::make_unique<platform::UserDefaults>(platform::Profile::shared().preferences() / "defaults.plist");
    ZulFileSaver::setUserDefaults(store.get());
    platform::Clock::setShared(&clock);
    platform::RunLoop::setMain(&loop);
    loop.adoptCurrentThread();
    platform::DeviceProfile device = platform::DeviceProfile::make(platform::DeviceKind::Phone);
    device.shortVersion = "1.0.0";
    platform::DeviceProfile::setCurrent(device);
    // The settings are shared between tests, so the address is read before it is overwritten and
    // TearDown writes it back.
    previousFileServer_ = platform::Settings::shared().string("fileServerURL");
    platform::Settings::shared().setString("fileServerURL", cloud.url());
    testsupport::startLocalAnalytics();
    forgetEvents();
    RemoteConfig::resetForTests();
    ZoraduvAROverEvedeza::resetForTests();
}

void RemoteConfigFixture::forgetEvents() { eventsMark_ = testsupport::loggedEvents().size(); }

std::vector<platform::AnalyticsServiceEvent> RemoteConfigFixture::eventsSinceForgotten() {
    auto events = testsupport::loggedEvents();
    // Clamped to the log's length: with a mark of 5 and only 3 events, all 3 are erased and no
    // range runs past the end.
    events.erase(events.begin(), events.begin() + static_cast<long>(std::min(eventsMark_, events.size())));
    return events;
}

void RemoteConfigFixture::TearDown() {
    // New shared objects withdraw what the old ones had running, before the loop goes.
    RemoteConfig::resetForTests();
    ZoraduvAROverEvedeza::resetForTests();
    platform::Settings::shared().setString("fileServerURL", previousFileServer_);
    testsupport::resetAnalytics();
    ZulFileSaver::setUserDefaults(nullptr);
    platform::RunLoop::setMain(nullptr);
    platform::Clock::setShared(nullptr);
}

// A failed put ends only this function, as ASSERT does in a helper; the calling test runs on.
void RemoteConfigFixture::serve(const platform::Json& document, const std::string& path) {
    ASSERT_TRUE(cloud.putFile(path, platform::writeJson(document)));
}

std::string RemoteConfigFixture::storedByPlistlib(const std::string& key) {
    // A key the file does not hold prints as None, and the empty end keeps a line break out of the
    // text that tests compare.
    const testsupport::ProcessResult read = testsupport::runPython(
        "import plistlib,sys\n"
        "d=plistlib.load(open(sys.argv[1],'rb'))\n"
        "v=d.get(sys.argv[2])\n"
        "print(v if isinstance(v, str) else repr(v), end='')\n",
        {store->path().string(), key});
    EXPECT_EQ(read.exitCode, 0) << read.output;
    return read.output;
}
