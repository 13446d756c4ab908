// Pushes on the desktop: the game's end of the push relay (the local cloud's stand-in for the
// phone's push service). Once the game has its device token, it keeps one long-lived request
// open to the relay; each push that arrives is handed to the application as a remote
// notification, the way the phone hands it over, and, while the game is not the active window,
// its alert text is also shown on the desktop. A push is acknowledged by the next request (its
// id goes as `after`), so one the game did not take (it ended first) comes again at its next
// start. Failed requests are tried again after 1 s, doubling to 30 s.
//
// The relay gives a token's pushes only to the device the token belongs to: each wait is signed
// (Signature Version 4, service "push") with the credentials the device's token-vending server
// gave it, which the game hands over through a credential source, asked on a background queue
// before the first wait and again (renewing them) when the relay refuses them. A wait refused
// because the token belongs to another device (the device was registered again under a new
// identity, its token stayed bound to the old one) is told to the token-refusal handler, once a
// token, which may start the waits again with a new token; meanwhile it is tried again at the
// longest delay.
//
//   platform::PushRelay::shared().setCredentialSource([](bool renew) { return credentials(renew); });
//   platform::PushRelay::shared().start("http://127.0.0.1:8080", tokenHex);
//
// The token is sent in a header, never in the address. Main thread: answers and retries run on
// the main run loop.
// Depends on: platform net (the HTTP client), cloud (signing), core (run loop, serial queues,
// log), host (the Application), services (desktop notifications).
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cloud/cloud_signature.h"
#include "platform/data/json.h"

namespace platform {

class CloudCall;
class HttpTask;
class Timer;
struct HttpResponse;

class PushRelay {
public:
    static constexpr int kWaitSeconds = 25;            // how long the relay holds a request
    static constexpr double kRequestTimeout = 40.0;    // the request's own limit
    static constexpr double kFirstRetryDelay = 1.0;
    static constexpr double kLongestRetryDelay = 30.0;

    static constexpr const char* kSigningRegion = "us-east-1";

    // The device's credentials for signing the waits; `renew` when the relay refused the last
    // ones. Runs on a background queue (it may ask the network); nothing when the device has
    // none. Without a source the waits go unsigned.
    using CredentialSource = std::function<std::optional<CloudCredentials>(bool renew)>;

    static PushRelay& shared();

    void setCredentialSource(CredentialSource source) { source_ = std::move(source); }
    // Called on the main run loop when the relay says the token belongs to another device.
    void setTokenRefusedHandler(std::function<void()> handler) { tokenRefused_ = std::move(handler); }

    // Starts waiting at `relayURL` (the cloud's base address) for the pushes of `deviceToken`
    // (64 lower-case hex digits). The same address and token again change nothing.
    void start(const std::string& relayURL, const std::string& deviceToken);
    // Stops waiting; what is not acknowledged comes again at the next start, which asks the
    // credential source anew.
    void stop();
    bool isRunning() const { return running_; }
    const std::string& token() const { return token_; }
    // Pushes handed to the application so far (tests). Each wait is a call of "/push/v1/wait"
    // told to CloudCall (cloud_calls.h), whose answer is due when the relay ends the wait.
    int delivered() const { return delivered_; }

    struct Push {
        long long id = 0;
        Json payload;  // what the application gets as the remote notification
    };
    // The pushes of an answer's body ({"pushes": [{"id": N, "payload": {...}}]}), entries that
    // are not pushes left out; nothing when the body is not such an answer.
    static std::optional<std::vector<Push>> readAnswer(std::string_view body);

private:
    PushRelay() = default;
    void request();
    // Asks the source for credentials on a background queue, then sends the wait.
    void fetchCredentials();
    void send();
    void answered(const HttpResponse& response);
    // A 403: credentials to renew, a clock to correct, or a token of another device.
    void refused(const HttpResponse& response);
    void retryLater();

    bool running_ = false;
    std::string url_;
    std::string token_;
    long long acknowledged_ = 0;
    double retryDelay_ = kFirstRetryDelay;
    int delivered_ = 0;
    std::shared_ptr<CloudCall> call_;  // the wait in flight
    CredentialSource source_;
    std::function<void()> tokenRefused_;
    std::string refusedToken_;  // the last token the handler heard of
    std::optional<CloudCredentials> credentials_;
    bool fetching_ = false;       // the source is being asked
    bool renew_ = false;          // the next credentials are to be renewed
    bool clockCorrected_ = false;  // the signing time was corrected after the last refusal
    unsigned generation_ = 0;     // of start(): a fetch of an earlier one comes back to nothing
    std::shared_ptr<HttpTask> task_;
    std::shared_ptr<Timer> retry_;
};

}  // namespace platform
