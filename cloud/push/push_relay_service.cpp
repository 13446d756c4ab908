/*
 * Turns queued push requests into rows of push_outbox, one for each token of the recipient or one
 * without a token, and hands them to games that hold a GET open for their token. One thread in
 * loop() relays, sweeps out expired rows and answers the waits whose tokens have news; wake() and
 * wakeFor() cut its sleep short. wait() answers at once or parks a Waiter, which a push, its timer
 * or shutdown() ends through finish(). Where locks nest, the store's lock is taken first and
 * waitersLock_ or signalLock_ inside it. prepare() must run before start().
 */
#include "push_relay_service.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "common/cloud_http.h"
#include "http/operation_parameters.h"
#include "platform/data/statement.h"
#include "queues/queue_service.h"
#include "common/sql_bind.h"
#include "token_vending/token_vending_service.h"

namespace cloud {

namespace {

using Step = platform::Statement::Step;

constexpr int kBatch = 100;
constexpr double kPollSeconds = 1.0;    // also without a wake, for what other processes kept
constexpr double kSweepSeconds = 60.0;  // between drops of expired pushes
constexpr int kMostAnswered = 50;       // pushes in one answer

std::string textOf(const platform::Json& object, const char* key) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Response answerOf(int status, const platform::Json& body) {
    Response response;
    stampAnswer(response);
    response.status = status;
    response.setContent(body.dump(), "application/json");
    return response;
}

// Drops the pushes of one receiver (`where`, a condition on ?1, `receiver`) from `sender` past
// its newest `perSender`.
bool keepSendersNewest(platform::Database& db, const std::string& where, const std::string& receiver,
                       const std::string& sender, int perSender) {
    // COALESCE makes the pushes without a sender count as those of one sender, "". With perSender
    // 3 and ids 4, 7, 9 and 12 from one sender, the newest three stay and 4 goes.
    const std::string ofSender = where + " AND COALESCE(sender, '') = ?2";
    return execute(db,
                   "DELETE FROM push_outbox WHERE " + ofSender + " AND id NOT IN (SELECT id FROM push_outbox WHERE " +
                       ofSender + " ORDER BY id DESC LIMIT ?3)",
                   receiver, sender, perSender);
}

// Drops pushes of one receiver until those `where` selects are at most `most`: each time, the
// senders' address that holds the most of those `where` + `first` selects (of those `where`
// selects when there are none), and within it the sender who holds the most, loses its oldest of
// them, so that no flood of one sender, nor of a crowd of new identities at one address, pushes
// out what others sent, and what `first` leaves out goes last. (Equal holders: the one whose
// oldest is oldest loses it.)
bool keepAtMost(platform::Database& db, const std::string& where, const std::string& receiver, int most,
                const std::string& first = "") {
    for (;;) {
        auto count = bound(db, "SELECT COUNT(*) FROM push_outbox WHERE " + where, receiver);
        if (!count.isValid() || count.step() != Step::Row) return false;
        if (count.columnInt64(0) <= most) return true;
        count.finalize();
        std::optional<long long> oldest;
        for (const std::string& candidates : {where + first, where}) {
            // With `most` 4, take ids 1 and 5 from sender s and 2 from t at one address, and 3 and
            // 4 from u at another. Five rows are too many: the first address leads with three, s
            // leads there with two, so id 1 goes; the next count is 4 and ends the loop.
            auto largest = bound(db,
                                 "WITH address AS (SELECT COALESCE(sender_address, '') AS a FROM push_outbox WHERE " +
                                     candidates +
                                     " GROUP BY 1 ORDER BY COUNT(*) DESC, MIN(id) LIMIT 1), "
                                     "sender AS (SELECT COALESCE(sender, '') AS s FROM push_outbox WHERE " + candidates +
                                     " AND COALESCE(sender_address, '') = (SELECT a FROM address) "
                                     "GROUP BY 1 ORDER BY COUNT(*) DESC, MIN(id) LIMIT 1) "
                                     "SELECT MIN(id) FROM push_outbox WHERE " + candidates +
                                     " AND COALESCE(sender_address, '') = (SELECT a FROM address) "
                                     "AND COALESCE(sender, '') = (SELECT s FROM sender)",
                                 receiver);
            if (!largest.isValid() || largest.step() != Step::Row) return false;
            // MIN over no rows still returns one row, holding NULL: nothing matched with `first`,
            // so the wider `where` is tried next.
            if (largest.isNull(0)) continue;
            oldest = largest.columnInt64(0);
            break;
        }
        // A delete that removes nothing would leave the count as it was and the loop without an
        // end, so it counts as a failure.
        if (!oldest || !execute(db, "DELETE FROM push_outbox WHERE id = ?1", *oldest) || db.changes() == 0) return false;
    }
}

}  // namespace

// Stores the push, then trims what its receiver holds. False means that a step failed, possibly
// after the insert, so relayQueuedRequests() calls this inside a transaction it can roll back.
// True does not promise that the new push stayed: if the token is already full and this is its
// only push from a stranger, it is the one dropped.
bool PushRelayService::keep(platform::Database& db, const std::optional<std::string>& token, const std::string& user,
                            const std::string& payload, const std::string& sender, const std::string& senderAddress) {
    // A stranger to a token's device: a sender that shares no match with it (the cloud's own
    // pushes are nobody's stranger; a player without a token has no device to share one with).
    std::optional<int> stranger;
    // For a push without a token the stranger mark stays NULL; PushRegistry::setRegistered()
    // decides it once a device's token takes the push.
    if (token && !sender.empty()) {
        const auto device = registry_.ownerOf(db, *token);
        if (!device) return false;
        if (device->empty() || !registry_.shareAMatch(db, sender, *device)) stranger = 1;
    }
    if (!execute(db,
                 "INSERT INTO push_outbox (token, user_id, payload, created, sender, stranger, sender_address) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                 token, user, payload, cloudNow(), sender.empty() ? std::nullopt : std::optional(sender), stranger,
                 senderAddress.empty() ? std::nullopt : std::optional(senderAddress)))
        return false;
    // From narrow to wide: the sender's own pushes, then those of strangers, then all of the
    // token's. A sender over his limit thus pays with his own oldest before the pushes of others
    // are looked at.
    if (token)
        return keepSendersNewest(db, "token = ?1", *token, sender, kMostFromOneSender) &&
               keepAtMost(db, "token = ?1 AND stranger = 1", *token, kMostFromStrangers) &&
               keepAtMost(db, "token = ?1", *token, kMostPerToken, " AND stranger = 1");
    // Kept for a player without a token: within his bounds, and all such pushes within theirs.
    return keepSendersNewest(db, "token IS NULL AND user_id = ?1", user, sender, kMostFromOneSender) &&
           keepAtMost(db, "token IS NULL AND user_id = ?1", user, kMostWithoutToken) &&
           keepAtMost(db, "token IS NULL AND ?1 = ?1", "", mostParked_);  // (all conditions take ?1)
}

namespace {

// The pushes of `token` past `after`, as a wait's answer lists them.
platform::Json pushesFor(platform::Database& db, const std::string& token, long long after) {
    platform::Json pushes = platform::Json::array();
    // Ordered by id, so that the last id of an answer can serve as the next `after` without
    // skipping a push that the limit left out.
    auto s = bound(db, "SELECT id, payload FROM push_outbox WHERE token = ?1 AND id > ?2 ORDER BY id LIMIT ?3", token,
                   after, kMostAnswered);
    while (s.isValid() && s.step() == Step::Row)
        if (auto payload = platform::parseJson(s.columnText(1), "push"))
            pushes.push_back({{"id", s.columnInt64(0)}, {"payload", std::move(*payload)}});
    return pushes;
}

}  // namespace

PushRelayService::~PushRelayService() { shutdown(); }

bool PushRelayService::prepare(std::string* error) {
    {
        std::lock_guard lock(store_.lock());
        platform::Database& db = store_.database();
        // AUTOINCREMENT keeps SQLite from giving out an id again after its row is deleted. Without
        // it an emptied table would start again at 1, and a game waiting with `after` 9 would not
        // be shown the new push.
        if (!db.exec("CREATE TABLE IF NOT EXISTS push_outbox (id INTEGER PRIMARY KEY AUTOINCREMENT, token TEXT, "
                     "user_id TEXT NOT NULL, payload TEXT NOT NULL, created REAL NOT NULL)") ||
            !addColumn(db, "push_outbox", "sender", "TEXT") || !addColumn(db, "push_outbox", "stranger", "INTEGER") ||
            !addColumn(db, "push_outbox", "sender_address", "TEXT") ||
            !db.exec("CREATE INDEX IF NOT EXISTS push_outbox_by_token ON push_outbox (token, id);"
                     "CREATE INDEX IF NOT EXISTS push_outbox_without_token ON push_outbox (user_id, id) "
                     "WHERE token IS NULL;"
                     "CREATE INDEX IF NOT EXISTS push_outbox_by_age ON push_outbox (created)")) {
            *error = "cannot prepare the push table: " + db.lastErrorMessage();
            return false;
        }
        // Starts at the newest row, so the loop does not walk the older ones; a wait reads those
        // itself through pushesFor().
        auto newest = db.prepare("SELECT COALESCE(MAX(id), 0) FROM push_outbox");
        if (newest.isValid() && newest.step() == Step::Row) lastSeen_ = newest.columnInt64(0);
    }
    // Adopted pushes keep their old ids, which tokensWithNewPushes() may already have passed, so
    // their token has to be named. The call comes under the store's lock; wakeFor() takes just
    // signalLock_ and must not take the store's.
    registry_.setOnAdopted([this](const std::string& token) { wakeFor(token); });
    return registry_.prepare(error);
}

std::string PushRelayService::alertText(const platform::Json& request) {
    std::string sender = textOf(request, "sn");
    if (sender.empty()) sender = "Zuziza Varoz";
    const std::string kind = textOf(request, "mt");
    if (kind == "nudge") return sender + " is waiting for your race in Vantoro.";
    if (kind == "newuser") return "Your friend " + sender + " started playing Vantoro.";
    // Any kind but the two above reads as a turn: "sn" "Ann" gives "Ann raced. It's your turn!"
    return sender + " raced. It's your turn!";
}

int PushRelayService::relayQueuedRequests() {
    std::lock_guard lock(store_.lock());
    platform::Database& db = store_.database();
    struct Queued {
        long long row;
        std::string body, sender, senderAddress;
    };
    std::vector<Queued> requests;
    {
        QueueService::dropExpired(db, kPushQueue);
        auto pick = bound(db,
                          "SELECT id, body, COALESCE(sender_id, ''), COALESCE(sender_address, '') FROM queue_messages "
                          "WHERE queue = ?1 AND visible_at <= ?2 ORDER BY id LIMIT ?3",
                          kPushQueue, cloudNow(), kBatch);
        while (pick.isValid() && pick.step() == Step::Row)
            requests.push_back({pick.columnInt64(0), pick.columnText(1), pick.columnText(2), pick.columnText(3)});
    }
    int taken = 0;
    for (const Queued& r : requests) {
        // Each request is moved in one transaction: kept for its tokens, then off the queue.
        if (!db.exec("BEGIN IMMEDIATE")) break;
        bool done = true;
        // A request that gives a member twice says two things: it is none.
        const JsonBody read = readJsonBody(r.body, "push request");
        const auto& request = read.value;
        const std::string recipient =
            request && request->is_object() && read.repeatedMember.empty() ? textOf(*request, "fu") : std::string();
        // `recipient` is empty whenever `request` holds no object, so the second test reads
        // *request only when there is one.
        if (recipient.empty() || textOf(*request, "mt").empty()) {
            // `done` stays true here, so the message is deleted below; otherwise it would be
            // picked again on later passes.
            std::fprintf(stderr, "vantoro-cloud: dropped a message of the push queue that is not a push request\n");
        } else {
            const platform::Json payload{
                {"aps", {{"alert", alertText(*request)}, {"badge", 1}, {"sound", "default"}}},
                {"userInfo",
                 {{"dt", "multiplayer"}, {"mt", textOf(*request, "mt")}, {"fu", recipient}, {"sn", textOf(*request, "sn")}}}};
            const std::vector<std::string> tokens = registry_.tokensOf(db, recipient);
            if (tokens.empty()) done = keep(db, std::nullopt, recipient, payload.dump(), r.sender, r.senderAddress);
            // Stops at the first token that fails. If the second of two fails, the rollback also
            // takes back the first one's row, so a retry does not give that token the push twice.
            for (const std::string& token : tokens)
                done = done && keep(db, token, recipient, payload.dump(), r.sender, r.senderAddress);
        }
        done = done && execute(db, "DELETE FROM queue_messages WHERE id = ?1", r.row);
        db.exec(done ? "COMMIT" : "ROLLBACK");
        if (done) ++taken;
    }
    return taken;
}

int PushRelayService::dropExpired() {
    std::lock_guard lock(store_.lock());
    platform::Database& db = store_.database();
    return execute(db, "DELETE FROM push_outbox WHERE created < ?1", cloudNow() - kPushLifetimeSeconds) ? db.changes() : 0;
}

// The relay's one operation, a game's wait at its path, takes these parameters of its query, both
// whole numbers, and reads its token's header; any other parameter, or one of them given twice,
// is refused (400, naming it).
// A wait takes no body; its answer comes when there are pushes, or when the wait ends.
constexpr Operation<> kPushWait = {.name = "/push/v1/wait",
                                   .method = "GET",
                                   .path = "/push/v1/wait",
                                   .parameters = {"after", "wait"},
                                   .headers = {"X-Device-Token"},
                                   .numbers = {"after", "wait"},
                                   .limits = {.bodyBytes = 0},
                                   .waits = true};

std::vector<Operation<>> PushRelayService::operations() { return {kPushWait}; }

void PushRelayService::registerRoutes(HttpServer& server) {
    server_ = &server;
    server.routeLater(std::string(kPushWait.method), std::string(kPushWait.path),
                      [this](const Request& request, Responder responder) { wait(request, std::move(responder)); },
                      kPushWait.limits);
}

// The checks go from the request's form to its signature and only then to the store, since a wait
// also changes the store: it may claim the token, and it deletes what `after` confirms.
void PushRelayService::wait(const Request& request, Responder responder) {
    if (const auto why = refusedRequest(request, kPushWait)) return responder.answer(answerOf(400, {{"error", *why}}));
    const std::string token = request.header("X-Device-Token");
    if (!isDeviceToken(token))
        return responder.answer(
            answerOf(400, {{"error", "X-Device-Token must be a device token: 64 lower-case hex digits"}}));
    // Whole numbers, as refusedRequest found them.
    const auto number = [&](const char* name, long long fallback) {
        // A value that wholeNumber() cannot give becomes -1, which the range check below refuses.
        // An absent one takes the fallback, so a request with neither parameter waits the longest
        // time, from id 0.
        return request.hasParam(name) ? wholeNumber(request.param(name)).value_or(-1) : fallback;
    };
    const long long after = number("after", 0), seconds = number("wait", kLongestWaitSeconds);
    if (after < 0 || seconds < 0 || seconds > kLongestWaitSeconds)
        return responder.answer(answerOf(400, {{"error", "after: a push id (0 or more); wait: 0 to 25 seconds"}}));
    const SignatureVerdict verdict = checkSignature(request, "push", lookup_, cloudNow());
    if (!verdict.accepted()) {
        const char* reason = verdict.problem == SignatureProblem::timeSkew ? "time"
                             : verdict.problem == SignatureProblem::unknownKey || verdict.problem == SignatureProblem::expiredToken
                                 ? "credentials"
                                 : "signature";
        return responder.answer(answerOf(403, {{"error", verdict.message}, {"reason", reason}}));
    }

    auto waiter = std::make_shared<Waiter>(Waiter{token, after, responder});
    platform::Json pushes;
    {
        std::lock_guard lock(store_.lock());
        platform::Database& db = store_.database();
        if (!registry_.claim(db, token, verdict.device))
            return responder.answer(
                answerOf(403, {{"error", "This device token belongs to another device."}, {"reason", "token"}}));
        // `after` confirms receipt: with 12, the token's rows up to 12 are deleted and the answer
        // starts at the next one. If an answer is lost, a game that repeats its old `after` gets
        // the same pushes again.
        execute(db, "DELETE FROM push_outbox WHERE token = ?1 AND id <= ?2", token, after);
        pushes = pushesFor(db, token, after);
        // Known as waiting before the lock goes: a push kept from now on finds it. It waits
        // within what its device and its address may hold at once, and is refused at once past
        // that; taken to make room for a new connection, it is answered as if its time were up.
        if (pushes.empty() && seconds > 0 && !stopping_) {
            if (!responder.holdLongPoll(verdict.device, [this, waiter] { finish(waiter, true); }))
                return responder.answer(answerOf(
                    429, {{"error", "This device, or this address, holds as many waits at once as it may (vantoro-cloud "
                                    "--device-long-polls, --address-long-polls)."},
                          {"reason", "waits"}}));
            std::lock_guard waiting(waitersLock_);
            waiters_.emplace(token, waiter);
        }
    }
    if (!pushes.empty() || seconds == 0 || stopping_) return responder.answer(answerOf(200, {{"pushes", std::move(pushes)}}));
    // The timer is not cancelled when a push comes first; finish() then finds the wait answered
    // and does nothing more.
    if (server_) server_->after(seconds, [this, waiter] { finish(waiter, true); });
}

// Ends a wait for whichever comes first: pushes, the timer, the loss of its place to a new
// connection, or shutdown(). With `empty` it answers an empty list without reading the store;
// pushes that came meanwhile stay kept for the next wait.
void PushRelayService::finish(const std::shared_ptr<Waiter>& waiter, bool empty) {
    {
        std::lock_guard waiting(waitersLock_);
        // Several waits may share a token, so the entry is found by its pointer. The erase makes
        // `it` invalid, hence the break.
        for (auto [it, end] = waiters_.equal_range(waiter->token); it != end; ++it) {
            if (it->second != waiter) continue;
            waiters_.erase(it);
            break;
        }
    }
    if (waiter->responder.answered()) return;
    platform::Json pushes = platform::Json::array();
    if (!empty) {
        // Taken after waitersLock_ is released: wait() takes waitersLock_ while it holds the
        // store's lock, and nesting them the other way here could deadlock.
        std::lock_guard lock(store_.lock());
        pushes = pushesFor(store_.database(), waiter->token, waiter->after);
    }
    waiter->responder.answer(answerOf(200, {{"pushes", std::move(pushes)}}));
}

void PushRelayService::answerWaiting(const std::set<std::string>& tokens) {
    // finish() takes waitersLock_ itself and erases from waiters_, so the waits are copied out
    // before one is ended.
    std::vector<std::shared_ptr<Waiter>> due;
    {
        std::lock_guard waiting(waitersLock_);
        for (const std::string& token : tokens)
            for (auto [it, end] = waiters_.equal_range(token); it != end; ++it) due.push_back(it->second);
    }
    for (const auto& waiter : due) finish(waiter, false);
}

// News comes two ways: tokens named by wakeFor(), and rows above lastSeen_, which include those
// another process wrote. With lastSeen_ 40 and rows 41 for A, 42 without a token and 43 for A, the
// result gains A once and lastSeen_ becomes 43.
std::set<std::string> PushRelayService::tokensWithNewPushes() {
    std::set<std::string> tokens;
    {
        std::lock_guard signal(signalLock_);
        // signalLock_ is let go before the store's lock is taken, because wakeFor() may take it
        // while the store's lock is held.
        tokens.swap(woken_);
    }
    std::lock_guard lock(store_.lock());
    auto s = bound(store_.database(), "SELECT id, token FROM push_outbox WHERE id > ?1 ORDER BY id", lastSeen_);
    while (s.isValid() && s.step() == Step::Row) {
        lastSeen_ = s.columnInt64(0);
        if (!s.isNull(1)) tokens.insert(s.columnText(1));
    }
    return tokens;
}

void PushRelayService::start() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { loop(); });
}

