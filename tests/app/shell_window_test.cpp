// The shell in real windows under an X display (a private Xvfb when none is set): the desktop's
// window events reach the delegate as the phone's background, foreground and terminate calls,
// a link given to `vantoro open` reaches the game already running (two real processes of the
// built program) or starts the game, a game link or a short link of a real vantoro-cloud, and a
// link refused says why, before a start or from the running game; a second window or a race on the same profile never plays on
// it beside the running game, and X errors never end the game (a window manager that quit, the
// window destroyed or its connection killed from outside).
#include <SDL2/SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <optional>

#include "shell_fixture.h"

#include "commands/child_process.h"

#include "platform/core/clock.h"
#include "platform/core/notification_center.h"
#include "platform/core/run_loop.h"
#include "platform/data/json.h"
#include "platform/services/link_socket.h"
#include "platform/services/local_notifications.h"
#include "platform/device/device_profile.h"
#include "platform/device/settings.h"
#include "platform/host/device_screen.h"
#include "platform/host/window_host.h"
#include "platform/net/reachability.h"
#include "platform/storage/profile.h"
#include "platform/storage/profile_lock.h"
#include "services/analytics/ZulAnalytics.h"
#include "support/cloud_process.h"
#include "support/python.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "support/xvfb.h"
#include "game_processes.h"
#include "x11_clients.h"
#include "shell_links.h"

namespace {

using shelltest::gameOfTheCloud;
using shelltest::playerOfTheCloud;

testsupport::XvfbDisplay& display() {
    static auto* shared = new testsupport::XvfbDisplay();  // one display a program: SDL keeps it
    return *shared;
}

void windowEvent(unsigned windowId, Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = windowId;
    e.window.event = what;
    SDL_PushEvent(&e);
}

// Runs in a child process (see below): the delegate in a window, driven by desktop events.
// Writes the recorded life-cycle calls, one a line, to `out`.
int lifeCycleInAWindow(const std::filesystem::path& out) {
    testsupport::TempDir profile;
    platform::Profile::setShared(profile.path());
    platform::Profile::shared().ensureFolders();
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::make(platform::DeviceKind::Phone));
    platform::Settings::shared().setString("analyticsServerDomain", "");  // analytics stay in the profile
    platform::Settings::shared().setString("analyticsServiceURL", "");
    platform::ManualClock clock(platform::HeadlessHost::kDefaultStartTime);
    platform::RunLoop loop(clock);
    platform::Clock::setShared(&clock);
    platform::RunLoop::setMain(&loop);
    loop.adoptCurrentThread();
    AppDelegate::resetForTests();
    // A player is signed in, offline: a synchronisation starts and ends at once.
    platform::Reachability::shared().setReachable(false);
    GameLevelManager::sharedGameLevelManager().setCurrentUser(User("b1", "Guest_1"));
    auto host = platform::WindowHost::open("Vantoro shell test", platform::screenMetricsFor(platform::DeviceProfile::current()));
    if (!host) return 1;
    for (int i = 0; i < 5; ++i) host->pumpOnce();
    host->launch(AppDelegate::shared());
    loop.advance(0.5);
    // Each resign of the application, counted until the next look at the session.
    static int resigns = 0;
    platform::NotificationCenter::shared().addObserver(platform::kApplicationWillResignActiveNotification,
                                                       [](const platform::Notification&) { ++resigns; });
    const std::filesystem::path progress = profile.path() / "Documents" / "nometres.plist";
    if (std::filesystem::exists(progress)) return 2;
    std::ofstream file(out);
    // The analytics session as the life cycle leaves it.
    auto session = [&file](const char* when) {
        for (; resigns > 0; --resigns) file << "resign\n";
        GameSyncronizer::waitUntilIdle();
        if (GameSyncronizer::checkIfSynchronizedGameDataAtLeastOneTime()) file << "synchronised\n";
        GameSyncronizer::clearSynchronizedGameDataAtLeastOneTime();
        file << when << (ZulAnalytics::shared().isSessionOpen() ? ": session open\n" : ": session closed\n");
    };
    session("launched");
    windowEvent(host->windowId(), SDL_WINDOWEVENT_MINIMIZED);
    host->pumpOnce();
    if (!std::filesystem::exists(progress)) return 3;  // written when the game lost the focus
    session("minimised");
    windowEvent(host->windowId(), SDL_WINDOWEVENT_RESTORED);
    host->pumpOnce();
    loop.advance(0.5);
    session("restored");
    // Becoming active again cancelled the reminders the minimising scheduled.
    if (!platform::LocalNotifications::shared().scheduled().empty()) return 4;
    // Closing the window goes through the background: the reminders for the days ahead are
    // scheduled again and kept in the profile for when the game is closed.
    windowEvent(host->windowId(), SDL_WINDOWEVENT_CLOSE);
    host->pumpOnce();
    session("closed");
    const auto kept = platform::parseJson(testsupport::readFile(platform::LocalNotifications::shared().file()));
    int ahead = 0;
    if (kept && kept->is_object() && kept->contains("notifications") && (*kept)["notifications"].is_array())
        for (const platform::Json& n : (*kept)["notifications"]) ahead += n.value("fireDate", 0.0) > clock.now() ? 1 : 0;
    file << "reminders ahead: " << (ahead > 0 ? "yes" : "no") << "\n";
    return 0;
}

