// How `vantoro match` waits for its players (MatchTalk), against stand-ins: small Python programs
// that speak a player's side of the talk, each saying the events of a real two-turn match up to
// one of its steps and then saying one event over and over without moving on. Every event of the
// players' table (match_events.h), at every step, said so by either player: the talk ends within
// the step limit, naming the step and what did not come (and, where a player told of writes left
// unsent or of a call of the cloud's that failed, that cause); an error of a player ends it at
// once. Every event that carries a turn, said with turns outside the match's (each time another),
// moves no step on either. Every field of every event, left out or of every other kind, said at
// the step where the event comes: the talk ends at once, naming the event malformed.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <csignal>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "commands/match_events.h"
#include "commands/match_talk.h"
#include "database/database_operation_table.h"
#include "platform/data/json.h"
#include "support/log_capture.h"
#include "support/wait_until.h"
#include "token_vending/token_vending_service.h"

namespace {

using platform::Json;

// A player's side of the talk: says "up" (no event of a player's) once it runs, then its lines in order (a line marked with a command only once
// the match has sent that command), then (once the match has sent the command "after", if any)
// says `chatter` every `every` seconds (with "climb", an object's field that many higher each
// time), until the match sends "quit" or closes its input.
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
say("up")
for awaited, line in plan["lines"]:
    if awaited:
        with news:
            news.wait_for(lambda: awaited in heard)
    say(line)
chatter, climb = plan["chatter"], plan.get("climb")
if plan.get("after"):
    with news:
        news.wait_for(lambda: plan["after"] in heard)
while True:
    if chatter:
        say(chatter)
        if climb:
            line = json.loads(chatter)
            line[climb[0]] += climb[1]
            chatter = json.dumps(line)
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

std::string sent(int turn) { return Json{{"event", "sent"}, {"turn", turn}}.dump(); }

constexpr int kTurns = 2;
const std::vector<Said> kMatch = {
    {0, nullptr, R"({"event":"ready","id":"1","name":"Ana"})"},
    {1, nullptr, R"({"event":"ready","id":"2","name":"Bia"})"},
    {0, "create", R"({"event":"created","error":""})"},
    {0, nullptr, raced(1, false)},
    {0, nullptr, sent(1)},
    {1, nullptr, kPush},
    {1, nullptr, raced(1, true)},
    {1, nullptr, sent(1)},
    {0, nullptr, kPush},
    {0, nullptr, watched(1)},
    {1, nullptr, raced(2, false)},
    {1, nullptr, sent(2)},
    {0, nullptr, kPush},
    {0, nullptr, raced(2, true)},
    {0, nullptr, sent(2)},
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
    {4, MatchStage::Turns, "turn 1: A's race did not reach the cloud"},
    {5, MatchStage::Turns, "turn 1: B did not race"},
    {7, MatchStage::Turns, "turn 1: B's race did not reach the cloud"},
    {8, MatchStage::Turns, "turn 2: no player raced"},
    {11, MatchStage::Turns, "turn 2: B's race did not reach the cloud"},
    {12, MatchStage::Turns, "turn 2: A did not race"},
    {14, MatchStage::Turns, "turn 2: A's race did not reach the cloud"},
    {15, MatchStage::Turns, "the end of the match: A and B did not see it"},
    {16, MatchStage::Turns, "the end of the match: B did not see it"},
    {18, MatchStage::Reports, "the reports: A and B did not report"},
    {19, MatchStage::Reports, "the reports: B did not report"},
};

constexpr int kStepLimit = 5;        // seconds
constexpr double kChatterEvery = 1;  // seconds: several times within the limit

// One case: at `step`, player `side` says `chatter` over and over (with `climb`, the turn it
// names that much higher each time).
struct Case {
    const Step* step;
    const MatchEventRow* event;
    int side;
    std::string chatter;   // the line it says again
    std::string expected;  // how the talk ends
    int climb = 0;
    const char* after = nullptr;  // the command of the match it says it after
};

const char* label(int side) { return side == 0 ? "A" : "B"; }
// The step's name, without what it waits for.
std::string stepOf(const Step& step) {
    const std::string stuck = step.stuck;
    return stuck.substr(0, stuck.find(':'));
}
// How the talk ends at `step` when nothing moves it on and `side` told `said` (its cause, if any).
std::string endAt(const Step& step, int side, const Json& said) {
    const std::string ending = std::string(step.stuck) + " within " + std::to_string(kStepLimit) + " s";
    const std::string event = said.value("event", "");
    if (event == "unsent")
        return ending + ": " + label(side) + "'s turns are not reaching the cloud (" + std::to_string(said.value("writes", 0)) +
               " writes waiting; the last answer: " + said.value("answer", "") + ")";
    if (event == "cloud")
        return ending + ": the cloud refused " + label(side) + "'s " + said.value("service", "") + " " +
               said.value("operation", "") + " (the last answer: " + said.value("answer", "") + ")";
    if (event == "error") return std::string(label(side)) + ": " + said.value("message", "");
    return ending;
}

// Every event at every step by either player, said as that player last said it before the step;
// one it never said, as the table's example of it: unless that would be news of the step's stage
// (its first saying moves the step on; said again it does not).
std::vector<Case> saidAgain() {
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
                all.push_back({&step, &event, side, chatter, endAt(step, side, *platform::parseJson(chatter))});
            }
    return all;
}

