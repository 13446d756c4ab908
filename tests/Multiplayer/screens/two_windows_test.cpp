// A whole multiplayer match played by clicks in two game windows on one X display (a private Xvfb
// when none is set), two profiles, one vantoro-cloud: each window is a player program of its own
// (two_windows_player.cpp) that the test drives by desktop events. A enters multiplayer as a
// guest, B signs in through the social service's page (the test opener); B's link screen copies
// its short link to the desktop's clipboard, A pastes it with Ctrl+V into its own link screen's
// text entry and presses OK, and the match is made in the cloud; A races the first turn with the
// mouse held down, B is told by the push relay, races against A's red ghost, A watches B's run
// and races the next turn as B raced it (in B's very time, but on world 4's hills drawn anew), and
// both sides tell its result alike by the win rule (A's result, B's replay of it, both home lists). The home
// screens of both are read at each step (rows, names, counts), and each screen is kept in
// <build>/screenshots/two_windows_*.png. A game link to a player the window's player has a
// match with, opened by `vantoro open` or pasted, leads to that match.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "commands/child_process.h"
#include "platform/data/json.h"
#include "platform/gfx/image.h"
#include "platform/net/http_client.h"
#include "support/cloud_process.h"
#include "support/social_road.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "support/xvfb.h"

namespace {

using platform::Json;

// Real seconds for one command's answer: a command may itself wait up to the tests' real-time
// limit (a click waits for the window's synchronisation to end). Only a stuck player reaches it.
constexpr double kAnswerSeconds = 2.0 * testsupport::kRealTimeLimit.count();

std::filesystem::path screenshots() {
    const std::filesystem::path folder = std::filesystem::path(std::getenv("VANTORO_BINARY_DIR")) / "screenshots";
    std::filesystem::create_directories(folder);
    return folder;
}

// The private X display of this program, or null without one.
testsupport::XvfbDisplay* display() {
    static auto* display = new testsupport::XvfbDisplay();
    return display->available() ? display : nullptr;
}

// One game window, driven through its player program's standard input and output.
class Window {
public:
    Window(std::string name, const std::filesystem::path& profile, int group, const std::string& opener = "")
        : name_(std::move(name)), log_(profile / "Library" / "Logs" / "vantoro.log") {
        std::vector<std::string> args{TWO_WINDOWS_PLAYER, "--profile", profile.string(), "--cloud",
                                      testsupport::CloudProcess::shared().url(), "--group", std::to_string(group),
                                      "--shots", screenshots().string(), "--title", "Vantoro " + name_};
        if (!opener.empty()) args.insert(args.end(), {"--social-opener", opener});
        process_ = ChildProcess::start(args);
        ready_ = answer().value("ready", false);
    }
    ~Window() {
        if (process_.running()) {
            process_.writeLine(R"({"cmd": "quit"})");
            process_.wait(30);
        }
    }
    bool ready() const { return ready_; }

