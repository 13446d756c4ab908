// Device profiles, the host's country and time zone, and the device identifier.
#include "platform/device/device_profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <regex>
#include <set>

#include "platform/device/device_identifier.h"
#include "platform/storage/keychain.h"
#include "platform/storage/profile.h"
#include "support/temp_dir.h"

namespace {

using platform::DeviceIdiom;
using platform::DeviceProfile;
using platform::ScreenSize;

// Sets (or clears, for nullptr) an environment variable for one scope.
class ScopedEnv {
public:
    // The old value is copied into a string because setenv may invalidate the pointer getenv
    // returned. The name is kept only as a pointer, so it must outlive the object; the tests pass
    // literals.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1); else ::unsetenv(name);
    }
    // A variable that was not set before is removed again, not set to an empty string.
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1); else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// What a named profile must report. bounds is the portrait screen, with the sides of landscape
// swapped.
struct ProfileCase {
    const char* name;
    ScreenSize landscape;
    ScreenSize bounds;
    float scale;
    DeviceIdiom idiom;
    const char* model;
};

TEST(DeviceProfileTest, NamedProfiles) {
    const ProfileCase cases[] = {
        {"phone", {480, 320}, {320, 480}, 2, DeviceIdiom::Phone, "Phone"},
        {"phone4", {568, 320}, {320, 568}, 2, DeviceIdiom::Phone, "Phone"},
        {"pad", {1024, 768}, {768, 1024}, 1, DeviceIdiom::Pad, "Pad"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto profile = DeviceProfile::named(c.name);
        ASSERT_TRUE(profile.has_value());
        EXPECT_EQ(profile->name, c.name);
        EXPECT_EQ(profile->landscapePoints, c.landscape);
        EXPECT_EQ(profile->screenBounds(), c.bounds);
        EXPECT_EQ(profile->scale, c.scale);
        // Pixels are points times scale: phone's 480 by 320 at scale 2 gives 960 by 640, while pad
        // at scale 1 keeps 1024 by 768.
        EXPECT_EQ(profile->landscapePixels(), (ScreenSize{c.landscape.width * c.scale, c.landscape.height * c.scale}));
        EXPECT_EQ(profile->idiom, c.idiom);
        EXPECT_EQ(profile->isPad(), c.idiom == DeviceIdiom::Pad);
        EXPECT_EQ(profile->model, c.model);
        EXPECT_EQ(profile->systemVersion, "6.1");
        EXPECT_EQ(profile->bundleIdentifier, "com.kivora.vantoro");
        EXPECT_EQ(profile->shortVersion, "1.0.0");
        EXPECT_FALSE(profile->buildVersion.empty());
    }
    // Names must match exactly, case included: "Phone" is the model text, not a profile name.
    for (const char* unknown : {"", "Phone", "tv", "phone5"}) EXPECT_FALSE(DeviceProfile::named(unknown)) << unknown;
}

TEST(DeviceProfileTest, CurrentDeviceIsAPhoneUntilReplaced) {
    // The current device is shared by the whole process, so this holds only if no earlier test
    // left another one set. The last line of the test puts the phone back.
    EXPECT_EQ(DeviceProfile::current().name, "phone");
    DeviceProfile::setCurrent(*DeviceProfile::named("pad"));
    EXPECT_TRUE(DeviceProfile::current().isPad());
    DeviceProfile::setCurrent(*DeviceProfile::named("phone"));
}

TEST(DeviceProfileTest, CountryFromLocale) {
    struct Case { const char* lcAll; const char* lang; const char* country; };
    // LC_ALL is asked before LANG, but an empty one, or one without a country, falls through. The
    // country is the part after the underscore, without the encoding or the @ suffix and in upper
    // case: "fr_ca" gives CA.
    const Case cases[] = {
        {nullptr, "pt_BR.UTF-8", "BR"},
        {"de_AT@euro", "pt_BR.UTF-8", "AT"},
        {"C.UTF-8", "fr_ca", "CA"},       // LC_ALL names no country: LANG does
        {"", "en_GB", "GB"},
        {nullptr, "C", "US"},
        {nullptr, nullptr, "US"},
        {nullptr, "en_USA.UTF-8", "US"},  // not two letters: the default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " / " + (c.lang ? c.lang : "-"));
        // Both variables are replaced on each pass, so the host's own locale cannot leak into a
        // case that leaves one out.
        ScopedEnv lcAll("LC_ALL", c.lcAll), lang("LANG", c.lang);
        EXPECT_EQ(platform::hostCountryCode(), c.country);
        EXPECT_EQ(DeviceProfile::make(platform::DeviceKind::Phone).countryCode, c.country);
    }
}

TEST(DeviceProfileTest, TimeZoneFromTz) {
    struct Case { const char* tz; const char* zone; };
    // A leading colon is dropped, and a path into the zoneinfo folder is cut down to the zone's
    // name.
    const Case cases[] = {
        {"Europe/Lisbon", "Europe/Lisbon"},
        {":America/Sao_Paulo", "America/Sao_Paulo"},
        {"/usr/share/zoneinfo/Asia/Tokyo", "Asia/Tokyo"},
    };
    for (const auto& c : cases) {
        ScopedEnv tz("TZ", c.tz);
        EXPECT_EQ(platform::hostTimeZone(), c.zone) << c.tz;
    }
    ScopedEnv unset("TZ", nullptr);
    // Without TZ the answer depends on the host, so the test can only ask that there is one.
    EXPECT_FALSE(platform::hostTimeZone().empty());
}

TEST(DeviceIdentifierTest, RandomUuidsAreVersion4UpperCase) {
    // The third group starts with 4, the version, and the fourth with 8, 9, A or B, the variant
    // bits.
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string uuid = platform::makeRandomUuid();
        EXPECT_TRUE(std::regex_match(uuid, form)) << uuid;
        seen.insert(uuid);
    }
    // The set drops duplicates, so 50 entries mean that no two identifiers were equal.
    EXPECT_EQ(seen.size(), 50u);
}

