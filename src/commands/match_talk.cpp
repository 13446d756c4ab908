// The talk of `vantoro match` with its two players (see match_talk.h).
#include "commands/match_talk.h"

#include <poll.h>

#include "Multiplayer/MultiplayerFlowHook.h"

#include "platform/core/log.h"

namespace {

using platform::Json;

void send(MatchSide& l, const Json& request) { l.process.writeLine(request.dump()); }

}  // namespace

bool MatchTalk::play() {
    const auto ready = [](const MatchSide& l) { return l.ready; };
    bool ok = listen(MatchStage::Start, [&] { return both(ready); },
                     [&] { return Stuck{"the players' start", notYet(ready) + " not ready"}; });
    if (ok) {
        send(sides_[0], {{"cmd", "create"}, {"id", sides_[1].id}, {"name", sides_[1].name}});
        send(sides_[1], {{"cmd", "play"}, {"id", sides_[0].id}, {"name", sides_[0].name}});
        ok = listen(MatchStage::Creation, [&] { return created_; },
                    [] { return Stuck{"the match's creation", "A did not create the match"}; });
    }
    if (ok)
        ok = listen(MatchStage::Turns, [&] { return both([](const MatchSide& l) { return l.done; }); },
                    [&] { return turnStep(); });
    const auto reported = [](const MatchSide& l) { return l.report.has_value(); };
    if (ok) {
        for (MatchSide& l : sides_) send(l, {{"cmd", "report"}});
        ok = listen(MatchStage::Reports, [&] { return both(reported); },
                    [&] { return Stuck{"the reports", notYet(reported) + " did not report"}; });
    }
    for (MatchSide& l : sides_) {
        send(l, {{"cmd", "quit"}});
        // A player given up on may not answer at all: it is not waited for long.
        l.process.wait(ok ? 30.0 : 5.0);
    }
    return ok;
}

template <class Condition>
std::string MatchTalk::notYet(Condition condition) const {
    const bool a = !condition(sides_[0]), b = !condition(sides_[1]);
    return a && b ? "A and B" : a ? "A" : "B";
}

// Where the turns stand, from the races of this run: a turn raced by one player waits for the
// other's race; a closed turn for the next one's first race, or for the other player to see
// the end.
MatchTalk::Stuck MatchTalk::turnStep() const {
    if (!lastRace_) return {"the first race", "no player raced"};
    const std::string other = lastRace_->side == "A" ? "B" : "A";
    const std::string turn = "turn " + std::to_string(lastRace_->turn);
    if (!lastRace_->closedTurn) return {turn, other + " did not race"};
    for (const MatchSide& l : sides_)
        if (l.done) return {"the end of the match", notYet([](const MatchSide& s) { return s.done; }) + " did not see it"};
    return {"turn " + std::to_string(lastRace_->turn + 1), "no player raced"};
}

std::optional<std::string> MatchTalk::causeOfTheWait(MatchStage stage) const {
    if (stage != MatchStage::Turns) return std::nullopt;
    const auto writes = [](const MatchSide& l) { return l.unsent ? l.unsent->value("writes", 0) : 0; };
    const auto count = [](int n) { return std::to_string(n) + (n == 1 ? " write" : " writes"); };
    // No answer to a player's writes, or to its waits for pushes: the cloud stopped answering.
    for (const MatchSide& l : sides_)
        if (writes(l) > 0 && !l.unsent->value("answered", true))
            return "the cloud stopped answering (" + l.label + "'s turns wait unsent, " + count(writes(l)) +
                   "; the last try: " + l.unsent->value("answer", "") + ")";
    for (const MatchSide& l : sides_)
        if (l.cloud && !l.cloud->value("answering", true))
            return "the cloud stopped answering (" + l.label + "'s wait for pushes: " + l.cloud->value("failure", "") + ")";
    for (const MatchSide& l : sides_)
        if (writes(l) > 0)
            return l.label + "'s turns are not reaching the cloud (" + count(writes(l)) + " waiting" +
                   (l.unsent->contains("answer") ? "; the last answer: " + l.unsent->value("answer", "") : "") + ")";
    return std::nullopt;
}

