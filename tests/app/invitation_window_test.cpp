// A friend's invitation (a game link) opened on a profile, as the desktop opens it, leads through
// multiplayer's login choice to its game, in real processes of the built program against a real
// vantoro-cloud, the sign-in done on the cloud's social page by the test opener. The space:
// {a new profile, a guest already, a social player already} x {the link handed to the running
// game, the link starting the game} x {the login choice ends social, as the guest, cancelled}.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>

#include "platform/data/json.h"
#include "support/cloud_process.h"
#include "support/python.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "support/xvfb.h"
#include "game_processes.h"
#include "shell_links.h"

namespace invitationwindow {

testsupport::XvfbDisplay& display() {
    static auto* shared = new testsupport::XvfbDisplay();  // one display a program
    return *shared;
}

template <class F> bool waitFor(F ready) { return testsupport::waitUntil(ready); }

size_t timesIn(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The login group of "loginMultiplayerTestAB" kept in the profile (0: the guest unless a social
// account is signed in; 2: the social service's sign-in page, which the player may cancel).
void setLoginGroup(const std::filesystem::path& profile, int group) {
    std::filesystem::create_directories(profile / "Documents");
    const auto r = testsupport::runPython(
        "import plistlib, sys, os\n"
        "path = sys.argv[1]\n"
        "d = plistlib.load(open(path, 'rb')) if os.path.exists(path) else {}\n"
        "d.setdefault('dictionaryOfTestsGroup', {})['loginMultiplayerTestAB'] = int(sys.argv[2])\n"
        "d.setdefault('currentTestVersion', {})\n"
        "plistlib.dump(d, open(path, 'wb'))\n",
        {(profile / "Documents" / "abtest.plist").string(), std::to_string(group)});
    ASSERT_EQ(r.exitCode, 0) << r.output;
}

// The test opener's choices, in the environment the game passes on to it.
class OpenerChoices {
public:
    OpenerChoices(const std::vector<std::string>& vantoro, const std::filesystem::path& profile, const std::string& account,
                  bool cancel) {
        set("VANTORO_OPENER_GAME", vantoro[0]);
        set("VANTORO_OPENER_DATA_DIR", profile.string());
        set("VANTORO_OPENER_GAME_ARGS", vantoro[1] + " " + vantoro[2]);  // --settings FILE
        set("VANTORO_OPENER_NEW_ACCOUNT", account);
        set("VANTORO_OPENER_ANSWER", cancel ? "cancel" : "accept");
        set("VANTORO_OPENER_LOG", (profile / "opener-runs.jsonl").string());
    }
    ~OpenerChoices() {
        for (const auto& name : names_) unsetenv(name.c_str());
    }
    OpenerChoices(const OpenerChoices&) = delete;
    OpenerChoices& operator=(const OpenerChoices&) = delete;

private:
    void set(const std::string& name, const std::string& value) {
        setenv(name.c_str(), value.c_str(), 1);
        names_.push_back(name);
    }
    std::vector<std::string> names_;
};

enum class Before { NewProfile, Guest, Social };
enum class Delivery { ToTheRunningGame, AtTheStart };
enum class Choice { Social, Guest, Cancel };

const char* nameOf(Before b) { return b == Before::NewProfile ? "a new profile" : b == Before::Guest ? "a guest already" : "a social player already"; }
const char* nameOf(Delivery d) { return d == Delivery::ToTheRunningGame ? "the link to the running game" : "the link starting the game"; }
const char* nameOf(Choice c) { return c == Choice::Social ? "the choice signs in" : c == Choice::Guest ? "the choice is the guest" : "the choice is cancelled"; }

// Every case of the space leads where the game's login choice leads: a player with a social
// sign-in plays with it whatever the group (nothing to choose or cancel); otherwise group 0 makes
// him the guest at once, and group 2 holds the link until the page is answered: an account
// signs him in, a cancel drops the link (told in the game). A link that leads to a game makes a
// new match against the friend (never against the player himself), with the player the choice
// made him; `vantoro open` says the running game took the link, or that it holds it while the
// page is open. Without the mend a new player's link ended in "User not logged": no match.
// Then every id those profiles play as, given back to them, is refused as the player's own.
TEST(InvitationWindow, AFriendsLinkLeadsThroughTheLoginChoiceToItsGame) {
    ASSERT_TRUE(display().available()) << "no X display (Xvfb is one of ./dev's packages): " << display().error();
    testsupport::CloudProcess& cloud = testsupport::CloudProcess::shared();
    ASSERT_TRUE(cloud.running());
    testsupport::TempDir scratch, friends;
    const std::vector<std::string> vantoro = shelltest::gameOfTheCloud(shelltest::prepareGameProcesses(scratch), scratch, cloud, true);
    std::vector<std::unique_ptr<testsupport::TempDir>> profiles;
    // The profiles that became a social player's, for the cases that start with one.
    std::vector<std::filesystem::path> socialProfiles;
    std::map<std::filesystem::path, std::vector<std::string>> playsAs;  // the ids each profile plays as
    int cases = 0;
    for (const Before before : {Before::NewProfile, Before::Guest, Before::Social}) {
        for (const Delivery delivery : {Delivery::ToTheRunningGame, Delivery::AtTheStart}) {
            for (const Choice choice : {Choice::Social, Choice::Guest, Choice::Cancel}) {
                ++cases;
                SCOPED_TRACE(std::string(nameOf(before)) + ", " + nameOf(delivery) + ", " + nameOf(choice));
                // A friend of his own for each case, so that a game made is a new match.
                const std::string friendId =
                    shelltest::playerOfTheCloud(vantoro, friends / std::to_string(cases), "Ana " + std::to_string(cases));
                ASSERT_FALSE(friendId.empty());
                std::filesystem::path profile;
                if (before == Before::Social) {
                    ASSERT_FALSE(socialProfiles.empty());
                    profile = socialProfiles[static_cast<size_t>(cases) % socialProfiles.size()];
                } else {
                    profiles.push_back(std::make_unique<testsupport::TempDir>());
                    profile = profiles.back()->path();
                    if (before == Before::Guest) {
                        playsAs[profile].push_back(shelltest::playerOfTheCloud(vantoro, profile, "Gil"));
                        ASSERT_FALSE(playsAs[profile].back().empty());
                    }
                }
                ASSERT_NO_FATAL_FAILURE(setLoginGroup(profile, choice == Choice::Guest ? 0 : 2));
                const OpenerChoices opener(vantoro, profile, "Sol " + std::to_string(cases), choice == Choice::Cancel);
                auto with = [&](std::vector<std::string> words) {
                    std::vector<std::string> all = vantoro;
                    all.insert(all.begin() + 1, {"--data-dir", profile.string()});
                    all.insert(all.end(), words.begin(), words.end());
                    return all;
                };
                const auto log = [&] { return shelltest::gameLog(profile); };
                const size_t reachedBefore = timesIn(log(), "a game link reached the multiplayer flow");
                const size_t droppedBefore = timesIn(log(), "the game link is dropped");
                const std::string link = "vantoro://newgame?id=" + friendId + "&name=Ana%20" + std::to_string(cases);

                const bool social = before == Before::Social || choice == Choice::Social;
                const bool dropped = before != Before::Social && choice == Choice::Cancel;
                const bool waitsForThePage = before != Before::Social && choice != Choice::Guest;
                std::optional<shelltest::SpawnedProcess> game;
                if (delivery == Delivery::ToTheRunningGame) {
                    const size_t started = timesIn(log(), "multiplayer: started");
                    game.emplace(with({}));
                    ASSERT_TRUE(waitFor([&] { return timesIn(log(), "multiplayer: started") > started || !game->running(); })) << log();
                    const auto r = testsupport::runCommand(with({"open", link}));
                    EXPECT_EQ(r.exitCode, 0) << r.output;
                    const std::string said = waitsForThePage
                                                 ? "holds the link: it waits until the player has signed in to multiplayer or "
                                                   "chosen to play as a guest"
                                                 : "took the link";
                    EXPECT_NE(r.output.find("the game running with the profile " + profile.string() + " " + said), std::string::npos)
                        << r.output;
                } else {
                    game.emplace(with({"open", link}));
                }
                if (dropped) {
                    EXPECT_TRUE(waitFor([&] { return timesIn(log(), "the game link is dropped") > droppedBefore || !game->running(); }))
                        << log();
                    EXPECT_EQ(timesIn(log(), "a game link reached the multiplayer flow"), reachedBefore) << log();
                    EXPECT_TRUE(shelltest::opponentsOf(cloud, friendId).empty());
                } else {
                    std::vector<std::string> players;
                    EXPECT_TRUE(waitFor([&] {
                        players = shelltest::opponentsOf(cloud, friendId);
                        return !players.empty() || !game->running();
                    })) << log();
                    ASSERT_EQ(players.size(), 1u) << log();
                    EXPECT_NE(players[0], friendId) << "a match against himself";
                    // Guest ids start with "b", the social service's with a digit.
                    EXPECT_EQ(players[0].rfind('b', 0) != 0, social) << players[0];
                    if (before != Before::Social && choice == Choice::Social) playsAs[profile].push_back(players[0]);
                }
                EXPECT_TRUE(game->running()) << log();
                EXPECT_EQ(game->quit(), 0);
                if (before != Before::Social && choice == Choice::Social) socialProfiles.push_back(profile);
            }
        }
    }
    EXPECT_EQ(cases, 18);

    // A link naming any player a social player's profile plays as (its social account, and the
    // guest it was before) is refused as the player's own, whether it would start the game or
    // goes to the running one: `open` ends with status 1 saying so, never 0 as if it were taken.
    ASSERT_EQ(socialProfiles.size(), 4u);
    for (const std::filesystem::path& profile : socialProfiles) {
        const std::vector<std::string>& ids = playsAs[profile];
        auto with = [&](std::vector<std::string> words) {
            std::vector<std::string> all = vantoro;
            all.insert(all.begin() + 1, {"--data-dir", profile.string()});
            all.insert(all.end(), words.begin(), words.end());
            return all;
        };
        for (const bool running : {false, true}) {
            std::optional<shelltest::SpawnedProcess> game;
            if (running) {
                const auto log = [&] { return shelltest::gameLog(profile); };
                const size_t started = timesIn(log(), "multiplayer: started");
                game.emplace(with({}));
                ASSERT_TRUE(waitFor([&] { return timesIn(log(), "multiplayer: started") > started || !game->running(); })) << log();
            }
            for (const std::string& id : ids) {
                SCOPED_TRACE(std::string(running ? "to the running game: " : "before a start: ") + id);
                const auto r = testsupport::runCommand(with({"open", "vantoro://newgame?id=" + id + "&name=Me"}));
                EXPECT_EQ(r.exitCode, 1) << r.output;
                EXPECT_NE(r.output.find("it is your own game link (nobody races against himself)"), std::string::npos) << r.output;
            }
            if (game) EXPECT_EQ(game->quit(), 0);
        }
    }
}

}  // namespace invitationwindow