TEST(ShellWindow, WindowEventsBecomeBackgroundForegroundAndTerminateInThePhonesOrder) {
    ASSERT_TRUE(display().available()) << "no X display (Xvfb is one of ./dev's packages): " << display().error();
    // The child runs this test again from its start, so the file's place must not depend on it.
    const std::filesystem::path calls = std::filesystem::path(std::getenv("VANTORO_BINARY_DIR")) / "shell_window_calls.txt";
    std::filesystem::remove(calls);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A child of its own, as the other window tests: the window's GL driver, unloaded when the
    // window closes, leaves the leak checker's scan nothing to crash on there.
    EXPECT_EXIT(std::_Exit(lifeCycleInAWindow(calls)), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(testsupport::readFile(calls),
              "launched: session open\n"
              "resign\n"  // minimised: resign, then the background
              "minimised: session closed\n"
              "synchronised\n"  // restored: the foreground synchronises the matches
              "restored: session open\n"
              "resign\n"  // closed: resign, the background, then terminate
              "closed: session closed\n"
              "reminders ahead: yes\n");
}

// Polls `ready` until it holds (the game is another process: a real-time wait, with the tests'
// generous limit for a start-up on a loaded machine); not a speed test.
template <class F> bool waitFor(F ready) { return testsupport::waitUntil(ready); }

size_t timesIn(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The profile folder as it is: each entry's path, kind, size, time of its last change and
// bytes, one a line (what "left exactly as it was" compares).
std::string treeOf(const std::filesystem::path& folder) {
    std::string tree;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto status = it->symlink_status();
        tree += it->path().lexically_relative(folder).string() + " " + std::to_string(static_cast<int>(status.type()));
        if (std::filesystem::is_regular_file(status)) {
            tree += " " + std::to_string(it->file_size()) + " " +
                    std::to_string(it->last_write_time().time_since_epoch().count()) + " " + testsupport::readFile(it->path());
        }
        tree += "\n";
    }
    return tree;
}

// A link given to `vantoro open` (as the desktop gives it for the game's scheme, or a player types
// it) is taken as the game's own paste takes it: a game link (its scheme in any case), or a short
// link of the game's short-link service (the one the invite screen shows and Copy gives, whatever
// slash, query or fragment a messenger added after its code) followed to its game link, by the
// game running with the profile (a second process hands it over) or by the game it starts, once its player is known to be another player of the cloud.
// Every link that leads to no race ends `vantoro open` with status 1 and says why on standard
// error, a game running or not: each reason a game link is refused for, each way a web link leads
// to none, a player nobody is, the player himself, a link longer than a link may be or of two
// lines. Refused before a start, it leaves the profile exactly as it was (no lock, no store, no
// log). A real vantoro-cloud is the short-link service and knows the players.
TEST(ShellWindow, VantoroOpenTakesGameLinksAndTheGamesShortLinksAndSaysWhyItRefusesALink) {
    ASSERT_TRUE(display().available()) << "no X display (Xvfb is one of ./dev's packages): " << display().error();
    testsupport::CloudProcess cloud;
    ASSERT_TRUE(cloud.running());
    testsupport::TempDir profile, scratch, friendsProfile;
    const std::string program = shelltest::prepareGameProcesses(scratch);
    const std::vector<std::string> vantoro = shelltest::gameOfTheCloud(program, scratch, cloud);
    auto with = [&](std::vector<std::string> words) {
        std::vector<std::string> all = vantoro;
        all.insert(all.begin() + 1, {"--data-dir", profile.path().string()});
        all.insert(all.end(), words.begin(), words.end());
        return all;
    };
    // The player of the profile, and a friend: both players of the cloud.
    const std::string me = playerOfTheCloud(vantoro, profile.path(), "Me");
    const std::string friendId = playerOfTheCloud(vantoro, friendsProfile.path(), "Ana B");
    ASSERT_FALSE(me.empty() || friendId.empty());
    const std::filesystem::path socket = profile / "vantoro.sock";
    const std::string link = "vantoro://newgame?id=" + friendId + "&name=Ana%20B";
    const std::string shortLink = cloud.shortLinkOf(link);
    ASSERT_EQ(shortLink.rfind(cloud.url("/s/"), 0), 0u) << shortLink;
    const std::string code = shortLink.substr(shortLink.rfind('/') + 1);
    struct Case {
        const char* what;
        std::string given;
        std::string why;  // empty: taken
        bool refusedByOpen = false;  // said by `vantoro open` itself, before any game hears of it
    };
    const char* const kUnknown = "its site knows no such short link";
    const char* const kNotOurs = "it is a web link that is not a short link of the game's short-link service";
    const char* const kNameRule = "its player's name is refused (a name is 1 to 64 bytes of UTF-8 text";
    const std::string longLink = "vantoro://newgame?id=" + friendId + "&name=" + std::string(platform::kMaxLinkBytes, 'a');
    std::vector<Case> cases = {
        {"a game link", link, ""},
        {"the short link the invite screen shows", shortLink, ""},
        {"a game link whose scheme is in capitals", "VANTORO://newgame?id=" + friendId + "&name=Ana", ""},
        {"a name of 64 bytes", "vantoro://newgame?id=" + friendId + "&name=" + std::string(64, 'n'), ""},
        {"the short link with a slash after it", shortLink + "/", ""},
        {"the short link with a slash and a messenger's query after it", shortLink + "/?fbclid=IwAR0abc", ""},
        {"the short link with a fragment", shortLink + "#from-chat", ""},
        {"the short link with a slash, a query and a fragment", shortLink + "/?utm_source=mail#x", ""},
        {"an unknown short code", cloud.url("/s/Zz9Zz9Zz"), kUnknown},
        {"the short link's code on another host", "http://127.0.0.2:" + std::to_string(cloud.port()) + "/s/" + code, kNotOurs},
        {"the short link's code on another port", "http://127.0.0.1:1/s/" + code, kNotOurs},
        {"a web page", "https://example.org/page", kNotOurs},
        {"no game link", "vantoro://newgame?id=77", "it is not a game link (a game link is vantoro://newgame?id=ID&name=NAME)"},
        {"a broken escape", "vantoro://newgame?id=77&name=%E", "it is not a game link"},
        {"an id no player can have", "vantoro://newgame?id=a;b&name=x", "its player id is not one a player has"},
        {"an empty id", "vantoro://newgame?id=&name=Ana", "its player id is empty"},
        {"an empty name", "vantoro://newgame?id=77&name=", "its player's name is empty or shows nothing"},
        {"a blank name", "vantoro://newgame?id=77&name=%20%E2%80%8B", "its player's name is empty or shows nothing"},
        {"a name with a line break", "vantoro://newgame?id=77&name=Ana%0AB", kNameRule},
        {"a name that turns the text around", "vantoro://newgame?id=77&name=%E2%80%AEAna", kNameRule},
        {"a name of 65 bytes", "vantoro://newgame?id=" + friendId + "&name=" + std::string(65, 'n'), kNameRule},
        {"a player nobody is", "vantoro://newgame?id=999999&name=Bob", "no player has the id 999999"},
        {"a short link to a player nobody is", cloud.shortLinkOf("vantoro://newgame?id=424242&name=Ann"),
         "no player has the id 424242"},
        {"the player's own link", "vantoro://newgame?id=" + me + "&name=Me",
         "it is your own game link (nobody races against himself)"},
        {"a link longer than a link may be", longLink,
         "it is " + std::to_string(longLink.size()) + " bytes long, and a link is at most 4096 bytes", true},
        {"a link of two lines", link + "\nvantoro://newgame?id=1&name=x", "it holds a line break, and a link is one line",
         true},
    };
    // The short links of the friend's game links, each with what messengers, mail programs and
    // feeds add to a link they pass on, raw or percent-encoded, one or several, or a query no site
    // knows: each taken, as the browser's redirect leaves the query behind.
    const std::vector<std::string> shortLinks = {
        shortLink, cloud.shortLinkOf("vantoro://newgame?id=" + friendId + "&name=Zo%C3%AB"),
        cloud.shortLinkOf("Vantoro://newgame/?name=%E5%B0%8F%E6%98%8E&id=" + friendId)};
    const char* const added[] = {"from=mail", "fbclid=IwAR0abc-_X9", "utm_source=mail", "gclid=Cj0KCQjw&gclsrc=aw.ds",
                                 "utm_source=newsletter&utm_medium=email&utm_campaign=spring%20race&utm_content=b",
                                 "mc_cid=4f2a&mc_eid=9e1b", "igshid=MzRlODBiNWFlZA%3D%3D", "si=x_y&ref=chat",
                                 "fbclid=IwAR0abc&id=666&name=Mallory", "ref=a/b:c@d?e=f", "%E2%9C%93=%E2%9C%93", "x"};
    for (size_t i = 0; i < std::size(added); ++i)
        cases.push_back({"a short link with a messenger's query", shortLinks[i % shortLinks.size()] + "?" + added[i], ""});
    // Each shape of link that is taken (a game link, a short link, one with a messenger's query),
    // as a messenger or a copy may hand it over: with whitespace around it, a raw space in a
    // query, its scheme and host in capitals. Each is taken as it is.
    for (const std::string& given : {link, shortLink, shortLink + "?fbclid=IwAR0abc"}) {
        const size_t hostEnd = given.find_first_of("/?", given.find("://") + 3);
        std::string capitals = given;
        for (size_t at = 0; at < hostEnd; ++at) capitals[at] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitals[at])));
        const std::string query = given.find('?') == std::string::npos ? "?" : "&";
        for (const std::string& shape : {" " + given, given + " ", "\t " + given + " \n", given + query + "utm_campaign=spring sale",
                                         capitals})
            cases.push_back({"a link as a messenger hands it over", shape, ""});
    }
    const std::filesystem::path logFile = profile / "Library" / "Logs" / "vantoro.log";
    const auto log = [&] { return testsupport::readFile(logFile); };

    // No game runs: `vantoro open` refuses before it starts one, says why, and leaves the profile
    // as it was. (SDL's dummy video driver opens no window: a game that did start would end at
    // once, saying so.)
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    for (const Case& c : cases) {
        if (c.why.empty()) continue;
        SCOPED_TRACE(std::string("before a start: ") + c.what);
        const std::string before = treeOf(profile.path());
        const auto r = testsupport::runCommand(with({"open", c.given}));
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("vantoro open: the game takes no such link: " + c.why), std::string::npos) << r.output;
        if (!c.refusedByOpen) EXPECT_NE(r.output.find("; the game was not started"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("Cannot open the game window"), std::string::npos) << "a game started: " << r.output;
        EXPECT_TRUE(treeOf(profile.path()) == before) << "the profile changed";
    }
    unsetenv("SDL_VIDEODRIVER");

    // The game runs (multiplayer started, so a game link reaches its flow at once): it takes the
    // links a second process hands over, or refuses them, telling why.
    {
        shelltest::SpawnedProcess game(with({"play"}));
        ASSERT_TRUE(waitFor([&] { return log().find("multiplayer: started") != std::string::npos || !game.running(); })) << log();
        ASSERT_TRUE(game.running()) << log();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("to the running game: ") + c.what);
            const size_t reached = timesIn(log(), "a game link reached the multiplayer flow");
            const auto r = testsupport::runCommand(with({"open", c.given}));
            if (c.why.empty()) {
                EXPECT_EQ(r.exitCode, 0) << r.output;
                EXPECT_NE(r.output.find("the game running with the profile " + profile.path().string() + " took the link"),
                          std::string::npos) << r.output;
                EXPECT_TRUE(waitFor([&] { return timesIn(log(), "a game link reached the multiplayer flow") > reached; })) << log();
                continue;
            }
            EXPECT_EQ(r.exitCode, 1) << r.output;
            const std::string said = c.refusedByOpen ? "vantoro open: the game takes no such link: " + c.why
                                                     : "vantoro: the game running with the profile " +
                                                           profile.path().string() + " did not take the link: " + c.why;
            EXPECT_NE(r.output.find(said), std::string::npos) << r.output;
            EXPECT_EQ(timesIn(log(), "a game link reached the multiplayer flow"), reached);
        }
        EXPECT_NE(log().find("refused a malformed game link (its player id is not one a player has"), std::string::npos) << log();
        EXPECT_NE(log().find("refused a web link (its site knows no such short link"), std::string::npos) << log();
        EXPECT_NE(log().find("refused a game link (no player has the id 999999)"), std::string::npos) << log();
        EXPECT_EQ(game.quit(), 0);
        EXPECT_FALSE(std::filesystem::exists(socket)) << "the socket goes with the game";
    }

    // The short link starts the game with the game link it stands for.
    const size_t reached = timesIn(log(), "a game link reached the multiplayer flow");
    shelltest::SpawnedProcess opened(with({"open", shortLink}));
    EXPECT_TRUE(waitFor([&] { return timesIn(log(), "a game link reached the multiplayer flow") > reached || !opened.running(); }))
        << log();
    EXPECT_TRUE(opened.running()) << log();
    EXPECT_EQ(opened.quit(), 0);
}

