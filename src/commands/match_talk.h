// The talk of `vantoro match` with its two players (see match_command.h): both say they are
// ready, A creates the match and B is told whom it plays, both race their turns until both are
// done, then both report what they hold. Each stage of it (match_events.h: the players' start,
// the match's creation, the turns, the reports) waits for the players on the wall clock: when
// none of their events has told anything new of that stage for the step limit, the match is
// given up with a message that names the step, what did not come, and why, when it is known
// ("turn 2: B did not race within 300 s: the cloud refused B's database Query (the last answer:
// HTTP 500 InternalServerError)"). News is what moves the match on once: a player ready, the
// match created, a race of one of the match's turns, that race's turn in the cloud, a watched
// turn, the end seen, a report; an event said again, a turn outside the match's turns, an event
// of another stage, a push or an alert moves nothing on, and a line of a player that is none of
// its events does not count at all. An event that lacks a field its row names, or holds one of
// another kind, ends the match as malformed. A turn that reaches the cloud after its writes
// waited unsent is also told to the other player (its game may be waiting out a pause before it
// asks the cloud again).
//
// Why a step waits is taken from what the players told (cause()): a player or its race
// stopped; the cloud that stopped answering a player's calls; a player's turns not reaching the
// cloud; the cloud refusing a player's calls, with the operation and the last answer it met;
// last, a call still waiting past the time its answer was due (it may yet be answered). A
// player whose game tells it has given up what the step needs (an alert such as "Could not
// create game" or "Turn not sent", multiplayerflow::tellsOfSomethingGivenUp) ends the match at
// once, with the step, the alert's text and that cause; a player that ends early, with how it
// ended.
// Depends on: ChildProcess, the match events' table, multiplayer (the flow's alert titles),
// platform data (JSON), log.
#pragma once
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "commands/child_process.h"
#include "commands/match_events.h"
#include "platform/data/json.h"

// What an operation of the cloud last met, as a player told it (its "cloud" events).
struct CloudTrouble {
    std::string operation;  // the service and the operation: "database Query"
    bool answered = true;   // false: no answer came
    std::string answer;     // the last answer, or what failed
    // While a call waits for an answer that was due: since when.
    std::optional<std::chrono::steady_clock::time_point> waitingSince;
};

struct MatchSide {
    std::string label;  // "A" or "B"
    ChildProcess process;
    std::string id, name;
    bool ready = false, done = false;
    std::optional<platform::Json> report;
    std::optional<platform::Json> unsent;  // its writes waiting unsent, as it last told them
    std::vector<CloudTrouble> troubles;     // the operations failing, as it last told them, latest last
    bool writesWaited = false;              // its writes waited unsent since its last turn reached the cloud
};

class MatchTalk {
public:
    MatchTalk(MatchSide (&sides)[2], int turns, int stepLimitSeconds)
        : sides_(sides), turns_(turns), stepLimit_(stepLimitSeconds) {}

    // False with error() set when a player failed or ended early, or a step waited too long.
    // Both players are asked to quit in the end (and killed, with what they started, when they
    // do not).
    bool play();
    const std::string& error() const { return error_; }

    // Why a match waits for the sides `waitedOn` (their indices, first the one most waited
    // for), from what the players told: nothing when they told nothing that explains it.
    static std::optional<std::string> cause(const MatchSide (&sides)[2], const std::vector<int>& waitedOn);

private:
    // A step, what has not come in it, and whom it waits for (first the one most waited for).
    struct Stuck {
        std::string step, what;
        std::vector<int> waitedOn;
    };
    template <class Condition>
    bool both(Condition condition) const {
        return condition(sides_[0]) && condition(sides_[1]);
    }
    template <class Condition>
    std::string notYet(Condition condition) const;
    template <class Condition>
    std::vector<int> sidesNot(Condition condition) const;
    Stuck turnStep() const;

    // Events until `end` holds; false when a player failed or ended, or nothing new of `stage`
    // came for the step limit.
    template <class End, class Where>
    bool listen(MatchStage stage, End end, Where where);
    // What a line of a player was: none of its events, one telling nothing new of `stage`, one
    // telling news of it, its error (error_ set), an alert telling that its game gave up what
    // the step needs (givenUp_ set), or an event of its that is malformed (error_ set).
    enum class Heard { Stray, Said, News, Error, GivenUp, Malformed };
    Heard take(MatchSide& l, MatchSide& o, const std::optional<std::string>& line, MatchStage stage);
    // Whether `turn` is one of the match's turns.
    bool isMatchTurn(long long turn) const { return turn >= 1 && turn <= turns_; }
    std::optional<std::string> causeFor(const std::vector<int>& waitedOn) const { return cause(sides_, waitedOn); }

    MatchSide (&sides_)[2];
    int turns_;
    int stepLimit_;
    bool created_ = false;
    std::string error_;
    std::string givenUp_;  // the alert's title and message
    bool errorOfAWait_ = false;  // the player's error tells of a wait for the other side
    // The races, the turns in the cloud and the watched turns told in this run, by player and turn.
    std::set<std::pair<std::string, long long>> races_, sent_, watched_;
    // The furthest race of this run: who ran it, in which turn, and whether it closed its turn.
    struct LastRace {
        std::string side;
        long long turn = 0;
        bool closedTurn = false;
    };
    std::optional<LastRace> lastRace_;
};
