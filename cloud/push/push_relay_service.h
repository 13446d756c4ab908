// The push relay: stands in for the maker's push server and the phone's push service. It takes
// the games' push requests off the message queue "vodirov_ovav_azedodazuzuzu_dede" ({"fu":
// recipient id, "sn": sender name, "fn": recipient name, "mt": "nudge" | "challenge" |
// "newuser"}), together with the device that queued each (the queue's SenderId), and keeps one
// push for each device token registered for the recipient (push_registry.h) until the game of
// that token has taken it. A game waits for its pushes on one long-lived request:
//
//   GET /push/v1/wait?after=N[&wait=S]      header X-Device-Token: <64 lower-case hex digits>
//       signed (Signature Version 4, service "push", the token's header among those signed)
//       with the credentials the token-vending server gave the token's device
//   200 {"pushes": [{"id": 7, "payload": {"aps": {"alert": ..., "badge": 1, "sound": "default"},
//                                          "userInfo": {"dt": "multiplayer", "mt": ..., ...}}}]}
//
// answered as soon as a push for the token is kept, or empty after S seconds (25 at most, the
// default); the request holds no thread meanwhile. `after` acknowledges the pushes up to that
// id: they are dropped then. 400 for a token or parameters not of that form (whole numbers in
// digits alone), or a parameter other than after and wait, or one given twice, or the token's
// header given twice (named); 403 ({"error": why, "reason": R})
// takes and acknowledges nothing: R "signature" for a wait not signed or signed wrongly,
// "credentials" for credentials the cloud did not issue or that ran out, "time" for one signed
// more than 15 minutes from the cloud's clock (its Date header says the cloud's time), "token"
// for a token that belongs to another device (a token belongs to the device that first waited
// for it or first registered it); 429 (reason "waits") for a wait past what its device and its
// address may hold at once (ServerLimits::longPollsPerDevice, longPollsPerAddress), which the
// game asks again after a pause.
//
// A push whose recipient has no token yet is kept for the player and handed to his first one.
// Pushes are kept for 7 days at most. A token keeps at most 20 from each sender (the device that
// queued them; a sender's oldest go first) and 100 in all, a player without a token 20 from each
// sender and 20 in all, and all players without a token together at most `mostParked` (10,000
// unless said); past a bound of all, the senders' client address that holds the most, and within
// it the sender who holds the most, loses its oldest (fair_share.h), so that neither one
// sender's flood nor a crowd of new identities at one address pushes out what was sent from
// another address. A sender that shares no match with the token's device (push_registry.h says
// when two devices share one) is a stranger to it, and what strangers send (invitations to a new
// match, pushes of new devices) stays within a share of its own, at most 50 of the token's 100:
// past that the strangers' address that holds the most (then the stranger within it) loses its
// oldest, and past the 100 strangers lose theirs before anyone else, so that no number of
// strangers pushes out a match partner's push. Senders at one address share it as a crowd does:
// as many senders there as the bound, one push each, push out the oldest of them. (Pushes kept for a player without a token count
// alike, whoever sent them; they are sorted when his first token takes them.) A request that is
// not a push request (not a JSON object with the texts "fu" and "mt", each member once) is
// dropped with a line on standard error. Pushes live in the store (push_outbox), so they survive restarts of the relay
// and of the games.
#pragma once
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "store/cloud_store.h"
#include "http/http_server.h"
#include "http/operation_parameters.h"
#include "platform/data/json.h"
#include "push_registry.h"
#include "common/signature_check.h"

namespace cloud {

class PushRelayService {
public:
    static constexpr int kLongestWaitSeconds = 25;
    static constexpr double kPushLifetimeSeconds = 7 * 86400;
    static constexpr int kMostFromOneSender = 20;  // for one token, or one player without a token
    static constexpr int kMostPerToken = 100;
    static constexpr int kMostFromStrangers = 50;  // for one token
    static constexpr int kMostWithoutToken = 20;
    static constexpr int kDefaultMostParked = 10000;  // for all players without a token
    // The rows of its table of operations: each operation and the parameters it takes.
    static std::vector<Operation<>> operations();

    PushRelayService(CloudStore& store, CredentialLookup lookup, int mostParked = kDefaultMostParked)
        : store_(store), lookup_(std::move(lookup)), registry_(store), mostParked_(mostParked) {}
    ~PushRelayService();

    bool prepare(std::string* error);
    // GET /push/v1/wait, whose answer is given when pushes come or the wait ends.
    void registerRoutes(HttpServer& server);
    // Starts taking push requests off the queue (a thread of its own).
    void start();
    // Ends the taking and answers every waiting game at once (before the server stops).
    void shutdown();
    // Something new may be on the push queue.
    void wake();

    // Takes what is on the push queue now; the number of requests taken.
    int relayQueuedRequests();
    // The pushes kept: [{"Id", "Token", "User", "Sender", "Payload"}], oldest first.
    platform::Json dump();
    // The text a push of `request` shows.
    static std::string alertText(const platform::Json& request);
    // Keeps a promotional push for the game of device token `token`: `promotion` (an object:
    // "url", "sp", "ti", "msg", "bl", "br") becomes its "userInfo" with "dt" = "promo", and its
    // message (or title) the text it shows. False, with the reason, for a token that is not one
    // or a promotion that is not an object.
    bool keepPromotion(const std::string& token, platform::Json promotion, std::string* error);
    // Drops the pushes past their lifetime; how many.
    int dropExpired();

    // The player table's writes go here (the database's watch).
    PushRegistry& registry() { return registry_; }

private:
    struct Waiter {
        std::string token;
        long long after = 0;
        Responder responder;
    };

    // Keeps a push for `token` (or, without one, for `user` until he has a token) from `sender`
    // (a device, "" for the cloud's own) at `senderAddress` (its client address, "" for none),
    // and keeps its receiver within the bounds.
    bool keep(platform::Database& db, const std::optional<std::string>& token, const std::string& user,
              const std::string& payload, const std::string& sender, const std::string& senderAddress);
    void wait(const Request& request, Responder responder);
    // Answers `waiter` with its token's pushes (none when `empty`), and forgets it.
    void finish(const std::shared_ptr<Waiter>& waiter, bool empty);
    // Answers the waiting games of tokens that were given pushes.
    void answerWaiting(const std::set<std::string>& tokens);
    // Tokens given pushes since the last look, also by other processes.
    std::set<std::string> tokensWithNewPushes();
    void wakeFor(const std::string& token);
    void loop();

    CloudStore& store_;
    CredentialLookup lookup_;
    PushRegistry registry_;
    int mostParked_;
    HttpServer* server_ = nullptr;
    std::mutex signalLock_;
    std::condition_variable newWork_;  // the taking thread
    bool pending_ = false;
    std::set<std::string> woken_;  // tokens given pushes in this process, for the taking thread
    long long lastSeen_ = 0;       // the newest push the taking thread has looked at
    std::atomic<bool> stopping_{false};
    std::mutex waitersLock_;
    std::multimap<std::string, std::shared_ptr<Waiter>> waiters_;  // by token
    std::thread thread_;
};

}  // namespace cloud
