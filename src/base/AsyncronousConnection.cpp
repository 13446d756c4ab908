/*
 * Carries one request at a time from start to answer, with resends in between. Both public request
 * methods claim the helper through begin, fill currentRequest_ and hand over to doRequest; the end
 * of a send comes back through answered or the cancel timer. A failure goes to connectionFailure,
 * which either sends currentRequest_ again or gives up. The paths that end a request pass through
 * complete, which frees the helper for the next one.
 */
#include "base/AsyncronousConnection.h"

#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/data/json.h"
#include "platform/net/http_client.h"

namespace {
// The counter starts at 0 and is tested before it is raised: failures at 0, 1 and 2 send again, a
// failure at 3 gives up.
constexpr int kLastAttempt = 3;  // attempts 0 to 3: four sends
// A body of 10 bytes reaches the delegate as nullopt, one of 11 bytes as text.
constexpr size_t kShortestBody = 11;

// Only what the HTTP client can load makes a connection; anything else is refused at once.
bool loadable(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }
}  // namespace

AsyncronousConnection& AsyncronousConnection::sharedAsyncronousConnection() {
    static auto* shared = new AsyncronousConnection();
    return *shared;
}

bool AsyncronousConnection::begin(AsyncronousConnectionDelegate* delegate) {
    // isUploading_ covers the moments when no connection exists but the request is not over, such
    // as while the delegate is being told its answer.
    if (connection_ || isUploading_) {
        platform::logLine("AsyncronousConnection: another request is on its way; this one is not sent");
        // Only the newcomer is told; the running request and its delegate stay untouched.
        if (delegate) delegate->noInformationReturned();
        return false;
    }
    asyncDelegate_ = delegate;
    isUploading_ = true;
    requestAttempt_ = 0;
    receivedData_.clear();
    return true;
}

void AsyncronousConnection::httpRequest(const std::string& url, const std::optional<std::string>& etag,
                                        AsyncronousConnectionDelegate* delegate) {
    if (!begin(delegate)) return;
    // Starting from an empty request keeps headers, method and body of the previous one out of
    // this one. It must then stay unchanged until complete, since every resend uses it.
    currentRequest_ = platform::HttpRequest{};
    currentRequest_.url = url;
    currentRequest_.cachePolicy = platform::CachePolicy::ignoreLocalCache;
    currentRequest_.timeoutSeconds = requestTimeout;
    if (etag) currentRequest_.headers.set("If-None-Match", *etag);
    doRequest();
}

void AsyncronousConnection::httpRequestPost(const std::string& url, const std::string& value,
                                            AsyncronousConnectionDelegate* delegate) {
    if (!begin(delegate)) return;
    currentRequest_ = platform::HttpRequest{};
    currentRequest_.url = url;
    currentRequest_.method = "POST";
    currentRequest_.cachePolicy = platform::CachePolicy::ignoreLocalCache;
    currentRequest_.timeoutSeconds = requestTimeout;
    currentRequest_.headers.set("Content-Type", "application/json");
    // Written by the JSON writer: the value is a JSON string whatever it holds.
    currentRequest_.body = platform::writeJson(platform::Json{{"url", value}});
    doRequest();
}

void AsyncronousConnection::doRequest() {
    if (!loadable(currentRequest_.url)) {
        platform::logLine("AsyncronousConnection: no connection can be made for that address");
        if (asyncDelegate_) asyncDelegate_->noInformationReturned();
        // begin has already marked the helper busy, so even a request that was never sent must be
        // completed, or all later ones would be refused.
        complete();
        return;
    }
    connection_ = platform::HttpClient::shared().start(currentRequest_,
                                                       [this](platform::HttpResponse r) { answered(std::move(r)); });
    // This send's own cancel: once the send has ended the timer is withdrawn, and a timer that
    // fires anyway finds another send (or none) and leaves it alone.
    std::weak_ptr<platform::HttpTask> send = connection_;
    // The timer holds the send weakly, so it does not prolong its life, and compares it with
    // connection_ so that a late timer cannot cancel a resend.
    cancelTimer_ = platform::RunLoop::main().after(cancelDelay, [this, send] {
        if (auto task = send.lock(); task && task == connection_) cancelRequest();
    });
}

void AsyncronousConnection::answered(platform::HttpResponse response) {
    // The timer and connection are dropped first, because a failure below may start the next send,
    // which sets both anew.
    if (cancelTimer_) cancelTimer_->invalidate();
    cancelTimer_.reset();
    connection_.reset();
    if (response.failed()) {
        connectionFailure();
        return;
    }
    responseStatusCode_ = response.status;
    eTagIfAvailable_ = response.headers.find("Etag");
    responseLocationString_ = response.headers.find("Location");
    receivedData_ = std::move(response.body);
    // Statuses below 400 count as answers, so a 304 to If-None-Match is not sent again; a 404 is,
    // like any other failure.
    if (responseStatusCode_ >= 400 && responseStatusCode_ <= 599) {
        connectionFailure();
        return;
    }
    // The delegate hears the answer before the helper is free again.
    if (AsyncronousConnectionDelegate* delegate = asyncDelegate_) {
        // A Location header wins: the entity tag and body of such an answer are not passed on.
        if (responseLocationString_) {
            delegate->responseLocationReceived(*responseLocationString_);
        } else {
            if (eTagIfAvailable_) delegate->eTagReceived(*eTagIfAvailable_);
            eTagIfAvailable_.reset();
            delegate->dataReceived(receivedData_.size() >= kShortestBody ? std::optional<std::string>(receivedData_)
                                                                         : std::nullopt);
        }
    }
    // A request the delegate starts from inside its callback is still refused, as the helper
    // becomes free only here.
    complete();
}

void AsyncronousConnection::cancelRequest() {
    if (!connection_) return;
    connection_->cancel();
    connection_.reset();
    if (cancelTimer_) cancelTimer_->invalidate();
    cancelTimer_.reset();
    // The connection is already cleared here, so a resend begins with a clean slot; after the
    // fourth send the delegate is told instead.
    connectionFailure();
}

void AsyncronousConnection::abandon(AsyncronousConnectionDelegate* delegate) {
    // asyncDelegate_ is null when the helper is idle or the request has no delegate, so a null
    // argument must not count as a match.
    if (delegate == nullptr || delegate != asyncDelegate_) return;
    if (connection_) connection_->cancel();
    complete();
}

void AsyncronousConnection::connectionFailure() {
    if (requestAttempt_ >= kLastAttempt) {
        if (asyncDelegate_) asyncDelegate_->noInformationReturned();
        complete();
        return;
    }
    receivedData_.clear();
    ++requestAttempt_;
    doRequest();
}

// Harmless to repeat. requestAttempt_ keeps its last value until begin sets it to 0.
void AsyncronousConnection::complete() {
    responseStatusCode_ = 0;
    connection_.reset();
    if (cancelTimer_) cancelTimer_->invalidate();
    cancelTimer_.reset();
    receivedData_.clear();
    eTagIfAvailable_.reset();
    responseLocationString_.reset();
    isUploading_ = false;
    asyncDelegate_ = nullptr;
}