// A link that `vantoro open` reports as failed is never taken later, and one it reports as taken
// is taken once. A game that does not answer (stopped) is given up at --profile-wait, each time
// the player tries again; when the game goes on, it drops every link whose opener gave up, and
// takes the next one handed to it once.
TEST(ShellWindow, ALinkOpenGaveUpOnIsNeverTakenAndOneItReportsTakenIsTakenOnce) {
    ASSERT_TRUE(display().available()) << "no X display (Xvfb is one of ./dev's packages): " << display().error();
    testsupport::CloudProcess& cloud = testsupport::CloudProcess::shared();
    ASSERT_TRUE(cloud.running());
    testsupport::TempDir profile, scratch, friendsProfile;
    const std::vector<std::string> vantoro = gameOfTheCloud(shelltest::prepareGameProcesses(scratch), scratch, cloud);
    const std::string friendId = playerOfTheCloud(vantoro, friendsProfile.path(), "Ana B");
    ASSERT_FALSE(playerOfTheCloud(vantoro, profile.path(), "Me").empty() || friendId.empty());
    auto with = [&](std::vector<std::string> words) {
        std::vector<std::string> all = vantoro;
        all.insert(all.begin() + 1, {"--data-dir", profile.path().string()});
        all.insert(all.end(), words.begin(), words.end());
        return all;
    };
    const std::filesystem::path logFile = profile / "Library" / "Logs" / "vantoro.log";
    const auto log = [&] { return testsupport::readFile(logFile); };
    const std::string link = "vantoro://newgame?id=" + friendId + "&name=Ana%20B";
    shelltest::SpawnedProcess game(with({}));
    ASSERT_TRUE(waitFor([&] { return log().find("multiplayer: started") != std::string::npos || !game.running(); })) << log();
    ASSERT_TRUE(game.running()) << log();

    game.signal(SIGSTOP);
    for (int attempt = 0; attempt < 2; ++attempt) {  // the player tries again, as he is told
        const auto r = testsupport::runCommand(with({"--profile-wait", "1", "open", link}));
        EXPECT_EQ(r.exitCode, 75) << r.output;
        EXPECT_NE(r.output.find("which does not answer; try again when it has ended"), std::string::npos) << r.output;
    }
    game.signal(SIGCONT);
    EXPECT_TRUE(waitFor([&] { return timesIn(log(), "dropped a link whose sender had stopped waiting") == 2 || !game.running(); }))
        << log();
    EXPECT_EQ(timesIn(log(), "a game link reached the multiplayer flow"), 0u) << log();

    const auto taken = testsupport::runCommand(with({"open", link}));
    EXPECT_EQ(taken.exitCode, 0) << taken.output;
    EXPECT_TRUE(waitFor([&] { return timesIn(log(), "a game link reached the multiplayer flow") == 1; })) << log();
    EXPECT_EQ(game.quit(), 0);
    EXPECT_EQ(timesIn(log(), "a game link reached the multiplayer flow"), 1u) << log();
    EXPECT_EQ(timesIn(log(), "dropped a link whose sender had stopped waiting"), 2u) << log();
}

