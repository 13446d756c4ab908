// Built-in settings from the bundle and their override by a file.
#include "platform/device/settings.h"

#include <gtest/gtest.h>


#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

using platform::Settings;

// Settings::shared() must hold these values with no loadFile() call in this test. The region is
// compared exactly, while the other keys need only be non-empty, so their values can change in the
// bundle without touching this test.
TEST(SettingsTest, BuiltInSettingsComeFromTheBundle) {
    Settings& shared = Settings::shared();
    EXPECT_EQ(shared.string("cloudRegion"), "us-east-1");
    // Streaming the key into the check names the setting at fault, since the loop shares one
    // source line for eleven keys.
    for (const char* key : {"fileServerURL", "tokenVendingHost", "shortLinkServiceURL", "analyticsServerDomain",
                            "makerWebSiteURL", "crashReporterKey", "analyticsServiceKey", "chartboostAppId",
                            "chartboostAppSignature", "facebookAppId", "admobPublisherId"})
        EXPECT_FALSE(shared.string(key).empty()) << key;
}

// Loads two files in turn into one Settings object and checks that the second merges key by key.
// facebookAppId goes from "111" to "222", extra is added, and fileServerURL, retries and enabled
// stay as base.json set them.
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
    // The exact list shows three things at once: a default-constructed Settings brings no built-in
    // keys along, a key set by both files appears once, and the keys come back sorted
    // ("facebookAppId" before "fileServerURL", as 'a' comes before 'i').
    EXPECT_EQ(settings.keys(), (std::vector<std::string>{"enabled", "extra", "facebookAppId", "fileServerURL", "retries"}));
}

// Reads keys that are absent or hold another kind of value. The fallbacks differ from what the
// file holds, so a returned fallback can't be mistaken for a stored value.
TEST(SettingsTest, MissingOrOtherKindGivesTheFallback) {
    testsupport::TempDir temp;
    testsupport::writeFile(temp / "s.json", R"({"text": "x", "count": 2, "list": [1]})");
    Settings settings;
    ASSERT_TRUE(settings.loadFile(temp / "s.json"));
    EXPECT_EQ(settings.string("absent", "fallback"), "fallback");
    // count holds the number 2. It is not turned into the text "2"; a string read of a number
    // gives the fallback.
    EXPECT_EQ(settings.string("count", "fallback"), "fallback");
    EXPECT_EQ(settings.number("text", 7.5), 7.5);
    EXPECT_EQ(settings.number("absent", 1), 1);
    // Flags are looser than strings here: the number 2 reads as true although no fallback is
    // passed.
    EXPECT_TRUE(settings.flag("count"));
    EXPECT_TRUE(settings.flag("list", true));
    EXPECT_FALSE(settings.contains("absent"));
    // contains() reports presence whatever the kind, so a list counts even though the list value
    // is not text, a number or a flag.
    EXPECT_TRUE(settings.contains("list"));
}

