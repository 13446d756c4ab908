// User defaults: values survive a reopen, the file is a property list other readers take, a
// damaged file reads as empty, and the store can be used from several threads.
#include <gtest/gtest.h>

#include <thread>

#include "support/log_capture.h"

using testsupport::LogCapture;
#include "platform/storage/keyed_archive.h"
#include "platform/storage/profile.h"
#include "platform/storage/user_defaults.h"
#include "support/python.h"
#include "support/temp_dir.h"

using platform::UserDefaults;
using platform::Value;

namespace {
class UserDefaultsTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::filesystem::path file = dir / "Library" / "Preferences" / "com.kivora.vantoro.plist";
};
}  // namespace

TEST_F(UserDefaultsTest, ValuesSurviveAReopenAndAreAPropertyList) {
    auto archived = platform::archiveToBytes(Value::Array{"campaign-1", "campaign-2"});
    ASSERT_TRUE(archived);
    {
        UserDefaults defaults(file);
        defaults.setInteger("livesRemaining", 4);
        defaults.setBool("AdsControllerHasLaunchedOnce", true);
        defaults.setDouble("RetentionManager_timeInstalledApp", 700000000.5);
        defaults.setString("FBUserLoggedId", "1234");
        defaults.setData("campaignsAlreadyDisplayed", *archived);
        defaults.setObject("is.qvo.RemoteConfig.config", Value::Dict{{"lives", Value::Array{1, 2}}});
        defaults.setString("FBAccessTokenKey", "old");
        defaults.removeObject("FBAccessTokenKey");
        defaults.setObject("offerBike_timesFinishedLevel", 3);
        defaults.setObject("offerBike_timesFinishedLevel", Value());  // null removes
        ASSERT_TRUE(defaults.synchronize());
    }
    UserDefaults reopened(file);
    EXPECT_EQ(reopened.integer("livesRemaining"), 4);
    EXPECT_TRUE(reopened.boolean("AdsControllerHasLaunchedOnce"));
    EXPECT_EQ(reopened.real("RetentionManager_timeInstalledApp"), 700000000.5);
    EXPECT_EQ(reopened.string("FBUserLoggedId"), "1234");
    EXPECT_EQ(reopened.data("campaignsAlreadyDisplayed"), *archived);
    EXPECT_EQ(reopened.object("is.qvo.RemoteConfig.config")["lives"][1].asInteger(), 2);
    EXPECT_FALSE(reopened.contains("FBAccessTokenKey"));
    EXPECT_FALSE(reopened.contains("offerBike_timesFinishedLevel"));
    EXPECT_EQ(reopened.dictionary().size(), 6u);
    // Missing keys read as zero values.
    EXPECT_EQ(reopened.integer("never"), 0);
    EXPECT_FALSE(reopened.boolean("never"));
    EXPECT_TRUE(reopened.object("never").isNull());

    auto check = testsupport::runPython(R"(
import plistlib, sys
d = plistlib.load(open(sys.argv[1], 'rb'))
assert d['livesRemaining'] == 4 and d['AdsControllerHasLaunchedOnce'] is True
assert d['FBUserLoggedId'] == '1234' and d['is.qvo.RemoteConfig.config'] == {'lives': [1, 2]}
a = plistlib.loads(d['campaignsAlreadyDisplayed'])
assert a['$archiver'] == 'NSKeyedArchiver'
print('ok')
)",
                                        {file.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

TEST_F(UserDefaultsTest, DamagedOrWrongFileReadsAsEmptyWithALogLine) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"garbage", "not a property list"},
        {"truncated", "bplist00\xd1\x01\x02"},
        {"array instead of dictionary",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>1</integer></array></plist>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile(file, c.bytes);
        LogCapture log;
        UserDefaults defaults(file);
        EXPECT_TRUE(defaults.dictionary().empty());
        EXPECT_FALSE(log.empty());
        // The damaged file is kept aside, whole, and the next synchronisation starts a new one.
        std::filesystem::path aside = file.string() + ".damaged";
        for (int n = 1; std::filesystem::exists(file.string() + ".damaged-" + std::to_string(n)); ++n)
            aside = file.string() + ".damaged-" + std::to_string(n);
        EXPECT_EQ(testsupport::readFile(aside), c.bytes);
        EXPECT_FALSE(std::filesystem::exists(file));
        defaults.setInteger("livesRemaining", 2);
        ASSERT_TRUE(defaults.synchronize());
        EXPECT_EQ(UserDefaults(file).integer("livesRemaining"), 2);
        EXPECT_EQ(testsupport::readFile(aside), c.bytes);
    }
}

