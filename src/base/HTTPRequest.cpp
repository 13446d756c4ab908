/*
 * Runs one GET from an unescaped address to a single completion call. Each send starts a network
 * task and a timer; an answer, a failure or the timer then leads either to another send or to
 * complete() followed by finish(). The attempt count, the current task and the last body are
 * shared between these steps, and the same escaped request is sent again on a retry. The object
 * must already be held by a shared_ptr when a send starts, because the send takes a strong hold on
 * it.
 */
#include "base/HTTPRequest.h"

#include "platform/core/run_loop.h"
#include "platform/net/http_client.h"

namespace {
constexpr int kRequestLastAttempt = 3;
constexpr size_t kRequestShortestBody = 3;
const char* kRetriesError = "Exceeded the max number of retries";
const char* kConnectionError = "Problem connection";
}  // namespace

std::string HTTPRequest::escape(const std::string& text) {
    // The percent sign is in the set, so the text must come in unescaped: "a b" gives "a%20b", but
    // "a%20b" gives "a%2520b".
    static const std::string kEscaped = "\"%<>[\\]^`{|} ";
    std::string out;
    for (unsigned char c : text) {
        // The byte is unsigned so that values from 0x80 up compare as large numbers and index the
        // hex digits correctly: 0xC3 becomes "%C3".
        if (c < 0x21 || c >= 0x7f || kEscaped.find(static_cast<char>(c)) != std::string::npos) {
            static const char* hex = "0123456789ABCDEF";
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

void HTTPRequest::httpRequest(const std::string& url, Completion completion) {
    blockToReturn_ = std::move(completion);
    currentRequest_ = platform::HttpRequest{};
    currentRequest_.url = escape(url);
    currentRequest_.timeoutSeconds = requestTimeout;
    currentRequest_.maxBodyBytes = maxBodyBytes;
    doRequest();
}

void HTTPRequest::doRequest() {
    isUploading_ = true;
    const std::string& url = currentRequest_.url;
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        // No retry is made here, and the completion runs before httpRequest returns.
        complete();
        finish(std::nullopt, HTTPRequestError{kConnectionError});
        return;
    }
    auto self = shared_from_this();
    connection_ = platform::HttpClient::shared().start(currentRequest_,
                                                       [self](platform::HttpResponse r) { self->answered(std::move(r)); });
    // The send holds the request alive. The timer only looks at it (the request owns the
    // timer, so a strong hold would keep both for ever when the send is withdrawn unanswered),
    // and it acts only on the send it was made for.
    std::weak_ptr<HTTPRequest> request = self;
    std::weak_ptr<platform::HttpTask> send = connection_;
    cancelTimer_ = platform::RunLoop::main().after(cancelDelay, [request, send] {
        auto held = request.lock();
        if (auto task = send.lock(); held && task && task == held->connection_) held->cancelRequest();
    });
}

void HTTPRequest::answered(platform::HttpResponse response) {
    if (cancelTimer_) cancelTimer_->invalidate();
    cancelTimer_.reset();
    // With the task dropped, a late cancelRequest() returns at once and cannot end the request a
    // second time.
    connection_.reset();
    receivedData_ = std::move(response.body);
    if (response.failed()) {
        responseStatusCode_ = response.error;
        connectionFailureShouldRetry(responseStatusCode_ == 503 || responseStatusCode_ < 0);
        return;
    }
    responseStatusCode_ = response.status;
    if (responseStatusCode_ == 503 || responseStatusCode_ < 0) {
        connectionFailureShouldRetry(true);
    } else if (responseStatusCode_ >= 400 && responseStatusCode_ <= 599) {
        connectionFailureShouldRetry(false);
    } else {
        // State is cleared before finish(), so the completion already sees isUploading() as false.
        complete();
        finish(receivedData_.size() >= kRequestShortestBody ? std::optional<std::string>(receivedData_) : std::nullopt, std::nullopt);
    }
}

void HTTPRequest::cancelRequest() {
    if (!connection_) return;
    connection_->cancel();
    connection_.reset();
    // A timed-out send ends the whole request, whatever attempts are left.
    connectionFailureShouldRetry(false);
}

void HTTPRequest::connectionFailureShouldRetry(bool retry) {
    // The count is tested before it is raised: failures at 0, 1 and 2 send again, and the one at 3
    // ends the request.
    if (requestAttempt_ >= kRequestLastAttempt || !retry) {
        complete();
        finish(receivedData_, HTTPRequestError{kRetriesError});
        return;
    }
    // The failed send's body must not be handed over with a later send's outcome.
    receivedData_.clear();
    ++requestAttempt_;
    doRequest();
}

void HTTPRequest::complete() {
    if (cancelTimer_) cancelTimer_->invalidate();
    cancelTimer_.reset();
    connection_.reset();
    isUploading_ = false;
}

void HTTPRequest::finish(std::optional<std::string> data, std::optional<HTTPRequestError> error) {
    if (answered_) return;
    answered_ = true;
    // Moving the completion out lets its captures go after the call, even if they hold this
    // request.
    Completion block = std::move(blockToReturn_);
    if (block) block(data, error);
}