// One profile, one program: a second window on the profile of a running game hands itself to it
// (the game comes to the front, the second process ends at once with a message), and a race on
// that profile waits for it a bounded time, then refuses with a clear error; once the game has
// ended, the race runs and stores its stars.
TEST(ShellWindow, ASecondWindowHandsItselfToTheRunningGameAndARaceWaitsForIt) {
    ASSERT_TRUE(display().available()) << "no X display (Xvfb is one of ./dev's packages): " << display().error();
    testsupport::TempDir profile, scratch;
    const std::string program = shelltest::prepareGameProcesses(scratch);
    const std::string data = profile.path().string();
    const std::filesystem::path logFile = profile / "Library" / "Logs" / "vantoro.log";
    shelltest::SpawnedProcess game({program, "--data-dir", data});
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(profile / "vantoro.sock") || !game.running(); }));
    ASSERT_TRUE(game.running()) << testsupport::readFile(logFile);
    // Its start-up over (a game still loading may keep its main loop from answering for longer
    // than a second window waits, on a busy machine), the second window comes.
    ASSERT_TRUE(waitFor([&] {
        return testsupport::readFile(logFile).find("multiplayer: started") != std::string::npos || !game.running();
    })) << testsupport::readFile(logFile);

    auto second = testsupport::runCommand({program, "--data-dir", data, "play", "--world", "2"});
    EXPECT_EQ(second.exitCode, 0) << second.output;
    EXPECT_NE(second.output.find("already running with the profile " + data), std::string::npos) << second.output;
    EXPECT_TRUE(waitFor([&] {
        return testsupport::readFile(logFile).find("handed itself over; the game comes to the front") != std::string::npos;
    })) << testsupport::readFile(logFile);

    const std::vector<std::string> race = {program, "--data-dir", data, "race", "--world", "1", "--level", "1",
                                           "--touches", "hold", "--profile-wait", "0.3"};
    auto refused = testsupport::runCommand(race);
    EXPECT_EQ(refused.exitCode, 75) << refused.output;
    EXPECT_NE(refused.output.find("is in use by another vantoro (process"), std::string::npos) << refused.output;
    EXPECT_EQ(refused.output.find("\"result\""), std::string::npos) << "nothing raced: " << refused.output;

    EXPECT_EQ(game.quit(), 0);
    auto raced = testsupport::runCommand(race);
    EXPECT_EQ(raced.exitCode, 0) << raced.output;
    auto stars = testsupport::runPython("import plistlib,sys; print(plistlib.load(open(sys.argv[1],'rb'))[0][0])",
                                        {(profile / "Documents" / "nometres.plist").string()});
    EXPECT_NE(stars.output, "0\n") << stars.output;
}