// Every event that names a turn (its row has a "turn" field), at every step, by either player,
// naming a turn above the match's turns, and one below its first, another each time.
std::vector<Case> outsideTheTurns() {
    std::vector<Case> all;
    for (const Step& step : kSteps)
        for (const MatchEventRow& event : kMatchEvents) {
            if (std::none_of(event.fields.begin(), event.fields.end(),
                             [](const MatchEventField& f) { return f.name && std::string(f.name) == "turn"; }))
                continue;
            for (int side = 0; side < 2; ++side)
                for (const auto& [first, climb] : {std::pair{kTurns + 1, 1}, std::pair{0, -1}}) {
                    Json said = *platform::parseJson(event.example);
                    said["turn"] = first;
                    all.push_back({&step, &event, side, said.dump(), endAt(step, side, said), climb});
                }
        }
    return all;
}

ChildProcess standIn(const Case& c, int side) {
    Json lines = Json::array();
    for (size_t i = 0; i < c.step->said; ++i)
        if (kMatch[i].side == side) lines.push_back({kMatch[i].answers ? Json(kMatch[i].answers) : Json(), kMatch[i].line});
    Json plan{{"lines", lines}, {"chatter", side == c.side ? Json(c.chatter) : Json()}, {"every", kChatterEvery}};
    if (c.climb != 0) plan["climb"] = {"turn", c.climb};
    if (c.after) plan["after"] = c.after;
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
    // The step limit counts from when both run: starting them may take long on a busy machine.
    for (MatchSide& l : sides)
        if (l.process.readLine(testsupport::kRealTimeLimit.count()) != std::optional<std::string>("up")) return {true, false, "no stand-in"};
    MatchTalk talk(sides, kTurns, kStepLimit);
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

// The talks of `all`, a few at a time: each waits out its step limit.
std::vector<Outcome> talksOf(const std::vector<Case>& all) {
    testsupport::LogCapture quiet;  // the talk's log lines stay out of the test's output
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    std::vector<Outcome> outcomes(all.size());
    std::mutex lock;
    size_t next = 0;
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
    return outcomes;
}

void expectEnds(const std::vector<Case>& all, const std::vector<Outcome>& outcomes, const char* saying) {
    for (size_t i = 0; i < all.size(); ++i) {
        const Case& c = all[i];
        SCOPED_TRACE(std::string(c.step->stuck) + " / " + label(c.side) + saying + c.chatter);
        EXPECT_TRUE(outcomes[i].ended) << "the step kept waiting";
        EXPECT_FALSE(outcomes[i].ok);
        EXPECT_EQ(outcomes[i].error, c.expected);
    }
}

TEST(MatchTalkWaits, AnEventSaidAgainWithoutMovingOnNeverKeepsAStepWaiting) {
    const std::vector<Case> all = saidAgain();
    ASSERT_FALSE(all.empty());
    expectEnds(all, talksOf(all), " says again ");
    std::map<std::string, int> byEvent;
    for (const Case& c : all) ++byEvent[c.event->name];
    // Every event of the table was said at some step.
    for (const MatchEventRow& event : kMatchEvents) EXPECT_GT(byEvent[event.name], 0) << event.name;
    std::printf("%zu cases: %zu steps x %zu events x 2 players, less the first sayings that move a step on\n", all.size(),
                std::size(kSteps), std::size(kMatchEvents));
}

TEST(MatchTalkWaits, TurnsOutsideTheMatchNeverKeepAStepWaiting) {
    const std::vector<Case> all = outsideTheTurns();
    ASSERT_FALSE(all.empty());
    expectEnds(all, talksOf(all), " climbs from ");
    std::printf("%zu cases: %zu steps x the events naming a turn x 2 players x above and below\n", all.size(), std::size(kSteps));
}

// A value of each kind.
const std::pair<MatchFieldKind, Json> kSamples[] = {
    {MatchFieldKind::Text, "1"},     {MatchFieldKind::Integer, 1},         {MatchFieldKind::Number, 1.5},
    {MatchFieldKind::Boolean, true}, {MatchFieldKind::List, Json::array()}, {MatchFieldKind::Any, Json::object()},
};
Json sampleOf(MatchFieldKind kind) {
    for (const auto& [k, value] : kSamples)
        if (k == kind) return value;
    return Json();
}
// Values of every kind but `kind`, each a field of that kind would never hold.
std::vector<Json> otherKinds(MatchFieldKind kind) {
    std::vector<Json> values;
    for (const auto& [k, value] : kSamples)
        if (!isOfKind(value, kind)) values.push_back(value);
    return values;
}

// Every field of every event, and of each race a report lists, left out (where the event may
// not lack it) and of every other kind, said by A at the first step where that event comes (a
// stage's events at its stage's first step, the others during the turns): the talk ends at once,
// naming the step and the malformed event; never an abort of `vantoro match`.
TEST(MatchTalkWaits, AMalformedEventEndsTheMatchNamingIt) {
    std::vector<Case> all;
    // The step where each stage's events come, and the command of the match A says them after
    // (so that the match is surely in that stage).
    const auto stepOfStage = [](MatchStage stage) -> std::pair<const Step*, const char*> {
        switch (stage) {
            case MatchStage::Start: return {&kSteps[0], nullptr};
            case MatchStage::Creation: return {&kSteps[2], "create"};
            case MatchStage::Reports: return {&kSteps[13], "report"};
            default: return {&kSteps[5], nullptr};  // turn 1, A's race in the cloud
        }
    };
    const auto add = [&](const MatchEventRow& row, const Json& said, const std::string& field) {
        const auto [step, after] = stepOfStage(row.movesOn);
        const std::string line = said.dump();
        all.push_back({step, &row, 0, line,
                       stepOf(*step) + ": A sent a malformed \"" + row.name + "\" event (its " + field + "): " + line, 0,
                       after});
    };
    // Each way of each field being wrong, in `example`.
    const auto spoiled = [](const MatchEventRow& row, const Json& example) {
        std::vector<std::pair<Json, std::string>> ways;
        for (const MatchEventField& field : row.fields) {
            if (!field.name) continue;
            if (!field.optional) {
                Json without = example;
                without.erase(field.name);
                ways.emplace_back(without, field.name);
            }
            for (const Json& value : otherKinds(field.kind)) {
                Json wrong = example;
                wrong[field.name] = value;
                ways.emplace_back(wrong, field.name);
            }
        }
        return ways;
    };
    for (const MatchEventRow& row : kMatchEvents) {
        // The example with every field, its optional ones too (each of its kind).
        Json example = *platform::parseJson(row.example);
        for (const MatchEventField& field : row.fields)
            if (field.name && !example.contains(field.name)) example[field.name] = sampleOf(field.kind);
        for (const auto& [said, field] : spoiled(row, example)) add(row, said, field);
        if (row.event == MatchEvent::Report)
            for (const auto& [race, field] : spoiled(matchEventRow(MatchEvent::Raced), *platform::parseJson(raced(1, false)))) {
                Json said = *platform::parseJson(row.example);
                said["races"] = Json::array({race});
                add(row, said, "races: " + field);
            }
    }
    const std::vector<Outcome> outcomes = talksOf(all);
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(all[i].chatter);
        EXPECT_TRUE(outcomes[i].ended);
        EXPECT_FALSE(outcomes[i].ok);
        EXPECT_EQ(outcomes[i].error, all[i].expected);
    }
    std::printf("%zu cases: every field of every event, missing and of every other kind\n", all.size());
}

