/*
 * Keeps a local player and a list of scores in one JSON file, and answers sign-in and score
 * requests through completions posted to the main run loop. No document is cached: methods that
 * need the player or the scores read the file again under the mutex, and the two that change it
 * write the whole document back before unlocking. Availability, the signed-in flag and the
 * injected failures live only in memory, so a score is accepted only after a sign-in in this
 * process, even if the file already names a player.
 */
#include "platform/services/leaderboard_service.h"

#include <type_traits>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/data/json.h"
#include "platform/device/device_identifier.h"
#include "platform/storage/atomic_file.h"
#include "platform/storage/damaged_file.h"
#include "platform/storage/profile.h"

namespace platform {

namespace {
// The kept document; an empty one when the file is missing or damaged (a damaged file is kept
// aside first, so that the next write does not destroy it).
Json readDocument(const std::filesystem::path& file) {
    Json doc = Json::object();
    if (auto text = readWholeFile(file)) {
        auto parsed = parseJson(*text, file.string());
        // Either key may be absent, but one of the wrong type condemns the whole file: {"scores":
        // 5} is moved aside and an empty document is used.
        const bool whole = parsed && parsed->is_object() && (!parsed->contains("scores") || (*parsed)["scores"].is_array()) &&
                           (!parsed->contains("player") || (*parsed)["player"].is_object());
        if (whole) doc = std::move(*parsed);
        else moveDamagedFileAside(file, "leaderboards");
    }
    // Callers index "scores" unchecked, and reportedScores() does so on a const document, which
    // cannot gain a missing key.
    if (!doc.contains("scores") || !doc["scores"].is_array()) doc["scores"] = Json::array();
    return doc;
}

bool writeDocument(const std::filesystem::path& file, const Json& doc) {
    return writeFileAtomically(file, writeJson(doc, 2) + "\n");
}
}  // namespace

LeaderboardService::LeaderboardService(std::filesystem::path file) : file_(std::move(file)) {}

// Allocated once and never deleted, so it stays usable while other statics are destroyed at exit.
LeaderboardService& LeaderboardService::shared() {
    static auto* service = new LeaderboardService();
    return *service;
}

// Takes no lock, because callers already hold the non-recursive mutex_; file_ is set only at
// construction. Without it the path is worked out on each call.
std::filesystem::path LeaderboardService::file() const {
    if (file_) return *file_;
    return Profile::shared().root() / "Library" / "leaderboards.json";
}

bool LeaderboardService::isAvailable() const {
    std::lock_guard lock(mutex_);
    return available_;
}

void LeaderboardService::setAvailable(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
}

bool LeaderboardService::isLocalPlayerAuthenticated() const {
    std::lock_guard lock(mutex_);
    return authenticated_;
}

// Reads the file rather than the session, so it still gives the id after resetSession().
std::string LeaderboardService::localPlayerId() const {
    std::lock_guard lock(mutex_);
    Json doc = readDocument(file());
    if (doc.contains("player") && doc["player"].is_object() && doc["player"].value("id", Json()).is_string())
        return doc["player"]["id"].get<std::string>();
    return {};
}

void LeaderboardService::authenticateLocalPlayer(Completion completion) {
    std::optional<LeaderboardError> error;
    {
        std::lock_guard lock(mutex_);
        // Tested first, so an injected failure is not used up while the service is off.
        if (!available_) {
            error = LeaderboardError{kLeaderboardErrorCommunication, "LeaderboardService", "The service is not available"};
        } else if (authenticationFailure_) {
            error = std::move(authenticationFailure_);
            // A moved-from optional still holds a value; without the reset the next sign-in would
            // fail too.
            authenticationFailure_.reset();
        } else {
            const auto path = file();
            Json doc = readDocument(path);
            // A string id is kept. Otherwise the whole player object, alias included, is replaced,
            // while the scores stay.
            if (!doc.contains("player") || !doc["player"].is_object() || !doc["player"].value("id", Json()).is_string()) {
                doc["player"] = {{"id", "P:" + makeRandomUuid()}, {"alias", "Player"}};
                writeDocument(path, doc);
            }
            authenticated_ = true;
        }
    }
    deliver(std::move(completion), std::move(error));
}

void LeaderboardService::reportScore(const std::string& category, std::int64_t value, Completion completion) {
    std::optional<LeaderboardError> error;
    {
        // One lock spans the read, the append and the write, so two threads reporting at once
        // cannot lose a score.
        std::lock_guard lock(mutex_);
        if (!available_ || !authenticated_) {
            error = LeaderboardError{kLeaderboardErrorNotAuthenticated, "LeaderboardService",
                                     "The local player has not been authenticated"};
        } else if (reportFailures_ > 0) {
            // After failNextReports(2, e), two reports get e and the third is kept. The error is
            // copied since a later report may need it.
            --reportFailures_;
            error = reportFailure_;
        } else {
            const auto path = file();
            Json doc = readDocument(path);
            std::string player = doc.contains("player") && doc["player"].is_object()
                                     ? doc["player"].value("id", std::string())
                                     : std::string();
            doc["scores"].push_back(
                {{"category", category}, {"value", value}, {"player", player}, {"date", calendarNow()}});
            if (!writeDocument(path, doc))
                error = LeaderboardError{kLeaderboardErrorCommunication, "LeaderboardService", "The score was not kept"};
        }
    }
    deliver(std::move(completion), std::move(error));
}

namespace {
// A kept score's field, or `fallback` when the file holds something else there.
template <class T> T fieldOr(const Json& entry, const char* key, T fallback) {
    // An integer field takes only integers, so a "value" of 12.5 reads as 0, whereas "date" takes
    // any number.
    const auto it = entry.find(key);
    if (it == entry.end()) return fallback;
    if constexpr (std::is_same_v<T, std::string>) {
        return it->is_string() ? it->template get<T>() : fallback;
    } else if constexpr (std::is_integral_v<T>) {
        return it->is_number_integer() ? it->template get<T>() : fallback;
    } else {
        return it->is_number() ? it->template get<T>() : fallback;
    }
}
}  // namespace

std::vector<LeaderboardScore> LeaderboardService::reportedScores() const {
    std::lock_guard lock(mutex_);
    std::vector<LeaderboardScore> scores;
    const Json doc = readDocument(file());
    for (const Json& entry : doc["scores"]) {
        // Entries that are not objects are skipped; an object lacking fields still counts, with
        // defaults.
        if (!entry.is_object()) continue;
        LeaderboardScore score;
        score.category = fieldOr(entry, "category", std::string());
        score.value = fieldOr(entry, "value", std::int64_t{0});
        score.playerId = fieldOr(entry, "player", std::string());
        score.date = fieldOr(entry, "date", 0.0);
        scores.push_back(std::move(score));
    }
    return scores;
}

void LeaderboardService::failNextAuthentication(LeaderboardError error) {
    std::lock_guard lock(mutex_);
    authenticationFailure_ = std::move(error);
}

void LeaderboardService::failNextReports(int count, LeaderboardError error) {
    std::lock_guard lock(mutex_);
    // Replaces any count still pending; 0 cancels it.
    reportFailures_ = count;
    reportFailure_ = std::move(error);
}

void LeaderboardService::resetSession() {
    std::lock_guard lock(mutex_);
    available_ = true;
    authenticated_ = false;
    authenticationFailure_.reset();
    reportFailures_ = 0;
}

// Called after mutex_ is released. The posted closure owns the error, so the reference a
// completion receives is good only during that call.
void LeaderboardService::deliver(Completion completion, std::optional<LeaderboardError> error) {
    if (!completion) return;
    RunLoop::main().post([completion = std::move(completion), error = std::move(error)] { completion(error); });
}

}  // namespace platform
