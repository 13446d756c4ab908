/*
 * Moves push requests from the queue table into push_outbox, one row for each device token of the
 * recipient, and answers the games' long polls from those rows. The thread in loop() calls
 * relayQueuedRequests(), whose notify on newPushes_ wakes the waiting requests, and each of them
 * then reads the outbox again for its own token. A row with a NULL token is parked until
 * adoptParkedPushes() finds a token for its player. The store's lock guards database work, while
 * signalLock_ guards pending_ and the sleeping; neither is taken while the other is held.
 * prepare() must come first, since the rest relies on its table.
 */
#include "push_relay_service.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "cloud_http.h"
#include "http_server.h"
#include "platform/data/statement.h"
#include "token_vending_service.h"

namespace cloud {

namespace {

constexpr const char* kPlayerTable = "ravivev_uzuru_zuri";
// The most requests one pass takes under the store's lock; with 250 queued, three passes are
// needed, with a wake or up to kPollSeconds between them.
constexpr int kBatch = 100;
constexpr double kPollSeconds = 1.0;  // also without a wake, for requests another process queued

// Upper-case digits are refused, so a token has one spelling and the outbox can match it as plain
// text.
bool isDeviceToken(const std::string& token) {
    if (token.size() != 64) return false;
    for (char c : token)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A missing member and one that is not a text both give "", so callers need a single test for
// either.
std::string textOf(const platform::Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The device tokens of a player: the string set "dts" of his item in the player table.
std::vector<std::string> tokensOf(platform::Database& db, const std::string& userId) {
    // Stays empty for an unknown player, for an item without usable tokens and for a statement
    // that fails; relayQueuedRequests() then parks the push under the player.
    std::vector<std::string> tokens;
    auto s = db.prepare("SELECT item FROM database_items WHERE table_name = ?1 AND hash = ?2");
    if (!s.isValid() || !s.bindText(1, kPlayerTable) || !s.bindText(2, userId)) return tokens;
    while (s.step() == platform::Statement::Step::Row) {
        auto item = platform::parseJson(s.columnText(0), "player item");
        if (!item || !item->is_object() || !item->contains("dts")) continue;
        // The item holds the set in its typed form, {"dts": {"SS": ["<token>", ...]}}; entries
        // that are not device tokens are skipped and the others still count.
        const platform::Json& dts = (*item)["dts"];
        if (!dts.is_object() || !dts.contains("SS") || !dts["SS"].is_array()) continue;
        for (const auto& token : dts["SS"])
            if (token.is_string() && isDeviceToken(token.get<std::string>())) tokens.push_back(token.get<std::string>());
    }
    return tokens;
}

// Adds one outbox row, parked when there is no token. It neither locks nor opens a transaction:
// the caller holds the store's lock, and a caller with several writes wraps them itself.
bool keep(platform::Database& db, const std::optional<std::string>& token, const std::string& userId,
          const std::string& payload) {
    auto s = db.prepare("INSERT INTO push_outbox (token, user_id, payload, created) VALUES (?1, ?2, ?3, ?4)");
    if (!s.isValid() || !(token ? s.bindText(1, *token) : s.bindNull(1)) || !s.bindText(2, userId) ||
        !s.bindText(3, payload) || !s.bindDouble(4, cloudNow()))
        return false;
    return s.step() == platform::Statement::Step::Done;
}

void answer(httplib::Response& response, int status, const platform::Json& body) {
    stampAnswer(response);
    response.status = status;
    response.set_content(body.dump(), "application/json");
}

}  // namespace

// A std::thread destroyed while joinable ends the process, so the thread is joined here if nobody
// called shutdown() before.
PushRelayService::~PushRelayService() { shutdown(); }

bool PushRelayService::prepare(std::string* error) {
    std::lock_guard lock(store_.lock());
    // AUTOINCREMENT never hands out an id twice, even after deletions. The acknowledgement by "up
    // to this id" rests on that: a reused low id would be dropped unseen.
    if (!store_.database().exec(
            "CREATE TABLE IF NOT EXISTS push_outbox (id INTEGER PRIMARY KEY AUTOINCREMENT, token TEXT, "
            "user_id TEXT NOT NULL, payload TEXT NOT NULL, created REAL NOT NULL);"
            "CREATE INDEX IF NOT EXISTS push_outbox_by_token ON push_outbox (token, id)")) {
        *error = "cannot prepare the push table: " + store_.database().lastErrorMessage();
        return false;
    }
    return true;
}

std::string PushRelayService::alertText(const platform::Json& request) {
    std::string sender = textOf(request, "sn");
    if (sender.empty()) sender = "Zuziza Varoz";
    const std::string kind = textOf(request, "mt");
    if (kind == "nudge") return sender + " is waiting for your race in Vantoro.";
    if (kind == "newuser") return "Your friend " + sender + " started playing Vantoro.";
    return sender + " raced. It's your turn!";
}

int PushRelayService::relayQueuedRequests() {
    // Held for the whole batch, because tokensOf() and keep() use the database without locking.
    std::lock_guard lock(store_.lock());
    platform::Database& db = store_.database();
    struct Request {
        long long row;
        std::string body;
    };
    // The rows are copied out first, so that no select is still stepping through queue_messages
    // while the loop below deletes from it.
    std::vector<Request> requests;
    {
        auto pick = db.prepare(
            "SELECT id, body FROM queue_messages WHERE queue = ?1 AND visible_at <= ?2 ORDER BY id LIMIT ?3");
        if (!pick.isValid() || !pick.bindText(1, kPushQueue) || !pick.bindDouble(2, cloudNow()) || !pick.bindInt(3, kBatch))
            return 0;
        while (pick.step() == platform::Statement::Step::Row) requests.push_back({pick.columnInt64(0), pick.columnText(1)});
    }
    int taken = 0;
    for (const Request& r : requests) {
        // Each request is moved in one transaction: kept for its tokens, then off the queue.
        if (!db.exec("BEGIN IMMEDIATE")) break;
        // Turns false at the first write that fails. The rollback then removes the rows already
        // kept for other tokens and leaves the request queued, so a later pass can repeat it
        // without doubling a push.
        bool done = true;
        const auto request = platform::parseJson(r.body, "push request");
        const std::string recipient = request && request->is_object() ? textOf(*request, "fu") : std::string();
        // The order matters: without a parsed object the recipient is empty, and the || stops
        // before *request is read. A dropped message leaves done true, so it is deleted and
        // counted as taken.
        if (recipient.empty() || textOf(*request, "mt").empty()) {
            std::fprintf(stderr, "vantoro-cloud: dropped a message of the push queue that is not a push request\n");
        } else {
            const platform::Json payload{
                {"aps", {{"alert", alertText(*request)}, {"badge", 1}, {"sound", "default"}}},
                {"userInfo",
                 {{"dt", "multiplayer"}, {"mt", textOf(*request, "mt")}, {"fu", recipient}, {"sn", textOf(*request, "sn")}}}};
            const std::vector<std::string> tokens = tokensOf(db, recipient);
            if (tokens.empty()) done = keep(db, std::nullopt, recipient, payload.dump());
            for (const std::string& token : tokens) done = done && keep(db, token, recipient, payload.dump());
        }
        auto erase = db.prepare("DELETE FROM queue_messages WHERE id = ?1");
        done = done && erase.isValid() && erase.bindInt64(1, r.row) && erase.step() == platform::Statement::Step::Done;
        db.exec(done ? "COMMIT" : "ROLLBACK");
        if (done) ++taken;
    }
    // One notify serves the batch. The waiting games need the store's lock to look, so they read
    // once this method has returned.
    if (taken > 0) newPushes_.notify_all();
    return taken;
}

// Pushes kept for players without a device token go to each token they have by now.
void PushRelayService::adoptParkedPushes() {
    // The caller holds the store's lock. Parked pushes of all players are looked at, not just
    // those for the token that is waiting.
    platform::Database& db = store_.database();
    struct Parked {
        long long id;
        std::string user, payload;
    };
    std::vector<Parked> parked;
    auto s = db.prepare("SELECT id, user_id, payload FROM push_outbox WHERE token IS NULL ORDER BY id");
    if (!s.isValid()) return;
    while (s.step() == platform::Statement::Step::Row) parked.push_back({s.columnInt64(0), s.columnText(1), s.columnText(2)});
    for (const Parked& p : parked) {
        const std::vector<std::string> tokens = tokensOf(db, p.user);
        if (tokens.empty() || !db.exec("BEGIN IMMEDIATE")) continue;
        bool done = true;
        // The copy gets a new, higher id. A push parked as 3 may be adopted as 12, so a game that
        // has already acknowledged up to 7 still receives it.
        for (const std::string& token : tokens) done = done && keep(db, token, p.user, p.payload);
        // The parked row goes in the same transaction as its copies, so a failure leaves it parked
        // instead of losing or doubling it.
        auto erase = db.prepare("DELETE FROM push_outbox WHERE id = ?1");
        done = done && erase.isValid() && erase.bindInt64(1, p.id) && erase.step() == platform::Statement::Step::Done;
        db.exec(done ? "COMMIT" : "ROLLBACK");
    }
}

void PushRelayService::registerRoutes(HttpServer& server) {
    // A wait takes no body; its answer may come kLongestWaitSeconds after the request.
    server.limit("GET", "/push/v1/wait", {.bodyBytes = 0, .answerSeconds = 0});
    // The handler keeps `this` and blocks while it waits, so the service must outlive the requests
    // being handled.
    server.Get("/push/v1/wait", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string token = request.get_header_value("X-Device-Token");
        if (!isDeviceToken(token)) {
            answer(response, 400, {{"error", "X-Device-Token must be a device token: 64 lower-case hex digits"}});
            return;
        }
        // Ids start at 1, so the default of 0 acknowledges nothing.
        long long after = 0;
        int wait = kLongestWaitSeconds;
        try {
            if (request.has_param("after")) after = std::stoll(request.get_param_value("after"));
            if (request.has_param("wait")) wait = std::stoi(request.get_param_value("wait"));
        } catch (const std::exception&) {
            // Text that is no number, or one out of range, makes the conversion throw; -1 leads it
            // to the same 400 as a negative id.
            after = -1;
        }
        if (after < 0 || wait < 0 || wait > kLongestWaitSeconds) {
            answer(response, 400, {{"error", "after: a push id (0 or more); wait: 0 to 25 seconds"}});
            return;
        }
        // Fixed once, so wakes meant for other tokens do not lengthen the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait);
        platform::Json pushes = platform::Json::array();
        while (true) {
            {
                std::lock_guard lock(store_.lock());
                platform::Database& db = store_.database();
                // Only rows of this token go: after=7 drops its ids up to 7. Delivery itself
                // deletes nothing, so a game that lost an answer gets the same pushes by repeating
                // its old `after`.
                auto ack = db.prepare("DELETE FROM push_outbox WHERE token = ?1 AND id <= ?2");
                if (ack.isValid() && ack.bindText(1, token) && ack.bindInt64(2, after)) ack.step();
                // Comes before the select, so pushes just adopted for this token are in the same
                // answer.
                adoptParkedPushes();
                // A game with 120 pushes gets them in three requests of 50, 50 and 20, each
                // acknowledging the last id of the one before.
                auto s = db.prepare("SELECT id, payload FROM push_outbox WHERE token = ?1 AND id > ?2 ORDER BY id LIMIT 50");
                if (s.isValid() && s.bindText(1, token) && s.bindInt64(2, after))
                    while (s.step() == platform::Statement::Step::Row)
                        if (auto payload = platform::parseJson(s.columnText(1), "push"))
                            pushes.push_back({{"id", s.columnInt64(0)}, {"payload", std::move(*payload)}});
            }
            // Tested after the look, so even wait=0 reads the outbox once.
            if (!pushes.empty() || stopping_ || std::chrono::steady_clock::now() >= deadline) break;
            std::unique_lock signal(signalLock_);
            // The sleep is cut to one second because a notify can fall between the look and the
            // sleep, and pushes kept by another process send none. Waking for nothing only costs
            // another look.
            newPushes_.wait_until(signal, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::seconds(1)));
        }
        answer(response, 200, {{"pushes", std::move(pushes)}});
    });
}

// Does nothing while a thread exists. After shutdown() stopping_ stays true, so a new thread would
// end at once.
void PushRelayService::start() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { loop(); });
}