    Json send(const Json& command) {
        if (!begin(command)) return {{"ok", false}, {"why", "the player is gone"}};
        return answer();
    }
    // Sends `command` and goes on while the player does it (the test drives the other window
    // meanwhile); end() waits for its answer.
    bool begin(const Json& command) { return process_.writeLine(command.dump()); }
    bool end() {
        const Json reply = answer();
        if (!reply.value("ok", false)) ADD_FAILURE() << name_ << ": " << reply.dump() << "\n" << logTail();
        return reply.value("ok", false);
    }
    // Sends `command` and fails the test when it does not succeed.
    bool does(const Json& command) {
        const Json reply = send(command);
        const bool ok = reply.value("ok", false);
        if (!ok)
            ADD_FAILURE() << name_ << ": " << command.dump() << ": " << reply.dump() << "\nlast seen: " << seen_.dump()
                          << "\n" << logTail();
        return ok;
    }
    bool click(const Json& target) {
        Json command = target;
        command["cmd"] = "click";
        return does(command);
    }
    Json describe() {
        seen_ = send({{"cmd", "describe"}});
        return seen_;
    }
    // Runs the game until `done` holds of what it shows, for what happens in real time: the other
    // player's game, the cloud, the push relay, the opener and `vantoro open`. The game's time
    // runs at real time's pace meanwhile (its own time-outs see the real time the others take),
    // a quarter second at a time, up to the tests' real-time limit. A failure tells what the
    // window last showed.
    bool waitFor(const std::string& what, const std::function<bool(const Json&)>& done) {
        const auto limit = testsupport::WaitClock::now() + testsupport::kRealTimeLimit;
        return runUntil(what, done, 0.25, true, [&](double) { return testsupport::WaitClock::now() < limit; });
    }
    // The same for at most `seconds` of real time, and without failing the test when `done`
    // never holds: for a step the test takes again when it did not come.
    bool seesWithin(double seconds, const std::function<bool(const Json&)>& done) {
        const auto limit = testsupport::WaitClock::now() + std::chrono::duration_cast<testsupport::WaitClock::duration>(
                                                               std::chrono::duration<double>(seconds));
        return runUntil("", done, 0.25, true, [&](double) { return testsupport::WaitClock::now() < limit; }, false);
    }
    // Runs the game, as fast as it goes, until `done` holds of what it shows, for what the game
    // does on its own clock alone (a race, a menu sliding in): `seconds` of its time at most.
    bool playUntil(const std::string& what, const std::function<bool(const Json&)>& done, double seconds) {
        return runUntil(what, done, 0.5, false, [&](double spent) { return spent < seconds; });
    }
    void run(double seconds) { does({{"cmd", "run"}, {"seconds", seconds}}); }
    std::filesystem::path shot(const std::string& screen) {
        const Json reply = send({{"cmd", "shot"}, {"name", "two_windows_" + screen}});
        EXPECT_TRUE(reply.value("ok", false)) << reply.dump();
        return reply.value("file", "");
    }
    // The mouse held down in the middle of the window until the race ends, from the moment the
    // opening move has framed the course: a touch before it would count the camera's wait in
    // the race time, however long the level took to come in.
    bool race(const std::string& what) {
        if (!playUntil(what + ": the course framed", [](const Json& d) { return d["race"].value("framed", false); }, 30))
            return false;
        if (!does({{"cmd", "mouse"}, {"down", true}})) return false;
        const bool over = playUntil(what, [](const Json& d) { return d["race"].value("over", false); }, 240);
        does({{"cmd", "mouse"}, {"down", false}});
        return over;
    }
    const Json& seen() const { return seen_; }

private:
    // Runs the game `step` seconds at a time (`paced`: no faster than real time) while `goOn`
    // holds of the virtual time spent, until `done` holds of what the window shows.
    bool runUntil(const std::string& what, const std::function<bool(const Json&)>& done, double step, bool paced,
                  const std::function<bool(double spent)>& goOn, bool failIfNot = true) {
        for (double spent = 0;; spent += step) {
            const Json d = describe();
            if (!d.value("ok", false)) break;
            if (done(d)) return true;
            if (!goOn(spent) || !send({{"cmd", "run"}, {"seconds", step}, {"paced", paced}}).value("ok", false)) break;
        }
        if (failIfNot) ADD_FAILURE() << name_ << " never showed " << what << "; last seen: " << seen_.dump() << "\n" << logTail();
        return false;
    }
    // The last lines of the game's console log, to tell why a step went wrong.
    std::string logTail() const {
        std::error_code error;
        if (!std::filesystem::exists(log_, error)) return "(no log)";
        const std::string text = testsupport::readFile(log_);
        size_t from = text.size();
        for (int lines = 0; lines < 25 && from != std::string::npos && from > 0; ++lines) from = text.rfind('\n', from - 1);
        return name_ + "'s log:\n" + text.substr(from == std::string::npos ? 0 : from);
    }
    Json answer() {
        const auto line = process_.readLine(kAnswerSeconds);
        if (!line) return {{"ok", false}, {"why", "no answer from the player in time"}};
        const auto reply = platform::parseJson(*line, "player answer");
        return reply && reply->is_object() ? *reply : Json{{"ok", false}, {"why", "not an answer: " + *line}};
    }