TEST(DeviceIdentifierTest, StablePerProfileAndDistinctBetweenProfiles) {
    testsupport::TempDir temp;
    platform::Profile first(temp / "first"), second(temp / "second");

    std::string a;
    {
        // The first keychain goes out of scope before the folder is opened again, so the
        // identifier must come from what was stored, not from that object.
        platform::Keychain keychain(first.keychainFolder());
        a = platform::deviceIdentifier(keychain);
        EXPECT_EQ(platform::deviceIdentifier(keychain), a);
    }
    platform::Keychain reopened(first.keychainFolder());
    EXPECT_EQ(platform::deviceIdentifier(reopened), a);
    EXPECT_EQ(reopened.get(platform::kDeviceIdentifierItem), a);

    platform::Keychain other(second.keychainFolder());
    EXPECT_NE(platform::deviceIdentifier(other), a);

    // The shared profile's keychain is used by the plain call.
    platform::Profile::setShared(first.root());
    // The plain call has to follow each change of the shared profile; an identifier remembered
    // once for the whole process would fail the second comparison.
    EXPECT_EQ(platform::deviceIdentifier(), a);
    platform::Profile::setShared(second.root());
    EXPECT_EQ(platform::deviceIdentifier(), platform::deviceIdentifier(other));
}

TEST(DeviceIdentifierTest, MalformedStoredIdentifierIsReplaced) {
    testsupport::TempDir temp;
    platform::Keychain keychain(temp.path());
    ASSERT_TRUE(keychain.set(platform::kDeviceIdentifierItem, "not-a-uuid"));
    // 36 characters are 32 hex digits and four hyphens. The new identifier must also take the bad
    // one's place in the keychain, or the next run would make another.
    std::string made = platform::deviceIdentifier(keychain);
    EXPECT_EQ(made.size(), 36u);
    EXPECT_EQ(keychain.get(platform::kDeviceIdentifierItem), made);
}

TEST(DeviceIdentifierTest, UnkeptIdentifierStillHoldsForTheRun) {
    testsupport::TempDir temp;
    // With a file in the folder's place nothing can be stored, yet a second call must give the
    // same identifier as the first.
    testsupport::writeFile(temp / "blocked", "a file where the keychain folder should be");
    platform::Keychain keychain(temp / "blocked");
    std::string made = platform::deviceIdentifier(keychain);
    EXPECT_EQ(made.size(), 36u);
    EXPECT_EQ(platform::deviceIdentifier(keychain), made);
}

}  // namespace
