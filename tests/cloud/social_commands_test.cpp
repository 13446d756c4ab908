// The social service's users: the thirty a fresh cloud starts with (seeded once),
// `vantoro-cloud social list|add-user|befriend`, also while the server runs, and names that are
// not UTF-8 or turn the text around them, refused where they come in and never stopping a listing;
// names that look blank or hide what they are, refused alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "social_test_support.h"
#include "support/python.h"

namespace {

using namespace socialtest;

// Drives the `social` subcommands as separate processes on a cloud's data folder, then checks exit
// codes, printed JSON and what socialList reports. Command-line calls go through social(), and
// expectNameRefused() sends the same name through the sign-in form as well, so both ways in are
// held to one rule. Each test starts its own CloudProcess, so counts begin at the thirty seeded
// users. Within a test the steps build on each other: later counts, automatic ids and row
// positions follow from the users added before them.
testsupport::ProcessResult social(testsupport::CloudProcess& cloud, std::vector<std::string> words) {
    std::vector<std::string> argv = {testsupport::CloudProcess::program().string(), "social"};
    argv.insert(argv.end(), words.begin(), words.end());
    // The folder goes after the caller's words, so an empty list still makes a well-formed call,
    // `social --data-dir DIR`, and tests the missing subcommand alone.
    argv.insert(argv.end(), {"--data-dir", cloud.dataDir().string()});
    return testsupport::runCommand(argv);
}

// `name` is refused by `social add-user` and by the sign-in page's form alike.
void expectNameRefused(testsupport::CloudProcess& cloud, const std::string& name) {
    const auto added = social(cloud, {"add-user", name});
    EXPECT_EQ(added.exitCode, 1) << added.output;
    // The form's fields are copied from a new sign-in link with its own PKCE challenge, which
    // leaves the name as the one thing to refuse.
    auto form = linkParameters(signInUrl(cloud, "s", newPkce().challenge));
    httplib::Params params(form.begin(), form.end());
    params.emplace("name", name);
    const auto page = httplib::Client("127.0.0.1", cloud.port()).Post("/dialog/oauth/create", params);
    // A fatal failure here returns from this helper only; the calling test goes on with its next
    // name.
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 400);
    // The refusal has to stay on the page: a redirect would carry the browser away as if the
    // sign-in had gone on.
    EXPECT_FALSE(page->has_header("Location"));
}

TEST(SocialUsers, AFreshCloudStartsWithThirtyUsersAndAliceHas25Friends) {
    testsupport::CloudProcess cloud;
    ASSERT_TRUE(cloud.running());
    const platform::Json list = socialList(cloud);
    ASSERT_EQ(list["users"].size(), 30u);
    std::set<std::string> names, initials;
    for (const auto& u : list["users"]) {
        names.insert(u["name"]);
        // Upper-casing the first byte puts "alice", "Anna" and "avery" under one initial, so the
        // count below is of sections, not of spellings.
        initials.insert(std::string(1, static_cast<char>(std::toupper(u["name"].get<std::string>()[0]))));
        for (const auto& f : u["friends"]) {  // friendships go both ways
            const auto other = std::find_if(list["users"].begin(), list["users"].end(), [&](const auto& v) { return v["id"] == f; });
            // The iterator is dereferenced next, so a friend id that belongs to no listed user
            // must end the test here.
            ASSERT_NE(other, list["users"].end());
            const auto& back = (*other)["friends"];
            EXPECT_NE(std::find(back.begin(), back.end(), u["id"]), back.end()) << u["name"] << " " << (*other)["name"];
        }
    }
    // The set holds a name once however often it occurs, so a count of 1 shows that the name is
    // there, not that it is unique.
    for (const char* name : {"alice", "Anna", "avery", "B", "z", "Maria da Silva Santos"}) EXPECT_EQ(names.count(name), 1u) << name;
    EXPECT_GE(initials.size(), 20u);  // enough letters for a sectioned list
    EXPECT_EQ(list["users"][0]["id"], kAlice);
    EXPECT_EQ(list["users"][0]["friends"].size(), 25u);
    // Comparing with an empty array also rules out a null or a missing key.
    EXPECT_EQ(list["requests"], platform::Json::array());
    EXPECT_EQ(list["liveTokens"], 0);

    // Seeded once: users added or befriended stay as they are across restarts.
    ASSERT_EQ(social(cloud, {"add-user", "Newbie"}).exitCode, 0);
    // The restart uses the same data folder. The expected 31 is the seeded thirty plus Newbie:
    // losing her would give 30, and adding thirty more would give 61.
    cloud.stop();
    ASSERT_TRUE(cloud.start());
    EXPECT_EQ(socialList(cloud)["users"].size(), 31u);
}

