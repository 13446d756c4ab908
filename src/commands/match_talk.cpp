// The talk of `vantoro match` with its two players (see match_talk.h).
#include "commands/match_talk.h"

#include <poll.h>

#include <algorithm>

#include "Multiplayer/MultiplayerFlowHook.h"

#include "platform/core/log.h"

namespace {

using platform::Json;

void send(MatchSide& l, const Json& request) { l.process.writeLine(request.dump()); }

std::string count(long long n) { return std::to_string(n) + (n == 1 ? " write" : " writes"); }

// A line as a message quotes it: at most a few hundred bytes.
std::string quoted(const std::string& line) { return line.size() <= 200 ? line : line.substr(0, 200) + "..."; }

}  // namespace

bool MatchTalk::play() {
    const auto ready = [](const MatchSide& l) { return l.ready; };
    bool ok = listen(MatchStage::Start, [&] { return both(ready); },
                     [&] { return Stuck{"the players' start", notYet(ready) + " not ready", sidesNot(ready)}; });
    if (ok) {
        send(sides_[0], {{"cmd", "create"}, {"id", sides_[1].id}, {"name", sides_[1].name}});
        send(sides_[1], {{"cmd", "play"}, {"id", sides_[0].id}, {"name", sides_[0].name}});
        ok = listen(MatchStage::Creation, [&] { return created_; },
                    [] { return Stuck{"the match's creation", "A did not create the match", {0}}; });
    }
    if (ok)
        ok = listen(MatchStage::Turns, [&] { return both([](const MatchSide& l) { return l.done; }); },
                    [&] { return turnStep(); });
    const auto reported = [](const MatchSide& l) { return l.report.has_value(); };
    if (ok) {
        for (MatchSide& l : sides_) send(l, {{"cmd", "report"}});
        ok = listen(MatchStage::Reports, [&] { return both(reported); },
                    [&] { return Stuck{"the reports", notYet(reported) + " did not report", sidesNot(reported)}; });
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

template <class Condition>
std::vector<int> MatchTalk::sidesNot(Condition condition) const {
    std::vector<int> sides;
    for (int i = 0; i < 2; ++i)
        if (!condition(sides_[i])) sides.push_back(i);
    return sides;
}

// Where the turns stand, from the races of this run: a race waits to reach the cloud; a turn
// raced by one player waits for the other's race; a closed turn for the next one's first race,
// or, after the match's last turn, for the players to see the end.
MatchTalk::Stuck MatchTalk::turnStep() const {
    const auto done = [](const MatchSide& s) { return s.done; };
    if (sides_[0].done || sides_[1].done || (lastRace_ && lastRace_->closedTurn && lastRace_->turn >= turns_ &&
                                             sent_.count({lastRace_->side, lastRace_->turn})))
        return {"the end of the match", notYet(done) + " did not see it", sidesNot(done)};
    if (!lastRace_) return {"the first race", "no player raced", {0, 1}};
    const int raced = lastRace_->side == "A" ? 0 : 1, other = 1 - raced;
    const std::string turn = "turn " + std::to_string(lastRace_->turn);
    if (!sent_.count({lastRace_->side, lastRace_->turn}))
        return {turn, lastRace_->side + "'s race did not reach the cloud", {raced, other}};
    if (!lastRace_->closedTurn) return {turn, sides_[other].label + " did not race", {other, raced}};
    return {"turn " + std::to_string(lastRace_->turn + 1), "no player raced", {0, 1}};
}

std::optional<std::string> MatchTalk::cause(const MatchSide (&sides)[2], const std::vector<int>& waitedOn) {
    // The sides waited for first, then the other.
    std::vector<const MatchSide*> order;
    for (int i : waitedOn) order.push_back(&sides[i]);
    for (const MatchSide& l : sides)
        if (std::find(order.begin(), order.end(), &l) == order.end()) order.push_back(&l);
    const auto writes = [](const MatchSide& l) { return l.unsent ? l.unsent->value("writes", 0LL) : 0LL; };
    // The last answer to the writes, and the operation that met it: as the player told it with
    // the writes; else the operation failing last with that answer among those a write waits on
    // (the database's, the token-vending server's), never another that met the same (the push
    // relay's wait, when the cloud is gone); else, once a later call of it waits, the database's
    // operation failing last: the writes are its.
    const auto lastAnswer = [](const MatchSide& l, const std::string& met, const std::string& by) {
        const std::string answer = l.unsent->value("answer", std::string());
        if (const std::string operation = l.unsent->value("operation", std::string()); !operation.empty())
            return met + " " + by + " " + operation + ": " + answer;
        const auto writeWaitsOn = [](const std::string& operation) {
            return operation.starts_with("database ") || operation.starts_with("token vending ");
        };
        for (auto t = l.troubles.rbegin(); t != l.troubles.rend(); ++t)
            if (t->answer == answer && writeWaitsOn(t->operation)) return met + " " + by + " " + t->operation + ": " + answer;
        for (auto t = l.troubles.rbegin(); t != l.troubles.rend(); ++t)
            if (t->operation.starts_with("database ")) return met + " " + by + " " + t->operation + ": " + answer;
        return met + ": " + answer;
    };
    // A player, or its race, held by a signal: it answers nothing.
    for (const MatchSide* l : order)
        if (const std::vector<pid_t> stopped = l->process.stoppedProcesses(); !stopped.empty())
            return "player " + l->label + (stopped.front() == l->process.pid() ? "" : "'s race") + " is stopped";
    // No answer to a player's writes, or to another of its calls: the cloud stopped answering.
    for (const MatchSide* l : order)
        if (writes(*l) > 0 && !l->unsent->value("answered", true))
            return "the cloud stopped answering (" + l->label + "'s turns wait unsent, " + count(writes(*l)) + "; " +
                   lastAnswer(*l, "the last try", "of") + ")";
    for (const MatchSide* l : order)
        for (auto t = l->troubles.rbegin(); t != l->troubles.rend(); ++t)
            if (!t->answered && !t->waitingSince)
                return "the cloud stopped answering " + l->label + "'s " + t->operation + " (" + t->answer + ")";
    // Answers that are no success: the turns kept waiting, or another call refused.
    for (const MatchSide* l : order)
        if (writes(*l) > 0)
            return l->label + "'s turns are not reaching the cloud (" + count(writes(*l)) + " waiting" +
                   (l->unsent->contains("answer") ? "; " + lastAnswer(*l, "the last answer", "to") : "") + ")";
    for (const MatchSide* l : order)
        for (auto t = l->troubles.rbegin(); t != l->troubles.rend(); ++t)
            if (t->answered)
                return "the cloud refused " + l->label + "'s " + t->operation + " (the last answer: " + t->answer + ")";
    // Last, a call still waiting past the time its answer was due: it may yet be answered, so
    // what the players met of the cloud comes before it.
    const auto now = std::chrono::steady_clock::now();
    for (const MatchSide* l : order)
        for (auto t = l->troubles.rbegin(); t != l->troubles.rend(); ++t)
            if (t->waitingSince)
                return "the cloud stopped answering " + l->label + "'s " + t->operation + " (no answer for " +
                       std::to_string(std::chrono::duration_cast<std::chrono::seconds>(now - *t->waitingSince).count()) + " s)";
    return std::nullopt;
}

template <class End, class Where>
bool MatchTalk::listen(MatchStage stage, End end, Where where) {
    // The wait of the stage: moved on by news of it only.
    auto lastNews = std::chrono::steady_clock::now();
    while (!end()) {
        if (std::chrono::steady_clock::now() - lastNews > std::chrono::seconds(stepLimit_)) {
            const Stuck stuck = where();
            const auto why = causeFor(stuck.waitedOn);
            error_ = stuck.step + ": " + stuck.what + " within " + std::to_string(stepLimit_) + " s" + (why ? ": " + *why : "");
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
                    // The player named its step; a wait of its that ended is told with its cause.
                    if (const auto why = causeFor({1 - i, i}); why && errorOfAWait_) error_ += ": " + *why;
                    return false;
                }
                if (heard == Heard::Malformed) {
                    error_ = where().step + ": " + error_;
                    return false;
                }
                if (heard == Heard::GivenUp) {
                    const auto why = causeFor({i, 1 - i});
                    error_ = where().step + ": " + l.label + "'s game gave up: " + givenUp_ + (why ? " (" + *why + ")" : "");
                    return false;
                }
                // The lines after the stage's end belong to the next stage.
                if (end()) return true;
            }
            if (!alive) {
                const std::string step = where().step;
                l.process.wait(5.0);
                error_ = step + ": player " + l.label + " ended early (" + l.process.howItEnded().value_or("?") + ")";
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
    auto malformed = malformedField(*row, *event);
    if (!malformed && row->event == MatchEvent::Report)
        for (const Json& race : (*event)["races"])
            if (const auto field = malformedField(matchEventRow(MatchEvent::Raced), race)) malformed = "races: " + *field;
    if (malformed) {
        error_ = l.label + " sent a malformed \"" + row->name + "\" event (its " + *malformed + "): " + quoted(*line);
        return Heard::Malformed;
    }
    // Whether the event told something the match did not know yet (what it tells is taken once).
    bool news = false;
    switch (row->event) {
        case MatchEvent::Ready:
            if ((news = !l.ready)) {
                l.ready = true;
                l.id = (*event)["id"];
                l.name = (*event)["name"];
            }
            break;
        case MatchEvent::Created:
            // Only the player asked to create the match makes it.
            news = !created_ && &l == &sides_[0];
            created_ = created_ || news;
            break;
        case MatchEvent::Raced: {
            // The turns stand where the furthest race took them: a turn's second race closes it.
            const LastRace race{l.label, (*event)["turn"].get<long long>(), (*event)["ghost"].get<bool>()};
            news = isMatchTurn(race.turn) && races_.insert({race.side, race.turn}).second;
            if (news && (!lastRace_ || std::pair(race.turn, race.closedTurn) > std::pair(lastRace_->turn, lastRace_->closedTurn)))
                lastRace_ = race;
            break;
        }
        case MatchEvent::Sent: {
            const long long turn = (*event)["turn"];
            news = isMatchTurn(turn) && sent_.insert({l.label, turn}).second;
            // The turn reached the cloud after its writes waited: the other player may be waiting
            // out a pause before it asks the cloud again, and looks now.
            if (news && std::exchange(l.writesWaited, false)) send(o, {{"cmd", "sync"}});
            break;
        }
        case MatchEvent::Watched: {
            const long long turn = (*event)["turn"];
            news = isMatchTurn(turn) && watched_.insert({l.label, turn}).second;
            break;
        }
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
            if ((*event)["writes"].get<long long>() > 0) l.writesWaited = true;
            break;
        case MatchEvent::Cloud: {
            const std::string operation = (*event)["service"].get<std::string>() + " " + (*event)["operation"].get<std::string>();
            std::erase_if(l.troubles, [&](const CloudTrouble& t) { return t.operation == operation; });
            if ((*event)["failing"].get<bool>()) {
                CloudTrouble trouble{operation, event->value("answered", true), event->value("answer", std::string()), std::nullopt};
                if (event->contains("waiting"))
                    trouble.waitingSince = std::chrono::steady_clock::now() -
                                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(std::clamp((*event)["waiting"].get<double>(), 0.0, 1e6)));
                l.troubles.push_back(std::move(trouble));
            }
            break;
        }
        case MatchEvent::Alert: {
            const std::string title = (*event)["title"];
            if (multiplayerflow::tellsOfSomethingGivenUp(title)) {
                givenUp_ = "\"" + title + "\": " + (*event)["message"].get<std::string>();
                return Heard::GivenUp;
            }
            break;
        }
        case MatchEvent::Error:
            error_ = l.label + ": " + (*event)["message"].get<std::string>();
            errorOfAWait_ = event->value("waited", false);
            return Heard::Error;
        case MatchEvent::Push:
        case MatchEvent::Held:
            break;
    }
    return news && row->movesOn == stage ? Heard::News : Heard::Said;
}
