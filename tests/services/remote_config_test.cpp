// The configuration's document handling without the network: which version sections apply,
// values of the wrong kind and missing keys, encrypted values, the XML form, and the game's
// derived answers (providers, white lists, store links).
#include <gtest/gtest.h>

#include "base/ZulFileSaver.h"
#include "platform/crypto/encoding.h"
#include "platform/device/device_profile.h"
#include "progression/worldinfo/WorldInfoManager.h"
#include "remote_config_fixture.h"
#include "services/remote_config/LinksManager.h"
#include "services/remote_config/RemoteConfig.h"
#include "services/remote_config/XRXMLRemoteConfig.h"

using platform::Json;

namespace {

using RemoteConfigDocument = RemoteConfigFixture;

struct VersionCase {
    const char* app;
    std::vector<std::string> sections;
    std::vector<std::string> applying;  // in the order they apply
};

// A bare section name must equal the running version, "+" takes that version and later ones, "-"
// that version and earlier ones. Missing parts count as zeros, so "1.2" matches "1.2.0", while
// "1.5.3" does not match "1.5". Parts compare as numbers, not as text: "1.10-" covers 1.2 because
// 10 is more than 2, and it sorts after "1.2.0".
TEST(VersionSections, MatchTheRunningVersionInAscendingOrder) {
    const VersionCase cases[] = {
        {"1.5", {"1.4+", "1.5", "1.6-", "2.0"}, {"1.4+", "1.5", "1.6-"}},
        {"1.5.3", {"1.5+"}, {"1.5+"}},
        {"1.5.3", {"1.5"}, {}},
        {"2", {"1.2.3-", "2.1-"}, {"2.1-"}},
        {"1.0.0", {"version", "multiplayer", "1.0"}, {"1.0"}},
        {"0.0.0", {"multiplayer"}, {"multiplayer"}},  // other readers' members read as 0.0...
        {"1.2", {"1.2.0", "1.10-", "1.3+", "0.9+"}, {"0.9+", "1.2.0", "1.10-"}},
        {"3.1", {"3.1.1-", "3.0.9+", "3.1.1+"}, {"3.0.9+", "3.1.1-"}},
    };
    // Each document also holds "defaults", which no expected list names: it is not a version
    // section, not even for "0.0.0", where "multiplayer" is taken for one.
    for (const VersionCase& c : cases) {
        Json document = Json::object();
        document["defaults"] = Json::object();
        for (const std::string& name : c.sections) document[name] = Json::object();
        EXPECT_EQ(QVOJSONRemoteConfig::matchingVersionSections(document, c.app), c.applying) << "version " << c.app;
    }
    // The second argument is how many zeros to append, not the length to reach: "1.2" with 2 ends
    // with four parts.
    EXPECT_EQ(QVOJSONRemoteConfig::completeWithZeros("1.2", 2), "1.2.0.0");
    EXPECT_EQ(QVOJSONRemoteConfig::completeWithZeros("7", 0), "7");
}

// At 1.5 the attempts go from 2 in "defaults" to 6 in "1.4+" to 8 in "1.6-": the order follows the
// versions, although the document names "1.6-" first. "2.0" does not apply, so the rating mode
// stays as "defaults" gave it.
TEST_F(RemoteConfigDocument, LaterVersionSectionsWinOverEarlierOnesAndDefaults) {
    platform::DeviceProfile device = platform::DeviceProfile::current();
    // Under the fixture's 1.0.0 the "1.4+" section would not apply and the providers would stay
    // "x". SetUp puts 1.0.0 back for the next test.
    device.shortVersion = "1.5";
    platform::DeviceProfile::setCurrent(device);
    RemoteConfig& config = RemoteConfig::sharedInstance();
    config.applyMapping(Json::parse(R"({
        "defaults": {"rating_mode": "TwoPopups", "rating_attempt_to_show": 2, "interstitials_providers": "x"},
        "1.6-": {"rating_attempt_to_show": 8},
        "1.4+": {"rating_attempt_to_show": 6, "interstitials_providers": "applovin,chartboost"},
        "2.0": {"rating_mode": "never"}})"));
    EXPECT_EQ(config.ratingMode, "TwoPopups");
    EXPECT_EQ(config.ratingAttemptToShow, 8);
    EXPECT_EQ(config.getInterstitialsProviders(), (std::vector<std::string>{"applovin", "chartboost"}));
}

// Numbers and truths written as texts read as the game's readers always read them; a text where
// a list belongs, or a list or an object where one value belongs, is passed over and the property
// keeps what it held.
TEST_F(RemoteConfigDocument, TextsReadAsNumbersAndTruthsAndOnlyListsOrObjectsOutOfPlaceArePassedOver) {
    RemoteConfig& config = RemoteConfig::sharedInstance();
    // Gives the properties known values first, so that one which is passed over later can be told
    // from one that was read. The log is then cleared, so the messages checked below come from the
    // later documents.
    config.applyMapping(Json::parse(R"({"defaults": {"rating_attempt_to_show": 9, "retention_days": [3]}})"));
    ASSERT_EQ(config.ratingAttemptToShow, 9);
    log.clear();
    config.applyMapping(Json::parse(R"({"defaults": {
        "rating_attempt_to_show": "7",
        "retention_days": {"a": 1},
        "bonus_round_levels": ["12", 30.9, true],
        "iOS7_white_list": ["7.0", 7],
        "multiplayer_is_hidden": "yes",
        "interstitials_time_delta": " 90.5 s",
        "rating_mode": 3}})"));
    EXPECT_EQ(config.ratingAttemptToShow, 7);
    EXPECT_EQ(config.retentionDays, (std::vector<int>{3}));  // an object where a list belongs
    // Each element is converted on its own: the text "12" gives 12, 30.9 loses its fraction and
    // true counts as 1.
    EXPECT_EQ(config.bonusRoundLevelsToShowBonus, (std::vector<int>{12, 30, 1}));
    EXPECT_EQ(config.iOS7WhiteList, (std::vector<std::string>{"7.0", "7"}));
    EXPECT_TRUE(config.multiplayerIsHidden);
    // The leading space and the trailing unit in " 90.5 s" do not stop the number from being read.
    EXPECT_EQ(config.interstitialsTimeDelta, 90.5);
    EXPECT_EQ(config.ratingMode, "3");
    EXPECT_TRUE(log.contains("\"retention_days\" should be a list but is an object; it keeps its value")) << log.all();
    struct Truth {
        const char* texto;
        bool valor;
    };
    // From the second row on, each expected truth is the opposite of the one before, so a text
    // that was passed over would leave the wrong value and fail. The last row shows that an empty
    // text sets false; it does not keep the true that " 007" left.
    for (const Truth& v : {Truth{"1", true}, Truth{"0", false}, Truth{"true", true}, Truth{"false", false},
                             Truth{"YES", true}, Truth{"no", false}, Truth{" 007", true}, Truth{"", false}}) {
        config.applyMapping(Json{{"defaults", {{"multiplayer_is_hidden", v.texto}}}});
        EXPECT_EQ(config.multiplayerIsHidden, v.valor) << '"' << v.texto << '"';
    }
    // A list or an object where one value belongs is passed over.
    config.applyMapping(Json::parse(R"({"defaults": {"rating_attempt_to_show": [4], "rating_mode": {"a": 1}}})"));
    EXPECT_EQ(config.ratingAttemptToShow, 7);
    EXPECT_EQ(config.ratingMode, "3");
    // Keys the document does not hold keep their values, and say so once.
    EXPECT_EQ(config.ratingTitle, "Congratulations!\nYou won 3 stars!");
    // The document with the seven converted values leaves 55 - 7 = 48 keys out. "retention_days"
    // counts as present there although its value was passed over. Mapping another value in the
    // game's configuration changes these numbers.
    EXPECT_TRUE(log.contains("48 of 55 keys are not in the document (\"link_rating\" first)")) << log.all();

