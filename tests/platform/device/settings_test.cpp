// Built-in settings from the bundle and their override by a file.
#include "platform/device/settings.h"

#include <gtest/gtest.h>


#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using platform::Settings;

TEST(SettingsTest, BuiltInSettingsComeFromTheBundle) {
    Settings& shared = Settings::shared();
    EXPECT_EQ(shared.string("cloudRegion"), "us-east-1");
    for (const char* key : {"fileServerURL", "tokenVendingHost", "shortLinkServiceURL", "analyticsServerDomain",
                            "makerWebSiteURL", "crashReporterKey", "analyticsServiceKey", "chartboostAppId",
                            "chartboostAppSignature", "facebookAppId", "admobPublisherId"})
        EXPECT_FALSE(shared.string(key).empty()) << key;
}

TEST(SettingsTest, FileOverridesOnlyItsKeys) {
    testsupport::TempDir temp;
    testsupport::writeFile(temp / "base.json",
                           R"({"fileServerURL": "http://127.0.0.1:8080", "facebookAppId": "111", "retries": 3,)"
                           R"( "enabled": true})");
    testsupport::writeFile(temp / "override.json", R"({"facebookAppId": "222", "extra": "new"})");
    Settings settings;
    ASSERT_TRUE(settings.loadFile(temp / "base.json"));
    ASSERT_TRUE(settings.loadFile(temp / "override.json"));
    EXPECT_EQ(settings.string("facebookAppId"), "222");
    EXPECT_EQ(settings.string("fileServerURL"), "http://127.0.0.1:8080");
    EXPECT_EQ(settings.string("extra"), "new");
    EXPECT_EQ(settings.number("retries"), 3);
    EXPECT_TRUE(settings.flag("enabled"));
    EXPECT_EQ(settings.keys(), (std::vector<std::string>{"enabled", "extra", "facebookAppId", "fileServerURL", "retries"}));
}

TEST(SettingsTest, MissingOrOtherKindGivesTheFallback) {
    testsupport::TempDir temp;
    testsupport::writeFile(temp / "s.json", R"({"text": "x", "count": 2, "list": [1]})");
    Settings settings;
    ASSERT_TRUE(settings.loadFile(temp / "s.json"));
    EXPECT_EQ(settings.string("absent", "fallback"), "fallback");
    EXPECT_EQ(settings.string("count", "fallback"), "fallback");
    EXPECT_EQ(settings.number("text", 7.5), 7.5);
    EXPECT_EQ(settings.number("absent", 1), 1);
    EXPECT_TRUE(settings.flag("count"));
    EXPECT_TRUE(settings.flag("list", true));
    EXPECT_FALSE(settings.contains("absent"));
    EXPECT_TRUE(settings.contains("list"));
}

TEST(SettingsTest, UnusableFileChangesNothingAndLogsNoValue) {
    testsupport::TempDir temp;
    testsupport::writeFile(temp / "good.json", R"({"crashReporterKey": "s3cr3t-value-0123"})");
    testsupport::writeFile(temp / "array.json", R"(["s3cr3t-in-array"])");
    testsupport::writeFile(temp / "broken.json", R"({"crashReporterKey": "s3cr3t-broken")");
    // A number where text is held, beside a good key: the whole file is refused, naming the key.
    testsupport::writeFile(temp / "kinds.json", R"({"extra": "s3cr3t-kind", "crashReporterKey": 12345})");

    Settings settings;
    std::string log;
    {
        testsupport::LogCapture capture;
        EXPECT_TRUE(settings.loadFile(temp / "good.json"));
        EXPECT_FALSE(settings.loadFile(temp / "array.json"));
        EXPECT_FALSE(settings.loadFile(temp / "broken.json"));
        EXPECT_FALSE(settings.loadFile(temp / "missing.json"));
        std::string why;
        EXPECT_FALSE(settings.loadFile(temp / "kinds.json", &why));
        EXPECT_NE(why.find("\"crashReporterKey\" must be text, not a number"), std::string::npos) << why;
        log = capture.all();
    }

    EXPECT_EQ(settings.string("crashReporterKey"), "s3cr3t-value-0123");
    EXPECT_FALSE(settings.contains("extra"));
    EXPECT_NE(log.find("broken.json"), std::string::npos) << log;
    EXPECT_NE(log.find("missing.json"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cr3t"), std::string::npos) << log;
}

}  // namespace
