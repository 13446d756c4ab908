// HTTPRequest: a one-shot GET with bounded retries (the Facebook module's picture download).
// Make it with std::make_shared, start it, and drop it: it keeps itself alive until it has
// answered. The completion runs once, on the main run loop:
//   - a finished answer that is not a failure: the body (nothing when it is shorter than
//     3 bytes), no error;
//   - a network error or a 503 answer is tried again, four sends in all; after the last, any
//     other status from 400 to 599, or a send still running 90 s after it started: the bytes
//     received so far and the error "Exceeded the max number of retries";
//   - no connection could be made at all (not an http or https address): nothing and the
//     error "Problem connection".
// Errors carry their text as the domain and the code 1. Each send has its own cancel timer.
// Depends on platform net.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/http_types.h"

namespace platform {
class HttpTask;
class Timer;
}  // namespace platform

struct HTTPRequestError {
    std::string domain;
    int code = 1;
};

class HTTPRequest : public std::enable_shared_from_this<HTTPRequest> {
public:
    using Completion = std::function<void(const std::optional<std::string>& data, const std::optional<HTTPRequestError>& error)>;

    // Starts the GET of `url` (percent-escaped first).
    void httpRequest(const std::string& url, Completion WithCompletionHandler);
    // The text with percent escapes added for the bytes a URL cannot carry as they are.
    static std::string escape(const std::string& text);

    int responseStatusCode() const { return responseStatusCode_; }
    bool isUploading() const { return isUploading_; }
    int requestAttempt() const { return requestAttempt_; }

    // Time-out of each send (60 s) and the delay of its cancel timer (90 s); tests shorten them.
    double requestTimeout = 60.0;
    double cancelDelay = 90.0;
    // Largest answer accepted (0: any); a longer one fails as a network error does.
    std::size_t maxBodyBytes = 0;

private:
    void doRequest();
    void answered(platform::HttpResponse response);
    void connectionFailureShouldRetry(bool retry);
    void cancelRequest();
    void complete();
    void finish(std::optional<std::string> data, std::optional<HTTPRequestError> error);

    Completion blockToReturn_;
    std::shared_ptr<platform::HttpTask> connection_;
    std::shared_ptr<platform::Timer> cancelTimer_;
    platform::HttpRequest currentRequest_;
    std::string receivedData_;
    int responseStatusCode_ = -1009;
    bool isUploading_ = false;
    int requestAttempt_ = 0;
    bool answered_ = false;
};
