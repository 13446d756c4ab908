// What the game last met of each operation of the cloud (see cloud_calls.h).
#include "platform/cloud/cloud_calls.h"

#include <algorithm>
#include <mutex>

#include "platform/cloud/cloud_errors.h"

namespace platform {

namespace {

struct Operation {
    std::string service, operation;
    double answerDue = 0;
    std::optional<CloudFailureSeen> failure;
    std::vector<std::chrono::steady_clock::time_point> inFlight;  // when each call went out
};

struct Calls {
    std::mutex lock;
    std::vector<Operation> operations;
};

Calls& calls() {
    static auto* all = new Calls();
    return *all;
}

thread_local std::optional<CloudFailureSeen> failedHere;  // the last call told on this thread

}  // namespace

CloudFailureSeen describeCloudFailure(const std::exception& failure) {
    if (const auto* service = dynamic_cast<const CloudServiceError*>(&failure)) {
        // The status, then the error's name and message (what() is "name: message").
        std::string answer = "HTTP " + std::to_string(service->status());
        if (service->namedByService()) {
            const std::string message = std::string(service->what()).substr(service->errorName().size() + 2);
            answer += " " + service->errorName() + (message.empty() ? "" : ": " + message);
        }
        return {answer, true};
    }
    const auto* client = dynamic_cast<const CloudClientError*>(&failure);
    // A client that could not read the answer had one; the network's failures had none.
    return {failure.what(), client && !client->isNetworkFailure()};
}

CloudCall::CloudCall(std::string_view service, std::string_view operation, double answerDue)
    : since_(std::chrono::steady_clock::now()) {
    Calls& all = calls();
    std::lock_guard guard(all.lock);
    auto found = std::find_if(all.operations.begin(), all.operations.end(),
                              [&](const Operation& o) { return o.service == service && o.operation == operation; });
    if (found == all.operations.end()) {
        all.operations.push_back({std::string(service), std::string(operation), answerDue, std::nullopt, {}});
        found = all.operations.end() - 1;
    }
    found->answerDue = answerDue;
    found->inFlight.push_back(since_);
    entry_ = static_cast<size_t>(found - all.operations.begin());
}

// A call that ends untold (its caller failed before it could say how) leaves what was met.
CloudCall::~CloudCall() { ended(false, std::nullopt); }

void CloudCall::answered() { ended(true, std::nullopt); }
void CloudCall::failed(const std::exception& failure) { ended(true, describeCloudFailure(failure)); }
void CloudCall::failed(CloudFailureSeen failure) { ended(true, std::move(failure)); }

void CloudCall::ended(bool told, std::optional<CloudFailureSeen> failure) {
    if (!inFlight_) return;
    inFlight_ = false;
    Calls& all = calls();
    std::lock_guard guard(all.lock);
    Operation& o = all.operations[entry_];
    if (auto at = std::find(o.inFlight.begin(), o.inFlight.end(), since_); at != o.inFlight.end()) o.inFlight.erase(at);
    if (!told) return;
    if (failure) failure->operation = o.service + " " + o.operation;
    failedHere = failure;
    o.failure = std::move(failure);
}

std::optional<CloudFailureSeen> CloudCall::lastFailureOnThisThread() { return failedHere; }

std::vector<CloudOperationMet> CloudCall::all() {
    Calls& all = calls();
    std::lock_guard guard(all.lock);
    const auto now = std::chrono::steady_clock::now();
    std::vector<CloudOperationMet> met;
    for (const Operation& o : all.operations) {
        CloudOperationMet m{o.service, o.operation, o.failure, std::nullopt, o.answerDue};
        if (!o.inFlight.empty()) m.waiting = now - *std::min_element(o.inFlight.begin(), o.inFlight.end());
        met.push_back(std::move(m));
    }
    return met;
}

}  // namespace platform
