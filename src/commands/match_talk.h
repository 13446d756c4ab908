// The talk of `vantoro match` with its two players (see match_command.h): both say they are
// ready, A creates the match and B is told whom it plays, both race their turns until both are
// done, then both report what they hold. Each step waits for the players on the wall clock: when
// none of their messages has come for the step limit, the match is given up with a message that
// names the step and what did not come ("turn 2: B did not race within 300 s"); a line of a
// player that is none of its messages (a stray line on its output) does not count. A player's
// game that tells it has given up what the step needs (an alert such as "Could not create
// game" or "Turn not sent", multiplayerflow::tellsOfSomethingGivenUp) ends the match at
// once, with the step and the alert's text.
// Depends on: ChildProcess, multiplayer (the flow's alert titles), platform data (JSON), log.
#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "commands/child_process.h"
#include "platform/data/json.h"

struct MatchSide {
    std::string label;  // "A" or "B"
    ChildProcess process;
    std::string id, name;
    bool ready = false, done = false;
    std::optional<platform::Json> report;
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

    // Events until `end` holds; false when a player failed or ended, or no word came for the
    // step limit.
    template <class End, class Where>
    bool listen(End end, Where where);
    // What a line of a player was: none of its messages, one of them, its error (error_ set),
    // or an alert telling that its game gave up what the step needs (givenUp_ set).
    enum class Heard { Stray, Message, Error, GivenUp };
    Heard take(MatchSide& l, MatchSide& o, const std::optional<std::string>& line);

    MatchSide (&sides_)[2];
    int stepLimit_;
    bool created_ = false;
    std::string error_;
    std::string givenUp_;  // the alert's title and message
    std::chrono::steady_clock::time_point lastWord_;
    // The last race of this run: who ran it, in which turn, and whether it closed its turn.
    struct LastRace {
        std::string side;
        int turn = 0;
        bool closedTurn = false;
    };
    std::optional<LastRace> lastRace_;
};