// What a player may have met of the cloud when a step runs out, each as it tells it: its writes
// refused or unanswered, an operation refused or unanswered. A call that only waits past the time
// its answer was due (the push relay's wait, told while the player was busy) never outranks one
// of them, whichever side met which, in whichever order they were told, and whichever side the
// step waits for; alone, it is named.
TEST(MatchTalkCause, ACallPastItsDueNeverOutranksWhatAPlayerMet) {
    struct Met {
        const char* what;
        std::optional<Json> unsent;
        std::optional<CloudTrouble> trouble;
        const char* named;  // what the cause names of it
    };
    const Met kMet[] = {
        {"writes refused", Json{{"writes", 2}, {"answered", true}, {"answer", "HTTP 502 InternalServerError"}},
         CloudTrouble{"database PutItem", true, "HTTP 502 InternalServerError", std::nullopt}, "database PutItem: HTTP 502"},
        {"writes unanswered", Json{{"writes", 1}, {"answered", false}, {"answer", "Empty reply from server"}},
         CloudTrouble{"database PutItem", false, "Empty reply from server", std::nullopt}, "Empty reply from server"},
        {"a refusal", std::nullopt, CloudTrouble{"queue SendMessage", true, "HTTP 429", std::nullopt}, "queue SendMessage (the last answer: HTTP 429)"},
        {"no answer", std::nullopt, CloudTrouble{"database Query", false, "Couldn't connect to server", std::nullopt},
         "database Query (Couldn't connect to server)"},
    };
    const CloudTrouble late{"push relay /push/v1/wait", false, "no answer", std::chrono::steady_clock::now() - std::chrono::seconds(54)};
    int cases = 0;
    for (const Met& met : kMet)
        for (int metBy = 0; metBy < 2; ++metBy)
            for (int lateBy = 0; lateBy < 2; ++lateBy)
                for (const bool lateFirst : {true, false})
                    for (const std::vector<int>& waitedOn : {std::vector<int>{0, 1}, std::vector<int>{1, 0}, std::vector<int>{metBy}}) {
                        MatchSide sides[2];
                        sides[0].label = "A", sides[1].label = "B";
                        if (lateFirst) sides[lateBy].troubles.push_back(late);
                        sides[metBy].unsent = met.unsent;
                        sides[metBy].troubles.push_back(*met.trouble);
                        if (!lateFirst) sides[lateBy].troubles.push_back(late);
                        const auto cause = MatchTalk::cause(sides, waitedOn);
                        SCOPED_TRACE(std::string(met.what) + " by " + label(metBy) + ", a late wait by " + label(lateBy) +
                                     (lateFirst ? ", told first" : ", told last"));
                        ASSERT_TRUE(cause);
                        EXPECT_EQ(cause->find("push relay"), std::string::npos) << *cause;
                        EXPECT_NE(cause->find(met.named), std::string::npos) << *cause;
                        ++cases;
                    }
    for (int lateBy = 0; lateBy < 2; ++lateBy) {
        MatchSide sides[2];
        sides[0].label = "A", sides[1].label = "B";
        sides[lateBy].troubles.push_back(late);
        const auto cause = MatchTalk::cause(sides, {0, 1});
        ASSERT_TRUE(cause);
        EXPECT_EQ(cause->find(std::string("the cloud stopped answering ") + label(lateBy) + "'s push relay /push/v1/wait (no answer for 5"), 0u)
            << *cause;
    }
    std::printf("%d cases: what a player met beside a call past its due\n", cases);
}

