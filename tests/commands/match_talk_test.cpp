// How `vantoro match` waits for its players (MatchTalk), against stand-ins: small Python programs
// that speak a player's side of the talk, each saying the events of a real two-turn match up to
// one of its steps and then saying one event over and over without moving on. Every event of the
// players' table (match_events.h), at every step, said so by either player: the talk ends within
// the step limit, naming the step and what did not come (or, where the turns wait while a player
// tells of writes left unsent or of a cloud that does not answer, that cause); an error of a
// player ends it at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <csignal>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "commands/match_events.h"
#include "commands/match_talk.h"
#include "platform/data/json.h"
#include "support/log_capture.h"
#include "support/wait_until.h"

namespace {

using platform::Json;

// A player's side of the talk: says its lines in order (a line marked with a command only once
// the match has sent that command), then says `chatter` every `every` seconds, until the match
// sends "quit" or closes its input.
constexpr const char* kStandIn = R"PY(
import json, os, sys, threading, time
plan = json.loads(sys.argv[1])
heard, news = [], threading.Condition()
def listen():
    for raw in sys.stdin:
        try:
            command = json.loads(raw).get("cmd")
        except ValueError:
            continue
        with news:
            heard.append(command)
            news.notify_all()
        if command == "quit":
            break
    os._exit(0)
threading.Thread(target=listen, daemon=True).start()
def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()
for awaited, line in plan["lines"]:
    if awaited:
        with news:
            news.wait_for(lambda: awaited in heard)
    say(line)
while True:
    if plan["chatter"]:
        say(plan["chatter"])
    time.sleep(plan["every"])
)PY";

// A line of a real two-turn match: who says it, and the match's command it answers, if any.
struct Said {
    int side;  // 0 A, 1 B
    const char* answers;
    std::string line;
};

std::string raced(int turn, bool ghost) {
    return Json{{"event", "raced"}, {"turn", turn}, {"world", 1}, {"level", 4}, {"time", ghost ? 39.5 : 41.25},
                {"ghost", ghost}, {"ghostTime", ghost ? 41.25 : 0.0}}
        .dump();
}
std::string watched(int turn) { return Json{{"event", "watched"}, {"turn", turn}}.dump(); }
const std::string kPush = R"({"event":"push","mt":"1"})";
const std::string kDone = R"({"event":"done","game":"1_2"})";
const std::string kReport = R"({"event":"report","game":"1_2","races":[],"pending":0})";

const std::vector<Said> kMatch = {
    {0, nullptr, R"({"event":"ready","id":"1","name":"Ana"})"},
    {1, nullptr, R"({"event":"ready","id":"2","name":"Bia"})"},
    {0, "create", R"({"event":"created","error":""})"},
    {0, nullptr, raced(1, false)},
    {1, nullptr, kPush},
    {1, nullptr, raced(1, true)},
    {0, nullptr, kPush},
    {0, nullptr, watched(1)},
    {1, nullptr, raced(2, false)},
    {0, nullptr, kPush},
    {0, nullptr, raced(2, true)},
    {0, nullptr, kDone},
    {1, "sync", watched(2)},
    {1, nullptr, kDone},
    {0, "report", kReport},
    {1, "report", kReport},
};

// The steps of that match: after its first `said` lines, the stage the match waits in and what it
// waits for.
struct Step {
    size_t said;
    MatchStage stage;
    const char* stuck;
};
const Step kSteps[] = {
    {0, MatchStage::Start, "the players' start: A and B not ready"},
    {1, MatchStage::Start, "the players' start: B not ready"},
    {2, MatchStage::Creation, "the match's creation: A did not create the match"},
    {3, MatchStage::Turns, "the first race: no player raced"},
    {4, MatchStage::Turns, "turn 1: B did not race"},
    {6, MatchStage::Turns, "turn 2: no player raced"},
    {9, MatchStage::Turns, "turn 2: A did not race"},
    {12, MatchStage::Turns, "the end of the match: B did not see it"},
    {14, MatchStage::Reports, "the reports: A and B did not report"},
    {15, MatchStage::Reports, "the reports: B did not report"},
};

constexpr int kStepLimit = 5;        // seconds
constexpr double kChatterEvery = 1;  // seconds: several times within the limit

// One case: at `step`, player `side` says `event` over and over.
struct Case {
    const Step* step;
    const MatchEventRow* event;
    int side;
    std::string chatter;   // the line it says again
    std::string expected;  // how the talk ends
};

const char* label(int side) { return side == 0 ? "A" : "B"; }
// The step's name, without what it waits for.
std::string stepOf(const Step& step) {
    const std::string stuck = step.stuck;
    return stuck.substr(0, stuck.find(':'));
}

