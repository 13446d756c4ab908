// The push relay: stands in for the maker's push server and the phone's push service. It takes
// the games' push requests off the message queue "vodirov_ovav_azedodazuzuzu_dede" ({"fu":
// recipient id, "sn": sender name, "fn": recipient name, "mt": "nudge" | "challenge" |
// "newuser"}), finds the recipient's device tokens (the string set "dts" of the player table
// "ravivev_uzuru_zuri"), and keeps one push for each token until the game of that token has
// taken it. A game waits for its pushes on one long-lived request:
//
//   GET /push/v1/wait?after=N[&wait=S]      header X-Device-Token: <64 lower-case hex digits>
//   200 {"pushes": [{"id": 7, "payload": {"aps": {"alert": ..., "badge": 1, "sound": "default"},
//                                          "userInfo": {"dt": "multiplayer", "mt": ..., ...}}}]}
//
// answered as soon as a push for the token is kept, or empty after S seconds (25 at most, the
// default). `after` acknowledges the pushes up to that id: they are dropped then. A push whose
// recipient has no device token yet is kept for the player and handed to his first token. A
// request that is not a push request (not a JSON object with the texts "fu" and "mt") is
// dropped with a line on standard error. Pushes live in the store (push_outbox), so they
// survive restarts of the relay and of the games.
#pragma once
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "cloud_store.h"
#include "platform/data/json.h"

namespace cloud {

class HttpServer;

inline constexpr const char* kPushQueue = "vodirov_ovav_azedodazuzuzu_dede";

class PushRelayService {
public:
    static constexpr int kLongestWaitSeconds = 25;

    explicit PushRelayService(CloudStore& store) : store_(store) {}
    ~PushRelayService();

    bool prepare(std::string* error);
    // GET /push/v1/wait, whose answer is held open while the game waits.
    void registerRoutes(HttpServer& server);
    // Starts taking push requests off the queue (a thread of its own).
    void start();
    // Ends the taking and answers every waiting game at once (before the server stops).
    void shutdown();
    // Something new may be on the push queue.
    void wake();

    // Takes what is on the push queue now; the number of requests taken.
    int relayQueuedRequests();
    // The pushes kept: [{"Id", "Token", "User", "Payload"}], oldest first.
    platform::Json dump();
    // The text a push of `request` shows.
    static std::string alertText(const platform::Json& request);
    // Keeps a promotional push for the game of device token `token`: `promotion` (an object:
    // "url", "sp", "ti", "msg", "bl", "br") becomes its "userInfo" with "dt" = "promo", and its
    // message (or title) the text it shows. False, with the reason, for a token that is not one
    // or a promotion that is not an object.
    bool keepPromotion(const std::string& token, platform::Json promotion, std::string* error);

private:
    void loop();
    void adoptParkedPushes();

    CloudStore& store_;
    std::mutex signalLock_;
    std::condition_variable newWork_;    // the taking thread
    std::condition_variable newPushes_;  // the waiting games
    bool pending_ = false;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace cloud
