// The talk of `vantoro match` with its two players (see match_command.h): both say they are
// ready, A creates the match and B is told whom it plays, both race their turns until both are
// done, then both report what they hold. Each stage of it (match_events.h: the players' start,
// the match's creation, the turns, the reports) waits for the players on the wall clock: when
// none of their events has told anything new of that stage for the step limit (an event said
// again, one of another stage, a push or an alert moves nothing on), the match is given up with
// a message that names the step and what did not come ("turn 2: B did not race within 300 s");
// a line of a player that is none of its events does not count at all. Where the turns wait
// while a player's writes wait unsent, the message names that instead, with the last answer the
// cloud gave them, or, when a player's writes or waits for pushes got no answer, says that the
// cloud stopped answering; so does the end of a player's own wait for the other side. A
// player's game that tells it has given up what the step needs (an alert such as "Could not
// create game" or "Turn not sent", multiplayerflow::tellsOfSomethingGivenUp) ends the match at
// once, with the step and the alert's text.
// Depends on: ChildProcess, the match events' table, multiplayer (the flow's alert titles),
// platform data (JSON), log.
#pragma once
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "commands/child_process.h"
#include "commands/match_events.h"
#include "platform/data/json.h"

struct MatchSide {
    std::string label;  // "A" or "B"
    ChildProcess process;
    std::string id, name;
    bool ready = false, done = false;
    std::optional<platform::Json> report;
    std::optional<platform::Json> unsent;  // its writes waiting unsent, as it last told them
    std::optional<platform::Json> cloud;   // whether the cloud answers it, as it last told it
};

class MatchTalk {
public:
    MatchTalk(MatchSide (&sides)[2], int stepLimitSeconds) : sides_(sides), stepLimit_(stepLimitSeconds) {}

    // False with error() set when a player failed or ended early, or a step waited too long.
    // Both players are asked to quit in the end (and killed when they do not).
    bool play();
    const std::string& error() const { return error_; }

private:
    // A step and what has not come in it, for the message of a match given up there.
    using Stuck = std::pair<std::string, std::string>;
    template <class Condition>
    bool both(Condition condition) const {
        return condition(sides_[0]) && condition(sides_[1]);
    }
    template <class Condition>
    std::string notYet(Condition condition) const;
    Stuck turnStep() const;

    // Events until `end` holds; false when a player failed or ended, or nothing new of `stage`
    // came for the step limit.
    template <class End, class Where>
    bool listen(MatchStage stage, End end, Where where);
    // What a line of a player was: none of its events, one telling nothing new of `stage`, one
    // telling news of it, its error (error_ set), or an alert telling that its game gave up what
    // the step needs (givenUp_ set).
    enum class Heard { Stray, Said, News, Error, GivenUp };
    Heard take(MatchSide& l, MatchSide& o, const std::optional<std::string>& line, MatchStage stage);
    // Why the turns wait in `stage`, when a player told: the cloud stopped answering (its writes or
    // its waits for pushes got no answer), or its turns are not reaching the cloud (with the last
    // answer to them); nothing otherwise.
    std::optional<std::string> causeOfTheWait(MatchStage stage) const;

    MatchSide (&sides_)[2];
    int stepLimit_;
    bool created_ = false;
    std::string error_;
    std::string givenUp_;  // the alert's title and message
    bool errorOfAWait_ = false;  // the player's error tells of a wait for the other side
    // The races and watched turns told in this run, by player and turn.
    std::set<std::pair<std::string, int>> races_, watched_;
    // The furthest race of this run: who ran it, in which turn, and whether it closed its turn.
    struct LastRace {
        std::string side;
        int turn = 0;
        bool closedTurn = false;
    };
    std::optional<LastRace> lastRace_;
};
