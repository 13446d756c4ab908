// The events a match player (`vantoro match-player`, match_player.h) writes to `vantoro match`
// (match_talk.h), one JSON object a line on its standard output: {"event": NAME, ...}. This
// table is the one list of them: the player writes its events by it (matchEvent) and the match
// reads them by it (findMatchEvent); a line whose "event" names none of them is no message of
// the player's. Each row names the stage of the match whose wait the event moves on when it
// tells something new there (a player ready, the match created, a race, a watched turn, the end
// of the match seen, a report); said again, or in another stage, it moves nothing on.
// Depends on: platform data (JSON).
#pragma once
#include <string>

#include "platform/data/json.h"

enum class MatchEvent { Ready, Push, Created, Watched, Raced, Held, Done, Alert, Unsent, Cloud, Report, Error };

// The stages of a match, each one wait of `vantoro match` for its players: their start, the
// match's creation, the turns (until both saw the end of the match), the reports.
enum class MatchStage { None, Start, Creation, Turns, Reports };

struct MatchEventRow {
    MatchEvent event;
    const char* name;
    MatchStage movesOn;   // the stage whose wait its news moves on (None: no stage's)
    const char* example;  // the event as a player writes it
};

inline constexpr MatchEventRow kMatchEvents[] = {
    // The cloud knows the player (his record holds the push token): a match may be created against him.
    {MatchEvent::Ready, "ready", MatchStage::Start, R"({"event":"ready","id":"1000001","name":"Player A"})"},
    // A push arrived; "mt" is its kind.
    {MatchEvent::Push, "push", MatchStage::None, R"({"event":"push","mt":"1"})"},
    // The match "create" asked for is made ("error": the domain of the error it met, "" for none).
    {MatchEvent::Created, "created", MatchStage::Creation, R"({"event":"created","error":""})"},
    // The finished turn "turn" was watched.
    {MatchEvent::Watched, "watched", MatchStage::Turns, R"({"event":"watched","turn":1})"},
    // A turn raced: its number, world and level, the time (made negative for a failed race),
    // whether it was raced against the other's run (the turn's second race) and that run's time.
    {MatchEvent::Raced, "raced", MatchStage::Turns,
     R"({"event":"raced","turn":1,"world":1,"level":4,"time":38.25,"ghost":false,"ghostTime":0})"},
    // The turn raced is kept unsent (--hold-after-race).
    {MatchEvent::Held, "held", MatchStage::None, R"({"event":"held"})"},
    // The match's turns are complete, the last one in the cloud.
    {MatchEvent::Done, "done", MatchStage::Turns, R"({"event":"done","game":"1000001_1000002"})"},
    // An alert of the game's; one telling that the game gave up what was asked ends the match.
    {MatchEvent::Alert, "alert", MatchStage::None,
     R"({"event":"alert","title":"Internet is down!","message":"Multiplayer is not available. But you can still play offline!"})"},
    // The player's writes wait unsent: how many (0 once all are sent), the last answer the cloud
    // gave them, or, with "answered" false, what failed when no answer came.
    {MatchEvent::Unsent, "unsent", MatchStage::None,
     R"({"event":"unsent","writes":2,"answered":true,"answer":"HTTP 502 InternalServerError"})"},
    // Whether the cloud answers the player's waits for pushes ("failure": what failed when it
    // did not).
    {MatchEvent::Cloud, "cloud", MatchStage::None,
     R"({"event":"cloud","answering":false,"failure":"Failed to connect to 127.0.0.1 port 8080: Connection refused"})"},
    // The answer to "report": the match as the player's database and the cloud hold it, its races.
    {MatchEvent::Report, "report", MatchStage::Reports,
     R"({"event":"report","game":"1000001_1000002","races":[],"pending":0})"},
    // The player gave up ("message": why; "waited": what it waited for did not come in time).
    {MatchEvent::Error, "error", MatchStage::None,
     R"({"event":"error","message":"turn 2: Bia did not race within 300 s","waited":true})"},
};

// The row of `event`.
const MatchEventRow& matchEventRow(MatchEvent event);
// The row whose name is `name`; nothing for a name that is none of them.
const MatchEventRow* findMatchEvent(const std::string& name);
// The event as the player writes it: `fields` (an object) with its name under "event".
platform::Json matchEvent(MatchEvent event, platform::Json fields = platform::Json::object());