    log.clear();
    config.applyMapping(Json::array({1, 2}));                 // not even an object
    config.applyMapping(Json::parse(R"({"1.0": 5})"));        // a section that is not an object
    // The log is not cleared between the two documents, so this holds if either of them wrote the
    // message. "1.0" does match the fixture's version, yet its 5 changes nothing.
    EXPECT_TRUE(log.contains("no \"defaults\" section")) << log.all();
    EXPECT_EQ(config.ratingAttemptToShow, 7);

    // A value that cannot be read in a version section leaves the one "defaults" gave.
    config.applyMapping(Json::parse(R"({"defaults": {"rating_attempt_to_show": 9}, "0.1+": {"rating_attempt_to_show": [1]}})"));
    EXPECT_EQ(config.ratingAttemptToShow, 9);
}

// The document nests the world first and the level inside it, while getInfoForLevelNumber takes
// the level first: (1, 6) reads "6" then "1". The table is mapped before the document is applied,
// as applying is what hands it the "WI" section.
TEST_F(RemoteConfigDocument, HandlersReceiveTheirSectionAndTheStarTableKeepsBadLevels) {
    RemoteConfig& config = RemoteConfig::sharedInstance();
    WorldInfoManager table;
    config.mapRemoteKeyPath("WI", &table);
    config.applyMapping(Json::parse(R"({"defaults": {"WI": {"6": {
        "1": {"1": 40, "2": 30, "3": 20},
        "3": {"1": 40, "3": 20}}}}})"));
    EXPECT_EQ(table.getInfoForLevelNumber(1, 6)->oneStarTime(), 40.0f);
    EXPECT_EQ(table.getInfoForLevelNumber(3, 6)->twoStarTime(), 24.0f);  // built in: "2" is missing
    // Level 2 is not in the document at all, so its built-in time stands beside the served ones of
    // level 1.
    EXPECT_EQ(table.getInfoForLevelNumber(2, 6)->threeStarTime(), 19.0f);
    config.applyMapping(Json::parse(R"({"defaults": {}})"));
    EXPECT_TRUE(log.contains("the document has no \"WI\" section")) << log.all();
}