    std::string name_;
    std::filesystem::path log_;
    ChildProcess process_;
    bool ready_ = false;
    Json seen_;
};

bool shows(const Json& d, const std::string& screen) { return d.value("screen", "") == screen; }
bool hasLabel(const Json& d, const std::string& text) {
    for (const auto& l : d["labels"])
        if (l.get<std::string>() == text) return true;
    return false;
}
const char* const kHome = "MultiplayerInitialViewController";
const char* const kGame = "GameViewController";
// A multiplayer race on screen; one not over yet.
bool inRace(const Json& d) { return shows(d, kGame) && d["race"].value("multiplayer", false); }
bool raceRunning(const Json& d) { return inRace(d) && !d["race"].value("over", true); }
// The (short) game link the screen shows, or "".
std::string linkShown(const Json& d) {
    for (const auto& l : d["labels"])
        if (l.get<std::string>().rfind("http://", 0) == 0) return l.get<std::string>();
    return "";
}

// The home screen in front, its only row the player's move (the play button) or the opponent's
// (the poke button, or the status in its place while the run is still on its way or the
// opponent was poked today), and no synchronisation running.
bool oneRow(const Json& d, bool yourMove) {
    if (!shows(d, kHome) || d["rows"].size() != 1 || d.value("syncing", true)) return false;
    const Json& row = d["rows"][0];
    const std::string button = row.value("button", "");
    if (yourMove) return button == "PDMulti_bt-play.png";
    return button == "PDMulti_bt-poke.png" || (button.empty() && row.value("status", "") == "Waiting their move");
}

// The result of a race that opened a turn, once the cloud has the turn.
bool raceSent(const Json& d) { return hasLabel(d, "Race sent"); }

// Who won a turn by the times its two results show ("12.35s", or "Fail" for a failed run): 1 the
// player who raced it first, 2 the one who raced it second (equal times too), 0 nobody (both
// failed). Equal texts count as equal times: runs held alike that finish apart differ by steps
// of the race, far more than the hundredth shown.
int winnerOfTurn(const std::string& first, const std::string& second) {
    const bool firstFinished = first != "Fail", secondFinished = second != "Fail";
    if (!firstFinished && !secondFinished) return 0;
    if (!firstFinished) return 2;
    if (!secondFinished) return 1;
    return std::stod(second) <= std::stod(first) ? 2 : 1;
}

// The result a race overlay shows for a completed turn.
std::string resultOf(const Json& d) {
    for (const char* result : {"You win!", "You lose!", "It is a tie!"})
        if (hasLabel(d, result)) return result;
    return "";
}

// The pixels that `with` shows redder than `without` (the same size): where the opponent's ghost,
// drawn in a red tint, lies over the scene.
int reddened(const std::filesystem::path& without, const std::filesystem::path& with) {
    const platform::Image before = platform::loadPng(without), after = platform::loadPng(with);
    if (before.width != after.width || before.height != after.height) return -1;
    const auto redness = [](const std::uint8_t* p) { return int(p[0]) - (int(p[1]) + int(p[2])) / 2; };
    int count = 0;
    for (int y = 0; y < after.height; ++y)
        for (int x = 0; x < after.width; ++x)
            if (redness(after.pixel(x, y)) - redness(before.pixel(x, y)) > 40) ++count;
    return count;
}

TEST(TwoWindows, AMatchPlayedByClicksInTwoWindowsThroughOneCloud) {
    ASSERT_NE(display(), nullptr) << "no X display (Xvfb is one of ./dev's packages)";
    ASSERT_TRUE(testsupport::CloudProcess::shared().running());
    testsupport::TempDir profileA, profileB;
    // B's sign-in page answers through `vantoro open` on B's profile, which the game in B's
    // window takes through its own link socket.
    testsupport::SocialRoad road(testsupport::CloudProcess::shared(), profileB.path(), nullptr);
    road.pickAccount(testsupport::kAnnaId);
    Window a("A", profileA.path(), 0);
    Window b("B", profileB.path(), 2, testsupport::SocialRoad::openerScript().string());
    ASSERT_TRUE(a.ready()) << "player A did not start";
    ASSERT_TRUE(b.ready()) << "player B did not start";

    // --- Into multiplayer: A as a guest, B through the social service's page --------------------------
    a.shot("a_main_menu");
    ASSERT_TRUE(a.click({{"outlet", "multiplayerButton"}}));
    ASSERT_TRUE(a.waitFor("its home screen as a guest", [](const Json& d) {
        return shows(d, kHome) && !d["user"].is_null() && !d.value("syncing", true);
    }));
    const std::string nameA = a.seen()["user"].value("name", "");
    ASSERT_TRUE(b.click({{"outlet", "multiplayerButton"}}));
    ASSERT_TRUE(b.waitFor("its home screen signed in", [](const Json& d) {
        return shows(d, kHome) && !d["user"].is_null() && !d.value("syncing", true);
    }));
    const std::string nameB = b.seen()["user"].value("name", "");
    EXPECT_EQ(b.seen()["user"].value("id", ""), testsupport::kAnnaId);
    EXPECT_EQ(road.openerRuns().size(), 1u) << "one sign-in page";
    for (Window* w : {&a, &b})
        EXPECT_TRUE(w->waitFor("no match yet", [](const Json& d) { return d["rows"].empty() && hasLabel(d, "Create your first game!"); }));
    a.shot("a_home_empty");
    b.shot("b_home_empty");

    // --- The game link: B copies its short link; A pastes it into its link screen and presses OK ----
    // The screen asks the short-link service as it opens, on the one connection the game shares
    // with its configuration's fetch: while that fetch is on its way the screen keeps the long
    // link (which works as well), and a player who wants the short one opens the screen again.
    const auto shortLinkDeadline = testsupport::WaitClock::now() + testsupport::kRealTimeLimit;
    for (;;) {
        ASSERT_TRUE(b.click({{"label", "New game"}}));
        ASSERT_TRUE(b.click({{"outlet", "linkView"}}));
        if (b.seesWithin(20, [](const Json& d) { return !linkShown(d).empty(); })) break;
        ASSERT_LT(testsupport::WaitClock::now(), shortLinkDeadline) << "B never showed its short link: " << b.seen().dump();
        ASSERT_TRUE(b.does({{"cmd", "key"}, {"name", "escape"}}));
        ASSERT_TRUE(b.waitFor("its home screen again", [](const Json& d) { return shows(d, kHome); }));
    }
    const std::string shortLink = linkShown(b.seen());
    b.shot("b_link_screen");
    ASSERT_TRUE(b.click({{"outlet", "btnCopy"}}));
    ASSERT_TRUE(a.click({{"label", "New game"}}));
    ASSERT_TRUE(a.click({{"outlet", "linkView"}}));
    ASSERT_TRUE(a.click({{"outlet", "tfdLinkPasted"}}));
    // The clipboard's text comes from B's program, which owns it: B's game runs while A pastes.
    // The desktop's clipboard gives up on an owner that has not answered within a second, as a
    // busy machine's may not, and then leaves an empty clipboard of A's own: B copies its link
    // again and A pastes again, as players would.
    const auto pastedLink = [&](const Json& d) {
        return std::find(d["fields"].begin(), d["fields"].end(), Json(shortLink)) != d["fields"].end();
    };
    Json pasted;
    const auto pasteLimit = testsupport::WaitClock::now() + testsupport::kRealTimeLimit;
    for (bool again = false;; again = true) {
        if (again) {
            ASSERT_TRUE(b.click({{"outlet", "btnCopy"}}));
            // A's window comes to the front again; its text entry, still open over the field,
            // takes the paste (a click on the field finds it covered by the entry, and only
            // opens it when it closed meanwhile).
            a.send({{"cmd", "click"}, {"outlet", "tfdLinkPasted"}});
        }
        ASSERT_TRUE(b.begin({{"cmd", "run"}, {"seconds", 3}, {"paced", true}}));
        ASSERT_TRUE(a.does({{"cmd", "key"}, {"name", "ctrl+v"}}));
        ASSERT_TRUE(b.end());
        pasted = a.describe();
        if (pastedLink(pasted) || testsupport::WaitClock::now() >= pasteLimit) break;
    }
    EXPECT_TRUE(pastedLink(pasted)) << pasted.dump();
    a.shot("a_link_pasted");
    ASSERT_TRUE(a.click({{"outlet", "btnOk"}}));
    // Esc backs out of B's link screen to its home screen.
    ASSERT_TRUE(b.does({{"cmd", "key"}, {"name", "escape"}}));
    EXPECT_TRUE(shows(b.describe(), kHome)) << b.seen().dump();

    // --- Turn 1: A races at once, the mouse held down; no ghost on a new game's first race ---------
    ASSERT_TRUE(a.waitFor("the first race", inRace));
    EXPECT_FALSE(a.seen()["race"].value("ghost", true));
    a.run(1);
    ASSERT_TRUE(a.does({{"cmd", "mouse"}, {"down", true}}));
    a.run(2);
    const auto raceA = a.shot("a_race_turn1");
    ASSERT_TRUE(a.does({{"cmd", "mouse"}, {"down", false}}));
    ASSERT_TRUE(a.race("the end of turn 1"));
    EXPECT_TRUE(a.waitFor("\"Race sent\" once the cloud has the turn", raceSent));
    a.shot("a_result_turn1");
    ASSERT_TRUE(a.click({{"outlet", "btnNextMultiplayer"}}));
    ASSERT_TRUE(a.waitFor("B's row waiting for B", [&](const Json& d) { return oneRow(d, false); }));
    EXPECT_EQ(a.seen()["rows"][0].value("name", ""), nameB);
    EXPECT_EQ(a.seen()["rows"][0].value("counts", ""), "0 0 0") << a.seen().dump();
    EXPECT_EQ(a.seen().value("loggedAs", ""), nameA + " (Guest) - click here to change username");
    // The link screen A joined from closed when the game started: NEXT shows the match itself.
    EXPECT_FALSE(hasLabel(a.seen(), "Got a link from a friend?")) << a.seen().dump();
    EXPECT_TRUE(shows(a.seen(), kHome)) << a.seen().dump();
    a.shot("a_home_waiting");

    // --- B is told by push: its home shows the match as its move, and races A's red ghost ----------
    ASSERT_TRUE(b.waitFor("A's match as its move", [](const Json& d) { return oneRow(d, true); }));
    EXPECT_EQ(b.seen()["rows"][0].value("name", ""), nameA);
    EXPECT_EQ(b.seen()["rows"][0].value("counts", ""), "0 0 0") << b.seen().dump();
    EXPECT_EQ(b.seen().value("loggedAs", ""), "Logged as: " + nameB + " (Facebook)");
    b.shot("b_home_your_move");
    ASSERT_TRUE(b.click({{"row", 0}, {"part", "btnplay"}}));
    ASSERT_TRUE(b.waitFor("the race against A", inRace));
    EXPECT_TRUE(b.seen()["race"].value("ghost", false)) << "A's run is B's ghost";
    b.run(1);
    ASSERT_TRUE(b.does({{"cmd", "mouse"}, {"down", true}}));
    b.run(2);
    const auto raceB = b.shot("b_race_ghost");
    // The same level, the same moment of the same run: only A's ghost, drawn in red, differs.
    EXPECT_GT(reddened(raceA, raceB), 40) << "no pixels reddened by the ghost";
    // Losing the focus pauses the race as in single player; the pause screen's resume goes on.
    ASSERT_TRUE(b.does({{"cmd", "mouse"}, {"down", false}}));
    ASSERT_TRUE(b.does({{"cmd", "focus"}, {"lost", true}}));
    EXPECT_TRUE(b.describe()["race"].value("paused", false)) << b.seen().dump();
    b.shot("b_race_paused");
    ASSERT_TRUE(b.does({{"cmd", "focus"}, {"lost", false}}));
    ASSERT_TRUE(b.click({{"image", "btn_resume.png"}}));
    ASSERT_TRUE(b.race("the end of turn 1"));
    const std::string resultB1 = resultOf(b.seen());
    EXPECT_FALSE(resultB1.empty()) << b.seen().dump();
    b.shot("b_result_turn1");
    // The turn is complete: the one who completed it opens the next, at once and without a ghost.
    ASSERT_TRUE(b.click({{"outlet", "btnNextMultiplayer"}}));
    ASSERT_TRUE(b.waitFor("turn 2", raceRunning));
    EXPECT_FALSE(b.seen()["race"].value("ghost", true));
    ASSERT_TRUE(b.race("the end of turn 2"));
    EXPECT_TRUE(b.waitFor("\"Race sent\" once the cloud has the turn", raceSent));
    ASSERT_TRUE(b.click({{"outlet", "btnNextMultiplayer"}}));
    ASSERT_TRUE(b.waitFor("A's row waiting for A", [](const Json& d) { return oneRow(d, false); }));
    b.shot("b_home_waiting");

    // --- A is told: it watches B's run of turn 1, then races turn 2 against B's ghost --------------
    ASSERT_TRUE(a.waitFor("B's finished turn to watch", [](const Json& d) { return oneRow(d, true); }));
    a.shot("a_home_watch");
    const auto watching = [](const Json& d) { return shows(d, kGame) && d["race"].value("watching", false); };
    ASSERT_TRUE(a.click({{"row", 0}, {"part", "btnplay"}}));
    ASSERT_TRUE(a.waitFor("B's run replayed", watching));
    a.run(3);
    a.shot("a_watching_turn1");
    // The rest of the replay is skipped by its button.
    ASSERT_TRUE(a.click({{"outlet", "skipWatchButton"}}));
    ASSERT_TRUE(a.playUntil("the end of the replay", [](const Json& d) { return d["race"].value("over", false); }, 60));
    a.shot("a_watched_turn1");
    ASSERT_TRUE(a.click({{"outlet", "btnNextMultiplayer"}}));
    ASSERT_TRUE(a.waitFor("turn 2 against B's ghost", [](const Json& d) {
        return raceRunning(d) && !d["race"].value("watching", true);
    }));
    EXPECT_TRUE(a.seen()["race"].value("ghost", false));
    ASSERT_TRUE(a.race("the end of turn 2"));
    // Turn 2 was raced alike on both sides, the finger held from the first touch to the end: the
    // same race to the step in both windows, whatever each computer's clock reads and whatever
    // its game did before (A watched a replay and races B's ghost), so the same time (a win for
    // A, who raced second) or two runs failed at the time limit (nobody's win). Only world 4
    // draws its hills anew at every start: there each side races a course of its own. The
    // result is read by the rule from the two times it shows.
    const Json resultA2 = a.seen()["result"];
    const std::string titleA2 = resultA2.value("multiplayerClearedText", "");
    const std::string timeA2 = resultA2.value("meuTempo", ""), timeB2 = resultA2.value("tempoAdversario", "");
    const std::string level2 = "world " + std::to_string(a.seen()["race"].value("world", 0)) + " level " +
                               std::to_string(a.seen()["race"].value("level", 0)) + ": " + resultA2.dump();
    if (a.seen()["race"].value("world", 0) != 4) EXPECT_EQ(timeA2, timeB2) << "held alike, " << level2;
    const int winner2 = winnerOfTurn(timeB2, timeA2);
    EXPECT_EQ(titleA2, winner2 == 2 ? "You win!" : winner2 == 1 ? "You lose!" : "It is a tie!") << level2;
    EXPECT_EQ(resultA2["myTrofeu"], titleA2 == "You win!") << level2;
    EXPECT_EQ(resultA2["otherTrofeu"], titleA2 == "You lose!") << level2;
    EXPECT_TRUE(a.waitFor("\"Race sent\" under the result once the cloud has the turn", [](const Json& d) {
        return d["result"].value("multiplayerClearedDetail", "") == "Race sent";
    }));
    EXPECT_EQ(a.seen()["result"]["multiplayerClearedText"], titleA2) << "the result stays";
    a.shot("a_result_turn2");
    ASSERT_TRUE(a.click({{"outlet", "btnNextMultiplayer"}}));
    // A completed turn 2 and opens turn 3 at once; Esc pauses that race, RESUME goes on with it.
    ASSERT_TRUE(a.waitFor("turn 3", raceRunning));
    ASSERT_TRUE(a.does({{"cmd", "key"}, {"name", "escape"}}));
    EXPECT_TRUE(shows(a.describe(), "PauseViewController")) << a.seen().dump();
    a.shot("a_turn3_paused");
    ASSERT_TRUE(a.click({{"image", "btn_resume.png"}}));
    ASSERT_TRUE(a.race("the end of turn 3"));
    EXPECT_TRUE(a.waitFor("\"Race sent\" once the cloud has the turn", raceSent));
    ASSERT_TRUE(a.click({{"outlet", "btnNextMultiplayer"}}));

    // --- Both home screens after two turns count the wins, losses and ties of both turns (turn 1
    // as B's result said it, turn 2 as A's said it), each from its own side. A's game tells B of
    // turn 3 by push; B, brought to the front, synchronises at once, and its row is its move: the
    // finished turn 2 to watch.
    const std::string resultB2 = titleA2 == "You win!" ? "You lose!" : titleA2 == "You lose!" ? "You win!" : titleA2;
    const int winsB = int(resultB1 == "You win!") + int(resultB2 == "You win!");
    const int winsA = int(resultB1 == "You lose!") + int(resultB2 == "You lose!");
    const int ties = 2 - winsA - winsB;
    const std::string countsA = std::to_string(winsA) + " " + std::to_string(winsB) + " " + std::to_string(ties);
    const std::string countsB = std::to_string(winsB) + " " + std::to_string(winsA) + " " + std::to_string(ties);
    EXPECT_TRUE(a.waitFor("both turns counted", [&](const Json& d) {
        return oneRow(d, false) && d["rows"][0].value("counts", "") == countsA;
    }));
    a.shot("a_home_after_turn2");
    ASSERT_TRUE(b.does({{"cmd", "front"}}));
    EXPECT_TRUE(b.waitFor("both turns counted, turn 2 to watch", [&](const Json& d) {
        return oneRow(d, true) && d["rows"][0].value("counts", "") == countsB;
    }));
    EXPECT_EQ(b.seen()["rows"][0].value("name", ""), nameA);
    b.shot("b_home_after_turn2");

    // --- B watches turn 2, which it raced first: the same times, told as A's result told them,
    // with the score both sides keep.
    ASSERT_TRUE(b.click({{"row", 0}, {"part", "btnplay"}}));
    ASSERT_TRUE(b.waitFor("A's run of turn 2 replayed", watching));
    ASSERT_TRUE(b.click({{"outlet", "skipWatchButton"}}));
    ASSERT_TRUE(b.playUntil("the end of the replay", [](const Json& d) { return d["race"].value("over", false); }, 60));
    const Json watchedB2 = b.seen()["result"];
    EXPECT_EQ(watchedB2["multiplayerClearedText"], resultB2) << watchedB2.dump();
    EXPECT_EQ(watchedB2["meuTempo"], resultA2["tempoAdversario"]) << "the times A's result showed";
    EXPECT_EQ(watchedB2["tempoAdversario"], resultA2["meuTempo"]);
    EXPECT_EQ(watchedB2["myTrofeu"], resultB2 == "You win!") << watchedB2.dump();
    EXPECT_EQ(watchedB2["otherTrofeu"], resultB2 == "You lose!") << "the trophy beside A: " << watchedB2.dump();
    EXPECT_EQ(watchedB2["lblMyWinCount"], std::to_string(winsB));
    EXPECT_EQ(watchedB2["lblOtherWinCount"], std::to_string(winsA));
    EXPECT_EQ(resultA2["lblMyWinCount"], std::to_string(winsA)) << "the score A's result showed";
    EXPECT_EQ(resultA2["lblOtherWinCount"], std::to_string(winsB));
    b.shot("b_watched_turn2");
    // NEXT: B races turn 3 against A's ghost; MENU on its pause screen leads home, and Esc on the
    // home screen leaves multiplayer for the main menu.
    ASSERT_TRUE(b.click({{"outlet", "btnNextMultiplayer"}}));
    ASSERT_TRUE(b.waitFor("turn 3 against A's ghost", [](const Json& d) {
        return raceRunning(d) && !d["race"].value("watching", true);
    }));
    ASSERT_TRUE(b.does({{"cmd", "key"}, {"name", "escape"}}));
    ASSERT_TRUE(b.click({{"image", "btn_menu.png"}}));
    ASSERT_TRUE(b.waitFor("its home screen", [](const Json& d) { return shows(d, kHome); }));
    ASSERT_TRUE(b.does({{"cmd", "key"}, {"name", "escape"}}));
    EXPECT_TRUE(b.playUntil("the main menu", [](const Json& d) { return shows(d, "MainMenuViewController"); }, 5));
}

// `vantoro open LINK` on `profile`, the built program as the desktop runs it for a link; the
// window that has the profile takes the link through its socket (run it meanwhile).
ChildProcess openLink(const std::filesystem::path& profile, const std::string& link) {
    return ChildProcess::start(
        {std::string(std::getenv("VANTORO_BINARY_DIR")) + "/vantoro", "--data-dir", profile.string(), "open", link});
}

// The game link a short link stands for, as a browser finds it: the short-link service's redirect.
std::string followedShortLink(const std::string& shortLink) {
    platform::HttpRequest request;
    request.url = shortLink;
    const platform::HttpResponse response = platform::HttpClient::shared().perform(request);
    EXPECT_EQ(response.status / 100, 3) << shortLink;
    return response.headers.value("Location");
}

// A friend's game link opened with `vantoro open` while the player's window is on its home screen:
// the first time a new match starts its race; the match left by MENU (the player's move) opens
// its race again; once it waits for the friend, the link (and the friend's short link, followed
// by the browser to its game link and opened, or pasted into the link screen) shows it on the
// home screen with a line saying the match is already going on. One match all along. (The short
// link given to `vantoro open` as it is, as Copy gives it, is followed by the window itself.)
TEST(TwoWindows, AGameLinkToAPlayerWithAMatchGoingOnOpensThatMatch) {
    ASSERT_NE(display(), nullptr) << "no X display (Xvfb is one of ./dev's packages)";
    testsupport::CloudProcess& cloud = testsupport::CloudProcess::shared();
    ASSERT_TRUE(cloud.running());
    testsupport::TempDir profileA, profileB, folder;
    // The friend: a guest of the cloud, made by a match player of its own profile.
    Json settings = Json::object();
    for (const char* key : {"fileServerURL", "tokenVendingHost", "cloudDatabaseEndpoint", "cloudQueueEndpoint", "pushRelayURL"})
        settings[key] = cloud.url();
    settings["analyticsServerDomain"] = "";
    settings["analyticsServiceURL"] = "";
    testsupport::writeFile(folder / "settings.json", settings.dump());
    ChildProcess friendPlayer = ChildProcess::start({std::string(std::getenv("VANTORO_BINARY_DIR")) + "/vantoro", "--data-dir",
                                                     profileB.path().string(), "--settings", (folder / "settings.json").string(),
                                                     "match-player", "--name", "Bia"});
    std::optional<Json> ready;
    while (auto line = friendPlayer.readLine(kAnswerSeconds)) {
        ready = platform::parseJson(*line);
        if (ready && ready->value("event", "") == "ready") break;
    }
    ASSERT_TRUE(ready && ready->value("event", "") == "ready") << "the friend's player did not start";
    friendPlayer.writeLine(R"({"cmd": "quit"})");
    EXPECT_EQ(friendPlayer.wait(120), 0);
    const std::string link = "vantoro://newgame?id=" + ready->value("id", "") + "&name=Bia";

    Window a("A", profileA.path(), 0);
    ASSERT_TRUE(a.ready()) << "player A did not start";
    ASSERT_TRUE(a.click({{"outlet", "multiplayerButton"}}));
    ASSERT_TRUE(a.waitFor("its home screen as a guest", [](const Json& d) {
        return shows(d, kHome) && !d["user"].is_null() && !d.value("syncing", true);
    }));
    const auto opens = [&](const std::string& what, const std::string& given, const std::function<bool(const Json&)>& shown) {
        ChildProcess open = openLink(profileA.path(), given);
        // The window decides on a link in its own loop, which runs only while the test runs it:
        // it runs until `vantoro open` has its answer and has ended (its output closes), so no
        // decision is left waiting for the next step, and what the window shows is this link's.
        EXPECT_TRUE(a.seesWithin(testsupport::kRealTimeLimit.count(), [&](const Json&) { return !open.pump(); }))
            << "vantoro open did not end";
        EXPECT_EQ(open.wait(kAnswerSeconds), 0) << "the window took the link";
        EXPECT_TRUE(a.waitFor(what, shown));
    };
    const auto matchGoingOn = [](const Json& d) {
        return oneRow(d, false) && d.value("alert", "") == "Match going on" &&
               hasLabel(d, "A match with Bia is already going on.");
    };

    // A new match, its race at once; MENU on its pause screen leaves it the player's move.
    opens("the new match's race", link, inRace);
    ASSERT_TRUE(a.does({{"cmd", "key"}, {"name", "escape"}}));
    ASSERT_TRUE(a.click({{"image", "btn_menu.png"}}));
    ASSERT_TRUE(a.waitFor("the match as its move", [](const Json& d) { return oneRow(d, true); }));
    // The player's move: the link opens the match's race.
    opens("the match's race again", link, inRace);
    EXPECT_EQ(a.seen().value("alert", ""), "");
    a.run(1);
    ASSERT_TRUE(a.race("the end of turn 1"));
    EXPECT_TRUE(a.waitFor("\"Race sent\" once the cloud has the turn", raceSent));
    ASSERT_TRUE(a.click({{"outlet", "btnNextMultiplayer"}}));
    ASSERT_TRUE(a.waitFor("the match waiting for the friend", [](const Json& d) { return oneRow(d, false); }));

    // The friend's move: the game link, then the short link as the browser follows it.
    opens("the match going on", link, matchGoingOn);
    a.shot("link_match_going_on");
    ASSERT_TRUE(a.click({{"label", "OK"}}));
    const std::string shortLink = cloud.shortLinkOf(link);
    ASSERT_EQ(shortLink.rfind("http://", 0), 0u) << shortLink;
    opens("the match going on, from the short link", followedShortLink(shortLink), matchGoingOn);
    ASSERT_TRUE(a.click({{"label", "OK"}}));
    // The short link itself, as Copy put it on the clipboard: the window follows it to its game link.
    opens("the match going on, from the short link given as it is", shortLink, matchGoingOn);
    ASSERT_TRUE(a.click({{"label", "OK"}}));
    const auto settled = [](const Json& d) { return oneRow(d, false) && d.value("alert", "") == ""; };
    ASSERT_TRUE(a.waitFor("one match, no alert, before a new game", settled));

    // The short link pasted into the link screen: the link screen gives way to the home screen.
    ASSERT_TRUE(a.click({{"label", "New game"}}));
    ASSERT_TRUE(a.click({{"outlet", "linkView"}}));
    ASSERT_TRUE(a.click({{"outlet", "tfdLinkPasted"}}));
    ASSERT_TRUE(a.does({{"cmd", "type"}, {"text", shortLink}}));
    ASSERT_TRUE(a.click({{"outlet", "btnOk"}}));
    ASSERT_TRUE(a.waitFor("the match going on, from the pasted short link", matchGoingOn));
    EXPECT_FALSE(hasLabel(a.seen(), "Got a link from a friend?")) << "the link screen is closed";
    ASSERT_TRUE(a.click({{"label", "OK"}}));
    EXPECT_TRUE(a.waitFor("one match, no alert", settled));
}

}  // namespace