TEST_F(UserDefaultsTest, ValuesNoListCanHoldAreRefused) {
    UserDefaults defaults(file);
    struct Dummy : platform::Archivable {
        std::string className() const override { return "Dummy"; }
        void encode(platform::ArchiveEncoder&) const override {}
    };
    LogCapture log;
    EXPECT_FALSE(defaults.setObject("object", Value(std::make_shared<Dummy>())));
    EXPECT_FALSE(defaults.setObject("nested null", Value::Array{1, Value()}));
    EXPECT_FALSE(log.empty());
    EXPECT_TRUE(defaults.dictionary().empty());
    EXPECT_TRUE(defaults.synchronize());
}

TEST_F(UserDefaultsTest, SeveralThreadsCanSetAndSynchronize) {
    UserDefaults defaults(file);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&defaults, t] {
            for (int i = 0; i < 50; ++i) {
                defaults.setInteger("t" + std::to_string(t) + "-" + std::to_string(i), i);
                if (i % 10 == 0) defaults.synchronize();
                (void)defaults.integer("t0-0");
            }
        });
    }
    for (auto& th : threads) th.join();
    ASSERT_TRUE(defaults.synchronize());
    UserDefaults reopened(file);
    EXPECT_EQ(reopened.dictionary().size(), 200u);
    EXPECT_EQ(reopened.integer("t3-49"), 49);
}

// Writes asked for "soon" leave the caller at once and reach the file in the background; the
// ones asked before a write begins come to one, and what the file holds at the end is the
// latest of everything, whether the store is closed or synchronised.
TEST_F(UserDefaultsTest, WritesAskedForSoonReachTheFileWithTheLatestValues) {
    {
        UserDefaults defaults(file);
        for (int i = 1; i <= 100; ++i) {
            defaults.setInteger("attemptsWorld00_Level07", i);
            defaults.synchronizeSoon();
        }
    }  // closing waits for the write
    EXPECT_EQ(UserDefaults(file).integer("attemptsWorld00_Level07"), 100);

    UserDefaults defaults(file);
    defaults.setInteger("attemptsWorld00_Level07", 101);
    defaults.synchronizeSoon();
    defaults.setBool("maxUnlockedLevel", true);
    ASSERT_TRUE(defaults.synchronize());
    auto check = testsupport::runPython(R"(
import plistlib, sys
d = plistlib.load(open(sys.argv[1], 'rb'))
assert d == {'attemptsWorld00_Level07': 101, 'maxUnlockedLevel': True}, d
print('ok')
)",
                                        {file.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
}

// The standard store is the shared profile's: another profile installed has a store of its own
// (its encrypted entries go with that profile's keychain), and the first one is found again.
TEST_F(UserDefaultsTest, TheStandardStoreFollowsTheSharedProfile) {
    const std::filesystem::path before = platform::Profile::shared().root();
    testsupport::TempDir other;
    platform::Profile::setShared(dir.path());
    UserDefaults& first = UserDefaults::standard();
    first.setInteger("livesRemaining", 4);
    platform::Profile::setShared(other.path());
    UserDefaults& second = UserDefaults::standard();
    EXPECT_NE(&second, &first);
    EXPECT_TRUE(second.object("livesRemaining").isNull());
    platform::Profile::setShared(dir.path());
    EXPECT_EQ(&UserDefaults::standard(), &first);
    platform::Profile::setShared(before);
}

// Work queued on another thread may still hold the profile it was given when another one is
// installed: what it holds stays readable (the address sanitizer catches a freed one).
TEST_F(UserDefaultsTest, AReplacedProfileStaysReadable) {
    const std::filesystem::path before = platform::Profile::shared().root();
    platform::Profile::setShared(dir.path());
    const platform::Profile& held = platform::Profile::shared();
    testsupport::TempDir other;
    platform::Profile::setShared(other.path());
    EXPECT_EQ(held.root(), dir.path());
    EXPECT_EQ(held.documents().parent_path(), dir.path());
    EXPECT_EQ(platform::Profile::shared().root(), other.path());
    platform::Profile::setShared(before);
}