TEST_F(RemoteConfigDocument, EncryptedValuesAreJsonThatMustAuthenticate) {
    struct Sealed : public QVOJSONRemoteConfig {
        // init() is called from this constructor because a virtual call made in a base class's
        // constructor would not reach this setupMapping. The members' own initialisers have run by
        // then, so the 0 of fishes cannot overwrite the mapped 3.
        Sealed() { init(); }
        int fishes = 0;
        Json secret;
        void setupMapping() override {
            // The last argument marks the value as encrypted: the document must then hold Base64
            // text which opens to JSON, even for a plain number.
            mapRemoteKeyPath("fishes", "fishes", &fishes, 3, true);
            mapRemoteKeyPath("secret", "secret", &secret, Json("none"), true);
        }
    } config;
    config.configureCryptoKey("penguins fly");
    // Seals with the key of config, whichever object the result is given to; that is how a value
    // under the wrong key is made for other below.
    auto sealed = [&](const std::string& json) { return platform::base64Encode(*config.encryptData(json)); };
    config.applyMapping(Json{{"defaults", {{"fishes", sealed("12")}, {"secret", sealed(R"({"door": [1, 2]})")}}}});
    EXPECT_EQ(config.fishes, 12);
    EXPECT_EQ(config.secret, Json::parse(R"({"door": [1, 2]})"));

    std::string tampered = *platform::base64Decode(sealed("99"));
    // One bit is flipped in the decoded bytes and the result is encoded again, so the Base64 stays
    // valid and the refusal comes from authentication. Index 20 needs the sealed text to be at
    // least 21 bytes long.
    tampered[20] ^= 1;
    Sealed other;
    other.configureCryptoKey("another phrase");
    // The rows fail at different steps: not text, not Base64, not authentic, or authentic but not
    // JSON. The last row is a bare 99, refused although fishes is a number, because an encrypted
    // key takes no plain value.
    const struct {
        XRBaseRemoteConfig* config;
        Json value;
        const char* logged;
    } refused[] = {
        {&config, platform::base64Encode(tampered), "does not authenticate"},
        {&other, sealed("99"), "does not authenticate"},
        {&config, sealed("not json"), "is not JSON"},
        {&config, "%%%", "is not Base64"},
        {&config, 99, "is not text"},
    };
    for (const auto& r : refused) {
        // The first two rows expect the same words, so without this the second would pass on the
        // first one's message.
        log.clear();
        r.config->applyMapping(Json{{"defaults", {{"fishes", r.value}}}});
        EXPECT_TRUE(log.contains(r.logged)) << r.logged << "\n" << log.all();
    }
    // 12 is what the valid document gave before the refusals; other never received a valid one and
    // still has the mapped 3.
    EXPECT_EQ(config.fishes, 12);
    EXPECT_EQ(other.fishes, 3);
}