void PushRelayService::wake() {
    {
        std::lock_guard signal(signalLock_);
        // Remembered under the lock, so a wake that comes while the thread is relaying is still
        // seen by its next wait.
        pending_ = true;
    }
    newWork_.notify_all();
}

void PushRelayService::shutdown() {
    {
        std::lock_guard signal(signalLock_);
        // Set under the lock although atomic, so that loop() cannot test it, miss the notify and
        // then sleep. The lock is released before the join, as the thread needs it to leave its
        // wait.
        stopping_ = true;
    }
    newWork_.notify_all();
    newPushes_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void PushRelayService::loop() {
    while (!stopping_) {
        // Runs before the first sleep, so requests left from an earlier run are taken at once.
        relayQueuedRequests();
        std::unique_lock signal(signalLock_);
        newWork_.wait_for(signal, std::chrono::duration<double>(kPollSeconds), [this] { return pending_ || stopping_; });
        pending_ = false;
    }
}

bool PushRelayService::keepPromotion(const std::string& token, platform::Json promotion, std::string* error) {
    if (!isDeviceToken(token)) {
        *error = "--token must be a device token: 64 lower-case hex digits";
        return false;
    }
    if (!promotion.is_object()) {
        *error = "the promotion must be a JSON object";
        return false;
    }
    // Replaces a "dt" the promotion may have brought along.
    promotion["dt"] = "promo";
    std::string alert = textOf(promotion, "msg");
    if (alert.empty()) alert = textOf(promotion, "ti");
    if (alert.empty()) alert = "New App is Available";
    const platform::Json payload = {{"aps", {{"alert", alert}, {"badge", 1}, {"sound", "default"}}},
                                    {"userInfo", std::move(promotion)}};
    {
        std::lock_guard lock(store_.lock());
        // The user is "" because the column allows no NULL; a promotion belongs to the token
        // alone.
        if (!keep(store_.database(), token, "", payload.dump())) {
            *error = "cannot keep the push: " + store_.database().lastErrorMessage();
            return false;
        }
    }
    newPushes_.notify_all();
    return true;
}

// Reads without acknowledging; parked pushes show a null "Token".
platform::Json PushRelayService::dump() {
    std::lock_guard lock(store_.lock());
    platform::Json list = platform::Json::array();
    auto s = store_.database().prepare("SELECT id, token, user_id, payload FROM push_outbox ORDER BY id");
    if (s.isValid())
        while (s.step() == platform::Statement::Step::Row)
            list.push_back({{"Id", s.columnInt64(0)},
                            {"Token", s.isNull(1) ? platform::Json(nullptr) : platform::Json(s.columnText(1))},
                            {"User", s.columnText(2)},
                            {"Payload", platform::parseJson(s.columnText(3), "push").value_or(platform::Json())}});
    return list;
}

}  // namespace cloud