// What happens to the game's window from outside never ends the game through an X error. A
// window manager that quits while the game runs leaves the root naming its check window, which
// is gone: F11 then asks about a window that no longer exists, and the game goes on, taking the
// display itself. A window destroyed by another program, or the game's X connection killed
// (what xdotool's windowclose and windowkill do), ends the game as a close does: through the
// background, which keeps the reminders for the days ahead, with status 0.
TEST(ShellWindow, XErrorsNeverEndTheGameAndAWindowGoneFromOutsideEndsItAsACloseDoes) {
    ASSERT_TRUE(display().available()) << "no X display (Xvfb is one of ./dev's packages): " << display().error();
    testsupport::TempDir scratch;
    const std::string program = shelltest::prepareGameProcesses(scratch);
    enum class Outside { WindowManagerQuitsThenF11, WindowDestroyed, ConnectionKilled };
    const struct {
        const char* what;
        Outside outside;
    } cases[] = {
        {"a window manager that quits, then F11", Outside::WindowManagerQuitsThenF11},
        {"the window destroyed by another program", Outside::WindowDestroyed},
        {"the game's X connection killed", Outside::ConnectionKilled},
    };
    // A player's profile: one race run, so the game has a progress to load and to save.
    testsupport::TempDir seed;
    ASSERT_EQ(shelltest::seedPlayerProfile(program, seed.path()), 0);
    const int launchedBefore = shelltest::launchesIn(seed.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The stand-in names itself on the root of the test's own X server only.
        if (c.outside == Outside::WindowManagerQuitsThenF11 && !display().startedServer()) continue;
        testsupport::TempDir profile;
        std::filesystem::copy(seed.path(), profile.path(), std::filesystem::copy_options::recursive);
        std::filesystem::remove(platform::ProfileLock::fileIn(profile.path()));
        const std::filesystem::path logFile = profile / "Library" / "Logs" / "vantoro.log";
        std::optional<shelltest::WindowManagerStandIn> manager;
        if (c.outside == Outside::WindowManagerQuitsThenF11) {
            manager.emplace();
            ASSERT_TRUE(manager->running());
        }
        shelltest::SpawnedProcess game({program, "--data-dir", profile.path().string()});
        // Up and playing: the progress loaded, the window on the screen.
        ASSERT_TRUE(waitFor([&] {
            return testsupport::readFile(logFile).find("tou carregando arquivo") != std::string::npos || !game.running();
        })) << testsupport::readFile(logFile);
        unsigned long window = 0;
        ASSERT_TRUE(waitFor([&] { return (window = shelltest::windowOfProcess(game.pid())) != 0 || !game.running(); }))
            << testsupport::readFile(logFile);
        ASSERT_NE(window, 0u) << testsupport::readFile(logFile);
        switch (c.outside) {
        case Outside::WindowManagerQuitsThenF11: {
            manager->quit();
            shelltest::pressF11(window);
            // No window manager any more: the window takes the whole display itself.
            EXPECT_TRUE(waitFor([&] { return shelltest::windowSize(window) == shelltest::displaySize() || !game.running(); }));
            EXPECT_TRUE(game.running()) << testsupport::readFile(logFile);
            EXPECT_NE(testsupport::readFile(logFile).find("X error: BadWindow"), std::string::npos)
                << testsupport::readFile(logFile);
            EXPECT_EQ(game.quit(), 0);
            continue;
        }
        case Outside::WindowDestroyed: shelltest::destroyWindow(window); break;
        case Outside::ConnectionKilled: shelltest::killClientOf(window); break;
        }
        EXPECT_EQ(game.exitStatus(), 0) << testsupport::readFile(logFile);
        // It went through the background: the progress saved (one launch more), the reminders
        // ahead kept.
        EXPECT_EQ(shelltest::launchesIn(profile.path()), launchedBefore + 1);
        const auto kept = platform::parseJson(testsupport::readFile(profile / "Library" / "notifications.json"));
        const double now = static_cast<double>(std::time(nullptr)) - 978307200.0;  // seconds since 2001
        int ahead = 0;
        if (kept && kept->is_object() && kept->contains("notifications") && (*kept)["notifications"].is_array())
            for (const platform::Json& n : (*kept)["notifications"]) ahead += n.value("fireDate", 0.0) > now ? 1 : 0;
        EXPECT_GT(ahead, 0) << testsupport::readFile(logFile);
    }
}

}  // namespace