// Every operation a player's waiting write may have met last (every database operation a device
// may call, and the token-vending server's, whose credentials a write waits for: the cloud
// services' own tables), answered with a refusal or not at all, while the push relay's wait met
// the very same (the cloud gone, or a gateway failing every call alike), told before or after it:
// the cause names that operation's last try or answer, never the relay's, whichever side waited,
// and whether the player named the operation with its writes or only told what it met of it.
TEST(MatchTalkCause, TheWritesWaitingNameTheOperationTheirLastTryMet) {
    std::vector<std::string> operations;
    for (const auto& row : cloud::TokenVendingService::operations()) operations.push_back("token vending " + std::string(row.name));
    for (const auto* row : cloud::db::operations())
        if (row->version == cloud::db::nameOf(cloud::db::ApiVersion::v2011).date && row->handler && !row->deviceMay[0].empty())
            operations.push_back("database " + std::string(row->name));
    ASSERT_GT(operations.size(), 2u);
    struct Met {
        bool answered;
        const char* answer;
        const char* named;
    };
    const Met kMet[] = {{true, "HTTP 502", "the last answer to "}, {false, "Couldn't connect to server", "the last try of "}};
    int cases = 0;
    for (const std::string& operation : operations)
        for (const Met& met : kMet)
            for (int side = 0; side < 2; ++side)
                for (const bool relayLast : {true, false})
                    for (const bool toldWithWrites : {true, false}) {
                        MatchSide sides[2];
                        sides[0].label = "A", sides[1].label = "B";
                        Json unsent{{"writes", 1}, {"answered", met.answered}, {"answer", met.answer}};
                        if (toldWithWrites) unsent["operation"] = operation;
                        sides[side].unsent = unsent;
                        const CloudTrouble write{operation, met.answered, met.answer, std::nullopt};
                        const CloudTrouble relay{"push relay /push/v1/wait", met.answered, met.answer, std::nullopt};
                        sides[side].troubles = relayLast ? std::vector<CloudTrouble>{write, relay} : std::vector<CloudTrouble>{relay, write};
                        SCOPED_TRACE(operation + ": " + met.answer + " by " + label(side) + (relayLast ? ", the relay's told last" : ", the relay's told first") +
                                     (toldWithWrites ? ", named with the writes" : ", not named with the writes"));
                        const auto cause = MatchTalk::cause(sides, {side, 1 - side});
                        ASSERT_TRUE(cause);
                        EXPECT_NE(cause->find(met.named + operation + ": " + met.answer), std::string::npos) << *cause;
                        EXPECT_EQ(cause->find("push relay"), std::string::npos) << *cause;
                        ++cases;
                    }
    std::printf("%d cases: every operation a write waits on, beside the relay's wait meeting the same\n", cases);
}

}  // namespace
