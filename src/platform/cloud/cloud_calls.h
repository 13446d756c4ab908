// What the game last met of each operation it asks of the cloud's services: the token-vending
// server, the database, the message queues and the push relay. Each client marks a call of an
// operation (a CloudCall) from the moment its request goes out until it ends, and tells how it
// ended: answered as asked, or a failure in words (the cloud's answer, or what failed when no
// answer came). A headless match reads it to name what keeps a step from moving on.
//
//   platform::CloudCall call("database", "PutItem");
//   try { ...; call.answered(); } catch (const std::exception& e) { call.failed(e); throw; }
//
//   for (const platform::CloudOperationMet& met : platform::CloudCall::all()) ...
//
// Operations are named as the services name them ("PutItem", "SendMessage", "/gettoken",
// "/push/v1/wait"). Safe to use from any thread.
// Depends on: the cloud clients' errors (cloud_errors.h).
#pragma once
#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A failure in words: the answer the cloud gave (its HTTP status, and the service's error and
// message when it names one; "answered"), or what failed when no answer came (the network's
// failure: the cloud did not answer).
struct CloudFailureSeen {
    std::string answer;
    bool answered = false;
    // The operation whose call met it ("database PutItem"), where that is known.
    std::string operation = {};
};
// A failure the cloud clients throw (cloud_errors.h), or any other, in words.
CloudFailureSeen describeCloudFailure(const std::exception& failure);

// What one operation last met.
struct CloudOperationMet {
    std::string service, operation;
    // The last call that ended: whether it failed, and how (nothing while it did not).
    std::optional<CloudFailureSeen> failure;
    // How long the oldest call still in flight has waited for its answer, and how long its
    // answer may take (the push relay holds a wait that long on purpose).
    std::optional<std::chrono::steady_clock::duration> waiting;
    double answerDue = 0;  // seconds
};

class CloudCall {
public:
    // Seconds within which the cloud answers a call of a well service, on a busy machine too.
    static constexpr double kAnswerDue = 10;

    CloudCall(std::string_view service, std::string_view operation, double answerDue = kAnswerDue);
    ~CloudCall();  // the call no longer in flight; how it ended is what was told
    CloudCall(const CloudCall&) = delete;
    CloudCall& operator=(const CloudCall&) = delete;

    // The call got what it asked (an answer the caller takes, a refusal it asked for included).
    void answered();
    // It did not: the cloud's answer, or no answer at all.
    void failed(const std::exception& failure);
    void failed(CloudFailureSeen failure);

    // Every operation called so far, in the order of their first calls.
    static std::vector<CloudOperationMet> all();
    // How the call that ended last on the calling thread failed, its operation named; nothing
    // when it did not fail (or none ended there yet). A caller that caught a call's failure reads
    // here which operation met it.
    static std::optional<CloudFailureSeen> lastFailureOnThisThread();

private:
    void ended(bool told, std::optional<CloudFailureSeen> failure);

    size_t entry_;
    std::chrono::steady_clock::time_point since_;
    bool inFlight_ = true;
};

}  // namespace platform