// Every event at every step by either player, said as that player last said it before the step;
// one it never said, as the table's example of it: unless that would be news of the step's stage
// (its first saying moves the step on; said again it does not).
std::vector<Case> cases() {
    std::vector<Case> all;
    for (const Step& step : kSteps)
        for (const MatchEventRow& event : kMatchEvents)
            for (int side = 0; side < 2; ++side) {
                std::string chatter;
                for (size_t i = 0; i < step.said; ++i)
                    if (kMatch[i].side == side && platform::parseJson(kMatch[i].line)->value("event", "") == event.name)
                        chatter = kMatch[i].line;
                if (chatter.empty()) {
                    if (event.movesOn == step.stage) continue;
                    chatter = event.example;
                }
                const Json said = *platform::parseJson(chatter);
                std::string expected = std::string(step.stuck) + " within " + std::to_string(kStepLimit) + " s";
                if (event.event == MatchEvent::Error) {
                    expected = std::string(label(side)) + ": " + said.value("message", "");
                } else if (step.stage == MatchStage::Turns && event.event == MatchEvent::Unsent) {
                    expected = stepOf(step) + ": " + label(side) + "'s turns are not reaching the cloud (" +
                               std::to_string(said.value("writes", 0)) + " writes waiting; the last answer: " +
                               said.value("answer", "") + ")";
                } else if (step.stage == MatchStage::Turns && event.event == MatchEvent::Cloud) {
                    expected = stepOf(step) + ": the cloud stopped answering (" + label(side) +
                               "'s wait for pushes: " + said.value("failure", "") + ")";
                }
                all.push_back({&step, &event, side, chatter, expected});
            }
    return all;
}

ChildProcess standIn(const Case& c, int side) {
    Json lines = Json::array();
    for (size_t i = 0; i < c.step->said; ++i)
        if (kMatch[i].side == side) lines.push_back({kMatch[i].answers ? Json(kMatch[i].answers) : Json(), kMatch[i].line});
    const Json plan{{"lines", lines}, {"chatter", side == c.side ? Json(c.chatter) : Json()}, {"every", kChatterEvery}};
    return ChildProcess::start({"/usr/bin/python3", "-c", kStandIn, plan.dump()});
}

struct Outcome {
    bool ended = false;
    bool ok = true;
    std::string error;
};

// The talk of one case, given up (its stand-ins killed) when it has not ended after a generous
// wait.
Outcome talkOf(const Case& c) {
    MatchSide sides[2] = {{"A", standIn(c, 0)}, {"B", standIn(c, 1)}};
    MatchTalk talk(sides, kStepLimit);
    auto play = std::async(std::launch::async, [&] { return talk.play(); });
    Outcome outcome;
    outcome.ended = testsupport::waitUntil([&] { return play.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                           std::chrono::seconds(120));
    if (!outcome.ended)
        for (const MatchSide& l : sides) ::kill(l.process.pid(), SIGKILL);  // let the talk end
    outcome.ok = play.get();
    outcome.error = talk.error();
    return outcome;
}

TEST(MatchTalkWaits, AnEventSaidAgainWithoutMovingOnNeverKeepsAStepWaiting) {
    const std::vector<Case> all = cases();
    ASSERT_FALSE(all.empty());
    testsupport::LogCapture quiet;  // the talk's log lines stay out of the test's output
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    std::vector<Outcome> outcomes(all.size());
    std::mutex lock;
    size_t next = 0;
    // A few cases at a time: each waits out its step limit.
    std::vector<std::thread> workers;
    for (int w = 0; w < 24; ++w)
        workers.emplace_back([&] {
            for (;;) {
                size_t i;
                {
                    std::lock_guard guard(lock);
                    if (next == all.size()) return;
                    i = next++;
                }
                outcomes[i] = talkOf(all[i]);
            }
        });
    for (std::thread& w : workers) w.join();
    std::signal(SIGPIPE, previous);

    std::map<std::string, int> byEvent;
    for (size_t i = 0; i < all.size(); ++i) {
        const Case& c = all[i];
        ++byEvent[c.event->name];
        SCOPED_TRACE(std::string(c.step->stuck) + " / " + label(c.side) + " says again " + c.chatter);
        EXPECT_TRUE(outcomes[i].ended) << "the step kept waiting";
        EXPECT_FALSE(outcomes[i].ok);
        EXPECT_EQ(outcomes[i].error, c.expected);
    }
    // Every event of the table was said at some step.
    for (const MatchEventRow& event : kMatchEvents) EXPECT_GT(byEvent[event.name], 0) << event.name;
    std::printf("%zu cases: %zu steps x %zu events x 2 players, less the first sayings that move a step on\n", all.size(),
                std::size(kSteps), std::size(kMatchEvents));
}

}  // namespace