TEST(SettingsTest, UnusableFileChangesNothingAndLogsNoValue) {
    testsupport::TempDir temp;
    testsupport::writeFile(temp / "good.json", R"({"crashReporterKey": "s3cr3t-value-0123"})");
    // This is valid JSON, but its top level is a list and not an object with keys, so there are no
    // settings to take from it.
    testsupport::writeFile(temp / "array.json", R"(["s3cr3t-in-array"])");
    // The closing brace is left out, so parsing fails after the value has been read. That is the
    // point where an error message could easily quote it.
    testsupport::writeFile(temp / "broken.json", R"({"crashReporterKey": "s3cr3t-broken")");
    // A number where text is held, beside a good key: the whole file is refused, naming the key.
    testsupport::writeFile(temp / "kinds.json", R"({"extra": "s3cr3t-kind", "crashReporterKey": 12345})");

    Settings settings;
    // Declared outside the block so that the captured text outlives the LogCapture and can be
    // checked after capturing has ended.
    std::string log;
    {
        testsupport::LogCapture capture;
        EXPECT_TRUE(settings.loadFile(temp / "good.json"));
        EXPECT_FALSE(settings.loadFile(temp / "array.json"));
        EXPECT_FALSE(settings.loadFile(temp / "broken.json"));
        // missing.json is never written, so this covers a file that cannot be opened.
        EXPECT_FALSE(settings.loadFile(temp / "missing.json"));
        std::string why;
        EXPECT_FALSE(settings.loadFile(temp / "kinds.json", &why));
        EXPECT_NE(why.find("\"crashReporterKey\" must be text, not a number"), std::string::npos) << why;
        log = capture.all();
    }

    EXPECT_EQ(settings.string("crashReporterKey"), "s3cr3t-value-0123");
    // extra is a sound key that stands before the bad one in kinds.json. Its absence shows that a
    // file is not applied up to the point of the error.
    EXPECT_FALSE(settings.contains("extra"));
    // The log has to name the file that was refused, even though it must not show what the file
    // holds.
    EXPECT_NE(log.find("broken.json"), std::string::npos) << log;
    EXPECT_NE(log.find("missing.json"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cr3t"), std::string::npos) << log;
}

// A file that is refused says what is wrong with which setting: a number too large for any
// setting with its key and digits, text that is not JSON with its key and place, a number setting
// that means nothing with its key and value. Nothing of the file is taken then.
TEST(SettingsTest, ARefusedFileNamesTheKeyAndWhatIsWrongWithIt) {
    // 400 nines come to almost 1e400, far above the largest double, about 1.8e308. The refusal is
    // expected to quote the first 24 digits followed by "...", so a long number doesn't flood the
    // message.
    const std::string huge(400, '9');
    // One refused file per entry: what labels the failure output, file is the JSON text, and
    // reason is a part of the expected message. It is matched as a substring because the message
    // also carries the path of the file.
    struct Case {
        const char* what;
        std::string file;
        std::string reason;  // found in the refusal
    } cases[] = {
        {"a number out of range", R"({"fileServerURL": "x", "cloudResendFirstPauseSeconds": 1e400})",
         "\"cloudResendFirstPauseSeconds\" holds the number 1e400, which is out of range"},
        {"a negative one", R"({"adRequestTimeoutSeconds": -1e400})",
         "\"adRequestTimeoutSeconds\" holds the number -1e400, which is out of range"},
        {"a huge integer", R"({"extra": )" + huge + "}", "\"extra\" holds the number " + huge.substr(0, 24) + "..., which is out of range"},
        {"one deep inside a setting", R"({"extra": {"list": [1, 2, 1e999]}})",
         "\"extra\" holds the number 1e999 (at list[2]), which is out of range"},
        {"one in a list of objects", R"({"extra": [{"a": 1}, {"a": 2e308}]})",
         "\"extra\" holds the number 2e308 (at [1].a), which is out of range"},
        {"NaN", "{\"fileServerURL\": \"x\",\n \"cloudResendFirstPauseSeconds\": NaN}",
         "\"cloudResendFirstPauseSeconds\" holds something that is not JSON (line 2, column"},
        {"Infinity", R"({"adBannerRefreshSeconds": Infinity})", "\"adBannerRefreshSeconds\" holds something that is not JSON"},
        {"nan", R"({"adBannerRefreshSeconds": -nan})", "\"adBannerRefreshSeconds\" holds something that is not JSON"},
        {"no JSON at all", "NaN", "is not JSON (line 1, column"},
        {"a first resend pause of 0", R"({"cloudResendFirstPauseSeconds": 0})",
         "\"cloudResendFirstPauseSeconds\" must be more than 0 seconds, not 0"},
        {"a negative first resend pause", R"({"cloudResendFirstPauseSeconds": -1})",
         "\"cloudResendFirstPauseSeconds\" must be more than 0 seconds, not -1"},
        {"a longest resend pause of 0", R"({"cloudResendLongestPauseSeconds": 0.0})",
         "\"cloudResendLongestPauseSeconds\" must be more than 0 seconds, not 0.0"},
        {"a negative longest resend pause", R"({"cloudResendLongestPauseSeconds": -60})",
         "\"cloudResendLongestPauseSeconds\" must be more than 0 seconds, not -60"},
        {"a longest pause below the first", R"({"cloudResendFirstPauseSeconds": 30, "cloudResendLongestPauseSeconds": 5})",
         "\"cloudResendLongestPauseSeconds\" (5) must be at least \"cloudResendFirstPauseSeconds\" (30)"},
        {"a first pause above the held longest", R"({"cloudResendFirstPauseSeconds": 120})",
         "\"cloudResendLongestPauseSeconds\" (60) must be at least \"cloudResendFirstPauseSeconds\" (120)"},
        {"an ad time-out of 0", R"({"adRequestTimeoutSeconds": 0})", "\"adRequestTimeoutSeconds\" must be more than 0 seconds, not 0"},
        {"a negative ad time-out", R"({"adRequestTimeoutSeconds": -8})",
         "\"adRequestTimeoutSeconds\" must be more than 0 seconds, not -8"},
        {"a negative banner refresh", R"({"adBannerRefreshSeconds": -1})",
         "\"adBannerRefreshSeconds\" must be 0 (never) or more seconds, not -1"},
    };
    testsupport::TempDir temp;
    // Several cases depend on these held values. A file that sets just the first pause to 120 is
    // refused because the held longest pause is 60, so the two pauses are compared after merging
    // the file with what is held.
    testsupport::writeFile(temp / "base.json", R"({"fileServerURL": "http://127.0.0.1:8080", "cloudResendFirstPauseSeconds": 1,)"
                                               R"( "cloudResendLongestPauseSeconds": 60, "adRequestTimeoutSeconds": 8,)"
                                               R"( "adBannerRefreshSeconds": 60})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object with the base reloaded for each case keeps the cases independent, while
        // s.json is overwritten each time.
        Settings settings;
        ASSERT_TRUE(settings.loadFile(temp / "base.json"));
        testsupport::writeFile(temp / "s.json", c.file);
        std::string why;
        EXPECT_FALSE(settings.loadFile(temp / "s.json", &why));
        EXPECT_NE(why.find((temp / "s.json").string()), std::string::npos) << why;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        // Some cases put a valid fileServerURL of "x" before the bad key. Still finding the base
        // address shows that the sound part was dropped too.
        EXPECT_EQ(settings.string("fileServerURL"), "http://127.0.0.1:8080") << "nothing of the file was taken";
        EXPECT_EQ(settings.number("cloudResendFirstPauseSeconds"), 1);
        EXPECT_EQ(settings.number("cloudResendLongestPauseSeconds"), 60);
        EXPECT_FALSE(settings.contains("extra"));
    }
    // What is still a sound value: a long pause, banners that never refresh, a number too small
    // to tell from 0 where 0 means something, pauses shorter than the held ones.
    Settings settings;
    ASSERT_TRUE(settings.loadFile(temp / "base.json"));
    // The first pause of 0.05 stays below the longest of 1e30, so the pair is in order. 1e-400
    // lies below the smallest positive double, about 4.9e-324, and is accepted for extra, unlike
    // 1e400, which is refused as out of range.
    testsupport::writeFile(temp / "s.json", R"({"cloudResendFirstPauseSeconds": 0.05, "cloudResendLongestPauseSeconds": 1e30,)"
                                            R"( "adBannerRefreshSeconds": 0, "adRequestTimeoutSeconds": 0.5, "extra": 1e-400})");
    std::string why;
    EXPECT_TRUE(settings.loadFile(temp / "s.json", &why)) << why;
    EXPECT_EQ(settings.number("cloudResendLongestPauseSeconds"), 1e30);
    // The fallback of 60 is unlike the stored 0, so getting 0 proves that the value was held and
    // not taken as missing.
    EXPECT_EQ(settings.number("adBannerRefreshSeconds", 60), 0);
    // Equal pauses are allowed, since the longest must be at least the first. Both change
    // together: the new longest of 2 is compared with the new first of 2, and the held 0.05 and
    // 1e30 no longer matter.
    testsupport::writeFile(temp / "s.json", R"({"cloudResendFirstPauseSeconds": 2, "cloudResendLongestPauseSeconds": 2})");
    EXPECT_TRUE(settings.loadFile(temp / "s.json", &why)) << why;
    // The built-in settings themselves hold sound numbers.
    EXPECT_EQ(Settings::shared().number("cloudResendFirstPauseSeconds"), 1);
}

}  // namespace