TEST_F(RemoteConfigDocument, XmlDocumentsBecomeNestedSections) {
    struct Xml : public XRXMLRemoteConfig {
        Xml() { init(); }
        int fishes = 0;
        std::string name;
        std::string hill;
        void setupMapping() override {
            mapRemoteKeyPath("fishes", "fishes", &fishes, 3);
            mapRemoteKeyPath("penguin.name", "name", &name, std::string("tux"));
            mapRemoteKeyPath("hill", "hill", &hill, std::string("none"));
        }
    } config;
    // The root element is dropped and its children become the top-level keys. Nesting gives the
    // path "penguin.name", and the repeated hill is gathered into a list.
    std::optional<Json> section = config.parseDownloadedData(
        "<config><fishes>7</fishes><penguin><name>Ninja</name></penguin><hill>a</hill><hill>b</hill></config>");
    ASSERT_TRUE(section);
    EXPECT_EQ((*section)["hill"], Json::array({"a", "b"}));
    // The parsed section is applied as it is, with no "defaults" around it, unlike the JSON
    // documents above.
    config.applyMapping(*section);
    EXPECT_EQ(config.name, "Ninja");
    EXPECT_EQ(config.fishes, 7);  // a number written as text reads as the number
    EXPECT_EQ(config.hill, "none");  // a repeated element is a list, not one text
    EXPECT_FALSE(config.parseDownloadedData("<config><open></config>"));
    // Here b stands for four times a, 40 characters, and each further level would multiply the
    // length again. The document is refused for declaring entities, however short the result would
    // be.
    EXPECT_FALSE(config.parseDownloadedData(
        "<!DOCTYPE c [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><config><x>&b;</x></config>"));
    EXPECT_TRUE(log.contains("declares entities")) << log.all();
}

TEST_F(RemoteConfigDocument, ProvidersWhiteListsAndStoreLinks) {
    RemoteConfig& config = RemoteConfig::sharedInstance();
    EXPECT_EQ(config.getInterstitialsProviders(), std::vector<std::string>{"chartboost"});
    EXPECT_FALSE(config.interstitialsAreEnabled);
    config.interstitialsProviders = "applovin, chartboost,";
    // The text is split at each comma and nothing is trimmed: the space stays in " chartboost",
    // and the comma at the end yields an empty last name.
    EXPECT_EQ(config.getInterstitialsProviders(), (std::vector<std::string>{"applovin", " chartboost", ""}));

    config.iOS7WhiteList = {""};
    // The list holds one empty text. An absent version is not treated as an empty one, so only the
    // latter is found.
    EXPECT_FALSE(config.isIniOS7WhiteList(std::nullopt));
    EXPECT_TRUE(config.isIniOS7WhiteList(""));

    config.linkForRating = "new";
    config.linkForRatingPreiOS7 = "old";
    config.linkForPaidVersion = "paid-new";
    config.linkForPaidVersionPreiOS7 = "paid-old";
    // The first two rows go by the system version alone; the last two show that a white list
    // overrides it, in both directions: 7.0 listed as pre-iOS 7 gets the old link, and 6.1 listed
    // as iOS 7 the new one.
    const struct {
        const char* system;
        std::vector<std::string> ios7, pre;
        const char* rating;
    } cases[] = {
        {"6.1", {}, {}, "old"},
        {"7.0", {}, {}, "new"},
        {"7.0", {}, {"7.0"}, "old"},
        {"6.1", {"6.1"}, {}, "new"},
    };
    for (const auto& c : cases) {
        platform::DeviceProfile device = platform::DeviceProfile::current();
        device.systemVersion = c.system;
        platform::DeviceProfile::setCurrent(device);
        // Both lists are replaced in every round, so no entry of an earlier row carries over.
        config.iOS7WhiteList = c.ios7;
        config.preiOS7WhiteList = c.pre;
        EXPECT_EQ(LinksManager::getRatingLink(), c.rating) << c.system;
        // The paid links were named after the rating links, so one expected word serves both:
        // "old" here means "paid-old".
        EXPECT_EQ(LinksManager::getPaidVersionLink(), std::string("paid-") + c.rating) << c.system;
    }
    // The built-in links are the store's pages of the settings' product ids.
    RemoteConfig::resetForTests();
    // The instance is asked for again because config refers to the one from before the reset,
    // whose links this test had overwritten.
    EXPECT_NE(RemoteConfig::sharedInstance().linkForRating.find(
                  "/WebObjects/MZStore.woa/wa/viewContentsUserReviews?type=Purple+Software&id="),
              std::string::npos);
}

}  // namespace