TEST(SocialUsers, CommandsAddAndBefriendUsersWhileTheServerRuns) {
    testsupport::CloudProcess cloud;
    ASSERT_TRUE(cloud.running());
    const std::string alice = signIn(cloud, "alice");

    const auto added = social(cloud, {"add-user", "Pedro Paulo", "--id", "123456789", "--game"});
    ASSERT_EQ(added.exitCode, 0) << added.output;
    // Both sides are parsed JSON, so key order does not matter here, but the id must be a string.
    EXPECT_EQ(platform::parseJson(added.output).value(),
              (platform::Json{{"id", "123456789"}, {"name", "Pedro Paulo"}, {"isAppUser", true}}));
    const auto next = social(cloud, {"add-user", "Yara"});
    ASSERT_EQ(next.exitCode, 0) << next.output;
    // Yara is the 32nd user yet gets the number ending in 031: the id given by hand to Pedro Paulo
    // takes no place in the automatic run.
    EXPECT_EQ(platform::parseJson(next.output).value()["id"], "100000000000031");
    ASSERT_EQ(social(cloud, {"befriend", kAlice, "123456789"}).exitCode, 0);
    ASSERT_EQ(social(cloud, {"befriend", kAlice, "123456789"}).exitCode, 0);  // already friends: no change
    // Several at once: one JSON line a new user; the first id befriends all the others.
    const auto many = social(cloud, {"add-user", "Xu", "Wei"});
    ASSERT_EQ(many.exitCode, 0) << many.output;
    // This compares the raw text, so it also fixes the key order and the line break after each
    // user, which a script reading line by line relies on.
    EXPECT_EQ(many.output, "{\"id\":\"100000000000032\",\"isAppUser\":false,\"name\":\"Xu\"}\n"
                           "{\"id\":\"100000000000033\",\"isAppUser\":false,\"name\":\"Wei\"}\n");
    // Xu becomes a friend of Wei and of alice, but Wei and alice are not joined to each other; the
    // friend count below depends on that.
    ASSERT_EQ(social(cloud, {"befriend", "100000000000032", "100000000000033", kAlice}).exitCode, 0);

    const Answer friends = graph(cloud, "GET", "fql",
                                 {{"q", "SELECT uid, name FROM user WHERE uid in(SELECT uid2 FROM friend WHERE uid1 = me()) "
                                        "AND is_app_user = 1  ORDER BY name"},
                                  {"access_token", alice}});
    ASSERT_EQ(friends.status, 200);
    // Row 10 is the eleventh by name, so ten of alice's seeded friends who play must sort before
    // "Pedro Paulo"; a change to the seeded users can move it. Xu is not an app user and is
    // filtered out. The uid is a number here, while the command prints ids as strings.
    EXPECT_EQ(friends.json["data"][10], (platform::Json{{"uid", 123456789}, {"name", "Pedro Paulo"}}));
    const platform::Json list = socialList(cloud);
    const auto alices = std::find_if(list["users"].begin(), list["users"].end(), [](const auto& u) { return u["id"] == kAlice; });
    ASSERT_NE(alices, list["users"].end());
    // 25 seeded friends, Pedro Paulo and Xu make 27. The repeated befriend adds nothing, and Wei
    // is a friend of Xu only.
    EXPECT_EQ((*alices)["friends"].size(), 27u);

    // Exit code 1 is for a well-formed command whose values are refused: a taken id, a bad name,
    // an unknown user or a user befriending itself. Exit code 2 is for a command line that cannot
    // be read: missing or extra words, an id that is not a plain number, an unknown subcommand.
    const struct {
        std::vector<std::string> words;
        int exitCode;
    } refused[] = {
        {{"add-user", "Other", "--id", "123456789"}, 1},  // taken
        {{"add-user", ""}, 1},
        {{"add-user", std::string(65, 'x')}, 1},
        {{"add-user", "tab\there"}, 1},
        {{"add-user", "x", "--id", "-5"}, 2},
        {{"add-user", "x", "--id", "12a"}, 2},
        {{"add-user"}, 2},
        {{"add-user", "x", "y", "--id", "77"}, 2},
        {{"befriend", kAlice, kAlice}, 1},
        {{"befriend", kAlice, "999"}, 1},
        {{"befriend", kAlice}, 2},
        {{"befriend", kAlice, "x"}, 2},
        {{"list", "extra"}, 2},
        {{"list", "--game"}, 2},
        {{"remove", kAlice}, 2},
        {{}, 2},
    };
    for (const auto& r : refused) {
        const auto result = social(cloud, r.words);
        EXPECT_EQ(result.exitCode, r.exitCode) << ::testing::PrintToString(r.words) << result.output;
    }
    // Thirty seeded users plus Pedro Paulo, Yara, Xu and Wei; a refused command that still wrote
    // its user would raise the 34.
    EXPECT_EQ(socialList(cloud)["users"].size(), 34u);
}