void PushRelayService::wake() {
    {
        std::lock_guard signal(signalLock_);
        // Remembered under the lock, since a notify while loop() is busy reaches nobody; its next
        // sleep then ends at once.
        pending_ = true;
    }
    newWork_.notify_all();
}

void PushRelayService::wakeFor(const std::string& token) {
    {
        std::lock_guard signal(signalLock_);
        woken_.insert(token);
        pending_ = true;
    }
    newWork_.notify_all();
}

// The loop is stopped before the parked waits are answered with empty lists. This must not be
// called with the store's lock held, as the join waits for a pass that may need that lock. A
// second call finds no thread to join.
void PushRelayService::shutdown() {
    {
        std::lock_guard signal(signalLock_);
        stopping_ = true;
    }
    newWork_.notify_all();
    if (thread_.joinable()) thread_.join();
    std::vector<std::shared_ptr<Waiter>> waiting;
    {
        std::lock_guard guard(waitersLock_);
        for (auto& [token, waiter] : waiters_) waiting.push_back(waiter);
    }
    for (const auto& waiter : waiting) finish(waiter, true);
}

void PushRelayService::loop() {
    auto nextSweep = std::chrono::steady_clock::now();
    while (!stopping_) {
        // Relaying comes before answering, so pushes kept here reach their waits in the same pass.
        relayQueuedRequests();
        if (std::chrono::steady_clock::now() >= nextSweep) {
            dropExpired();
            nextSweep = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                                std::chrono::duration<double>(kSweepSeconds));
        }
        answerWaiting(tokensWithNewPushes());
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
    // Replaces a "dt" the promotion brought. {"ti": "Sale"} becomes {"dt": "promo", "ti": "Sale"}
    // with the alert "Sale", since "msg" is looked for first and the fixed text comes last.
    promotion["dt"] = "promo";
    std::string alert = textOf(promotion, "msg");
    if (alert.empty()) alert = textOf(promotion, "ti");
    if (alert.empty()) alert = "New App is Available";
    const platform::Json payload = {{"aps", {{"alert", alert}, {"badge", 1}, {"sound", "default"}}},
                                    {"userInfo", std::move(promotion)}};
    {
        std::lock_guard lock(store_.lock());
        if (!keep(store_.database(), token, "", payload.dump(), "", "")) {
            *error = "cannot keep the push: " + store_.database().lastErrorMessage();
            return false;
        }
    }
    // Ends the sleep of a loop running in this process; one in another process finds the row by
    // its id at its next poll.
    wakeFor(token);
    return true;
}

// NULL columns come out as JSON null, so a push without a token or sender is told apart from one
// with empty text. A payload that does not parse shows as null too.
platform::Json PushRelayService::dump() {
    std::lock_guard lock(store_.lock());
    platform::Json list = platform::Json::array();
    auto s = store_.database().prepare("SELECT id, token, user_id, payload, sender FROM push_outbox ORDER BY id");
    if (s.isValid())
        while (s.step() == Step::Row)
            list.push_back({{"Id", s.columnInt64(0)},
                            {"Token", s.isNull(1) ? platform::Json(nullptr) : platform::Json(s.columnText(1))},
                            {"User", s.columnText(2)},
                            {"Sender", s.isNull(4) ? platform::Json(nullptr) : platform::Json(senderIdOf(s.columnText(4)))},
                            {"Payload", platform::parseJson(s.columnText(3), "push").value_or(platform::Json())}});
    return list;
}

}  // namespace cloud
