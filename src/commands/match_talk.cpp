// The talk of `vantoro match` with its two players (see match_talk.h).
#include "commands/match_talk.h"

#include <poll.h>

#include <set>

#include "Multiplayer/MultiplayerFlowHook.h"

#include "platform/core/log.h"

namespace {

using platform::Json;

void send(MatchSide& l, const Json& request) { l.process.writeLine(request.dump()); }

}  // namespace

bool MatchTalk::play() {
    const auto ready = [](const MatchSide& l) { return l.ready; };
    bool ok = listen([&] { return both(ready); }, [&] { return Stuck{"the players' start", notYet(ready) + " not ready"}; });
    if (ok) {
        send(sides_[0], {{"cmd", "create"}, {"id", sides_[1].id}, {"name", sides_[1].name}});
        send(sides_[1], {{"cmd", "play"}, {"id", sides_[0].id}, {"name", sides_[0].name}});
        ok = listen([&] { return created_; }, [] { return Stuck{"the match's creation", "A did not create the match"}; });
    }
    if (ok) ok = listen([&] { return both([](const MatchSide& l) { return l.done; }); }, [&] { return turnStep(); });
    const auto reported = [](const MatchSide& l) { return l.report.has_value(); };
    if (ok) {
        for (MatchSide& l : sides_) send(l, {{"cmd", "report"}});
        ok = listen([&] { return both(reported); }, [&] { return Stuck{"the reports", notYet(reported) + " did not report"}; });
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

template <class End, class Where>
bool MatchTalk::listen(End end, Where where) {
    lastWord_ = std::chrono::steady_clock::now();
    while (!end()) {
        if (std::chrono::steady_clock::now() - lastWord_ > std::chrono::seconds(stepLimit_)) {
            const auto [step, what] = where();
            error_ = step + ": " + what + " within " + std::to_string(stepLimit_) + " s";
            return false;
        }
        pollfd fds[2] = {{sides_[0].process.outputDescriptor(), POLLIN, 0}, {sides_[1].process.outputDescriptor(), POLLIN, 0}};
        poll(fds, 2, 200);
        for (int i = 0; i < 2; ++i) {
            MatchSide& l = sides_[i];
            const bool alive = l.process.pump();
            while (l.process.hasLine()) {
                const Heard heard = take(l, sides_[1 - i], l.process.readLine(0));
                if (heard == Heard::Stray) continue;
                lastWord_ = std::chrono::steady_clock::now();
                if (heard == Heard::Error) return false;  // the player named the step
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

// One line of player `l` (`o` is the other).
MatchTalk::Heard MatchTalk::take(MatchSide& l, MatchSide& o, const std::optional<std::string>& line) {
    const auto event = line ? platform::parseJson(*line, "match-player event") : std::nullopt;
    if (!event || !event->is_object() || !event->contains("event") || !(*event)["event"].is_string()) return Heard::Stray;
    const std::string kind = (*event)["event"].get<std::string>();
    static const std::set<std::string> kMessages = {"ready", "push",  "created", "watched", "raced",
                                                    "held",  "done",  "alert",   "report",  "error"};
    if (!kMessages.count(kind)) return Heard::Stray;
    platform::logf("match: %s %s", l.label.c_str(), line->c_str());
    if (kind == "ready") {
        l.ready = true;
        l.id = event->value("id", "");
        l.name = event->value("name", "");
    } else if (kind == "done") {
        // The player who completed the last turn sends no push: the other looks.
        if (!l.done && !o.done) send(o, {{"cmd", "sync"}});
        l.done = true;
    } else if (kind == "created") {
        created_ = true;
    } else if (kind == "raced") {
        lastRace_ = LastRace{l.label, event->value("turn", 0), event->value("ghost", false)};
    } else if (kind == "report") {
        l.report = *event;
    } else if (kind == "alert") {
        const std::string title = event->value("title", "");
        if (multiplayerflow::tellsOfSomethingGivenUp(title)) {
            givenUp_ = "\"" + title + "\": " + event->value("message", "");
            return Heard::GivenUp;
        }
    } else if (kind == "error") {
        error_ = l.label + ": " + event->value("message", "");
        return Heard::Error;
    }
    return Heard::Message;
}