template <class End, class Where>
bool MatchTalk::listen(MatchStage stage, End end, Where where) {
    // The wait of the stage: moved on by news of it only.
    auto lastNews = std::chrono::steady_clock::now();
    while (!end()) {
        if (std::chrono::steady_clock::now() - lastNews > std::chrono::seconds(stepLimit_)) {
            const auto [step, what] = where();
            const auto cause = causeOfTheWait(stage);
            error_ = step + ": " + (cause ? *cause : what + " within " + std::to_string(stepLimit_) + " s");
            return false;
        }
        pollfd fds[2] = {{sides_[0].process.outputDescriptor(), POLLIN, 0}, {sides_[1].process.outputDescriptor(), POLLIN, 0}};
        poll(fds, 2, 200);
        for (int i = 0; i < 2; ++i) {
            MatchSide& l = sides_[i];
            const bool alive = l.process.pump();
            while (l.process.hasLine()) {
                const Heard heard = take(l, sides_[1 - i], l.process.readLine(0), stage);
                if (heard == Heard::News) lastNews = std::chrono::steady_clock::now();
                if (heard == Heard::Error) {
                    // The player named its step; a wait of its that ended for turns left
                    // unsent is told by its cause.
                    if (const auto cause = causeOfTheWait(stage); cause && errorOfAWait_) error_ = where().first + ": " + *cause;
                    return false;
                }
                if (heard == Heard::GivenUp) {
                    error_ = where().first + ": " + l.label + "'s game gave up: " + givenUp_;
                    return false;
                }
            }
            if (!alive) {
                error_ = where().first + ": player " + l.label + " ended early";
                return false;
            }
        }
    }
    return true;
}

// One line of player `l` (`o` is the other), heard while the match waits in `stage`.
MatchTalk::Heard MatchTalk::take(MatchSide& l, MatchSide& o, const std::optional<std::string>& line, MatchStage stage) {
    const auto event = line ? platform::parseJson(*line, "match-player event") : std::nullopt;
    if (!event || !event->is_object() || !event->contains("event") || !(*event)["event"].is_string()) return Heard::Stray;
    const MatchEventRow* row = findMatchEvent((*event)["event"].get<std::string>());
    if (!row) return Heard::Stray;
    platform::logf("match: %s %s", l.label.c_str(), line->c_str());
    // Whether the event told something the match did not know yet (what it tells is taken once).
    bool news = false;
    switch (row->event) {
        case MatchEvent::Ready:
            if ((news = !l.ready)) {
                l.ready = true;
                l.id = event->value("id", "");
                l.name = event->value("name", "");
            }
            break;
        case MatchEvent::Created:
            // Only the player asked to create the match makes it.
            news = !created_ && &l == &sides_[0];
            created_ = created_ || news;
            break;
        case MatchEvent::Raced: {
            // The turns stand where the furthest race took them: a turn's second race closes it.
            const LastRace race{l.label, event->value("turn", 0), event->value("ghost", false)};
            news = races_.insert({race.side, race.turn}).second;
            if (news && (!lastRace_ || std::pair(race.turn, race.closedTurn) > std::pair(lastRace_->turn, lastRace_->closedTurn)))
                lastRace_ = race;
            break;
        }
        case MatchEvent::Watched:
            news = watched_.insert({l.label, event->value("turn", 0)}).second;
            break;
        case MatchEvent::Done:
            if ((news = !l.done)) {
                // The player who completed the last turn sends no push: the other looks.
                if (!o.done) send(o, {{"cmd", "sync"}});
                l.done = true;
            }
            break;
        case MatchEvent::Report:
            if ((news = !l.report)) l.report = *event;
            break;
        case MatchEvent::Unsent:
            l.unsent = *event;
            break;
        case MatchEvent::Cloud:
            l.cloud = *event;
            break;
        case MatchEvent::Alert: {
            const std::string title = event->value("title", "");
            if (multiplayerflow::tellsOfSomethingGivenUp(title)) {
                givenUp_ = "\"" + title + "\": " + event->value("message", "");
                return Heard::GivenUp;
            }
            break;
        }
        case MatchEvent::Error:
            error_ = l.label + ": " + event->value("message", "");
            errorOfAWait_ = event->value("waited", false);
            return Heard::Error;
        case MatchEvent::Push:
        case MatchEvent::Held:
            break;
    }
    return news && row->movesOn == stage ? Heard::News : Heard::Said;
}