TEST(SocialUsers, NamesThatAreNotUtf8AreRefusedAndNoListingStopsAtOne) {
    testsupport::CloudProcess cloud;
    ASSERT_TRUE(cloud.running());
    // The first three are broken bytes: 0xFF never occurs in UTF-8, 0xC3 opens a two-byte
    // character that is cut off, and 0xC0 0xAF is an overlong form. The last two are valid UTF-8,
    // but U+202E and U+2066 change the direction of the text around them.
    for (const std::string name : {std::string("bad\xff name"), std::string("caf\xc3"), std::string("\xc0\xafx"),
                                   std::string("Ana \u202Enimda"), std::string("\u2066x")}) {
        SCOPED_TRACE(name);
        expectNameRefused(cloud, name);
    }
    EXPECT_EQ(socialList(cloud)["users"].size(), 30u);
    const auto accepted = social(cloud, {"add-user", "Zoë \u00e9"});
    ASSERT_EQ(accepted.exitCode, 0) << accepted.output;

    // A store written before the names were checked holds one that is not UTF-8.
    const auto written =
        testsupport::runSqlite((cloud.dataDir() / "cloud.sqlite").string(),
                               "UPDATE social_users SET name = CAST(X'62616420ff' AS TEXT) WHERE id = 100000000000002");
    ASSERT_EQ(written.exitCode, 0) << written.output;
    const auto listed = social(cloud, {"list"});
    ASSERT_EQ(listed.exitCode, 0) << listed.output;
    const auto list = platform::parseJson(listed.output);
    ASSERT_TRUE(list);
    // Only the bad byte is replaced, by U+FFFD, and the text before it stays. Without the
    // replacement the output would not be valid JSON text.
    EXPECT_EQ((*list)["users"][1]["name"], "bad \uFFFD");
    EXPECT_EQ(social(cloud, {"add-user", "After"}).exitCode, 0);
}

// Names whose text is not what it shows: refused by `social add-user` and by the sign-in page's
// form alike, while names written with joiners and selectors (Persian, emoji) are taken.
TEST(SocialUsers, NamesThatLookBlankOrHideWhatTheyAreAreRefused) {
    testsupport::CloudProcess cloud;
    ASSERT_TRUE(cloud.running());
    const std::pair<const char*, std::string> refused[] = {
        {"NEL (C1)", "al\u0085ice"},
        {"CSI (C1)", "evil\u009B"},
        {"only a zero-width space", "\u200B"},
        {"only NBSP", "\u00A0"},
        {"only LRM", "\u200E"},
        {"only RLM", "\u200F"},
        {"only ALM", "\u061C"},
        {"a mark among letters", "ali\u200Fce"},
        {"a line separator", "ali\u2028ce"},
        {"a leading line separator", "\u2028alice"},
        {"a trailing line separator", "alice\u2028"},
        {"only a line separator", "\u2028"},
        {"a paragraph separator", "ali\u2029ce"},
        {"a leading paragraph separator", "\u2029alice"},
        {"a trailing paragraph separator", "alice\u2029"},
        {"only a paragraph separator", "\u2029"},
        {"a leading NEL", "\u0085alice"},
        {"a line feed", "ali\nce"},
        {"a trailing carriage return", "alice\r"},
        {"a noncharacter", "alice\uFFFE"},
        {"another noncharacter", "alice\uFDD0"},
        {"a zero-width space among letters", "al\u200Bice"},
        {"a word joiner", "al\u2060ice"},
        {"a byte-order mark", "\uFEFFalice"},
        {"a soft hyphen", "al\u00ADice"},
        {"a Hangul filler", "\u3164"},
        {"ideographic spaces", "\u3000\u3000"},
        {"a surrogate", "\xED\xA0\x80x"},
    };
    for (const auto& [what, name] : refused) {
        SCOPED_TRACE(what);
        expectNameRefused(cloud, name);
    }
    // Every name was tried through the command and the form, so an unchanged thirty shows that
    // neither stored one.
    EXPECT_EQ(socialList(cloud)["users"].size(), 30u);
    // These hold invisible characters that belong where they stand: U+200C between Persian
    // letters, U+200D joining two emoji and U+FE0F after the heart. A rule that refused every
    // invisible character would turn them away.
    for (const std::string name : {"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645", "Ana \U0001F469\u200D\U0001F4BB",
                                   "\u2764\uFE0F Zo\u00EB", "Tom\u00E1s"}) {
        const auto added = social(cloud, {"add-user", name});
        EXPECT_EQ(added.exitCode, 0) << added.output;
    }
}

}  // namespace
