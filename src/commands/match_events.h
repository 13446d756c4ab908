// The events a match player (`vantoro match-player`, match_player.h) writes to `vantoro match`
// (match_talk.h), one JSON object a line on its standard output: {"event": NAME, ...}. This
// table is the one list of them: the player writes its events by it (matchEvent) and the match
// reads them by it (findMatchEvent, malformedField); a line whose "event" names none of them is
// no message of the player's. Each row names the fields its event carries, with their kinds, and
// the stage of the match whose wait the event moves on when it tells something new there (a
// player ready, the match created, a race, a turn in the cloud, a watched turn, the end of the
// match seen, a report); said again, or in another stage, it moves nothing on.
// Depends on: platform data (JSON).
#pragma once
#include <array>
#include <optional>
#include <string>

#include "platform/data/json.h"

enum class MatchEvent { Ready, Push, Created, Watched, Raced, Sent, Held, Done, Alert, Unsent, Cloud, Report, Error };

// The stages of a match, each one wait of `vantoro match` for its players: their start, the
// match's creation, the turns (until both saw the end of the match), the reports.
enum class MatchStage { None, Start, Creation, Turns, Reports };

// What a field holds: a text, a whole number, any number, true or false, a list, anything.
enum class MatchFieldKind { Text, Integer, Number, Boolean, List, Any };
struct MatchEventField {
    const char* name = nullptr;  // nullptr: an unused place
    MatchFieldKind kind = MatchFieldKind::Any;
    bool optional = false;
};

struct MatchEventRow {
    MatchEvent event;
    const char* name;
    MatchStage movesOn;   // the stage whose wait its news moves on (None: no stage's)
    std::array<MatchEventField, 6> fields;
    const char* example;  // the event as a player writes it
};

inline constexpr MatchEventRow kMatchEvents[] = {
    // The cloud knows the player (his record is in the cloud's player table): a match may be
    // created against him.
    {MatchEvent::Ready, "ready", MatchStage::Start,
     {{{"id", MatchFieldKind::Text}, {"name", MatchFieldKind::Text}}},
     R"({"event":"ready","id":"1000001","name":"Player A"})"},
    // A push arrived; "mt" is its kind.
    {MatchEvent::Push, "push", MatchStage::None, {{{"mt", MatchFieldKind::Any}}}, R"({"event":"push","mt":"1"})"},
    // The match "create" asked for is made ("error": the domain of the error it met, "" for none).
    {MatchEvent::Created, "created", MatchStage::Creation, {{{"error", MatchFieldKind::Text}}},
     R"({"event":"created","error":""})"},
    // The finished turn "turn" was watched.
    {MatchEvent::Watched, "watched", MatchStage::Turns, {{{"turn", MatchFieldKind::Integer}}},
     R"({"event":"watched","turn":1})"},
    // A turn raced: its number, world and level, the time (made negative for a failed race),
    // whether it was raced against the other's run (the turn's second race) and that run's time.
    {MatchEvent::Raced, "raced", MatchStage::Turns,
     {{{"turn", MatchFieldKind::Integer},
       {"world", MatchFieldKind::Integer},
       {"level", MatchFieldKind::Integer},
       {"time", MatchFieldKind::Number},
       {"ghost", MatchFieldKind::Boolean},
       {"ghostTime", MatchFieldKind::Number, true}}},
     R"({"event":"raced","turn":1,"world":1,"level":4,"time":38.25,"ghost":false,"ghostTime":0})"},
    // The turn raced last is in the cloud: every write of its match was sent.
    {MatchEvent::Sent, "sent", MatchStage::Turns, {{{"turn", MatchFieldKind::Integer}}}, R"({"event":"sent","turn":1})"},
    // The turn raced is kept unsent (--hold-after-race).
    {MatchEvent::Held, "held", MatchStage::None, {}, R"({"event":"held"})"},
    // The match's turns are complete, the last one in the cloud.
    {MatchEvent::Done, "done", MatchStage::Turns, {{{"game", MatchFieldKind::Text}}},
     R"({"event":"done","game":"1000001_1000002"})"},
    // An alert of the game's; one telling that the game gave up what was asked ends the match.
    {MatchEvent::Alert, "alert", MatchStage::None,
     {{{"title", MatchFieldKind::Text}, {"message", MatchFieldKind::Text}}},
     R"({"event":"alert","title":"Internet is down!","message":"Multiplayer is not available. But you can still play offline!"})"},
    // The player's writes wait unsent: how many (0 once all are sent), the last answer the cloud
    // gave them, or, with "answered" false, what failed when no answer came, and the operation
    // whose call met it.
    {MatchEvent::Unsent, "unsent", MatchStage::None,
     {{{"writes", MatchFieldKind::Integer},
       {"answered", MatchFieldKind::Boolean, true},
       {"answer", MatchFieldKind::Text, true},
       {"operation", MatchFieldKind::Text, true}}},
     R"({"event":"unsent","writes":2,"answered":true,"answer":"HTTP 502 InternalServerError"})"},
    // What an operation of the cloud's services last met, told when that changes: whether it is
    // failing, and then the cloud's last answer to it, or ("answered" false) what failed when no
    // answer came, or that a call has waited "waiting" seconds for an answer that was due.
    {MatchEvent::Cloud, "cloud", MatchStage::None,
     {{{"service", MatchFieldKind::Text},
       {"operation", MatchFieldKind::Text},
       {"failing", MatchFieldKind::Boolean},
       {"answered", MatchFieldKind::Boolean, true},
       {"answer", MatchFieldKind::Text, true},
       {"waiting", MatchFieldKind::Number, true}}},
     R"({"event":"cloud","service":"database","operation":"Query","failing":true,"answered":true,"answer":"HTTP 500 InternalServerError"})"},
    // The answer to "report": the match as the player's database and the cloud hold it, its races
    // (each as its "raced" event told it), and, when the cloud's item could not be read, why.
    {MatchEvent::Report, "report", MatchStage::Reports,
     {{{"game", MatchFieldKind::Text},
       {"races", MatchFieldKind::List},
       {"pending", MatchFieldKind::Integer},
       {"local", MatchFieldKind::Any, true},
       {"cloud", MatchFieldKind::Any, true},
       {"unread", MatchFieldKind::Text, true}}},
     R"({"event":"report","game":"1000001_1000002","races":[],"pending":0})"},
    // The player gave up ("message": why; "waited": what it waited for did not come in time).
    {MatchEvent::Error, "error", MatchStage::None,
     {{{"message", MatchFieldKind::Text}, {"waited", MatchFieldKind::Boolean, true}}},
     R"({"event":"error","message":"turn 2: Bia did not race within 300 s","waited":true})"},
};

// The row of `event`.
const MatchEventRow& matchEventRow(MatchEvent event);
// The row whose name is `name`; nothing for a name that is none of them.
const MatchEventRow* findMatchEvent(const std::string& name);
// The event as the player writes it: `fields` (an object) with its name under "event".
platform::Json matchEvent(MatchEvent event, platform::Json fields = platform::Json::object());
// Whether `value` is of `kind`.
bool isOfKind(const platform::Json& value, MatchFieldKind kind);
// The first field of `row` that `event` lacks (and may not) or holds of another kind; nothing
// when it carries them all as the row says.
std::optional<std::string> malformedField(const MatchEventRow& row, const platform::Json& event);
