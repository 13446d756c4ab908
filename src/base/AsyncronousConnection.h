// AsyncronousConnection: the one shared helper that makes one HTTP request at a time for the
// other subsystems (the multiplayer configuration, the short-link request, the A/B document):
// a GET that may carry a saved entity tag, or a POST of the JSON object {"url": value}. The
// answer goes to a delegate: the Location header of an answer that has one; otherwise the
// entity tag (when there is one) and then the body (nothing when it is shorter than 11 bytes,
// as a not-modified answer is). A connection error, a status from 400 to 599, or no answer
// within the time-out is a failure, and the same request is sent again, four sends in all;
// then the delegate hears noInformationReturned. While a request runs, a new one is refused at
// once with noInformationReturned. Each send has its own cancel timer (60 s): one that comes
// after its send ended does nothing.
// Main thread only: answers arrive on the main run loop. Depends on platform net and data.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/net/http_types.h"

namespace platform {
class HttpTask;
class Timer;
}  // namespace platform

class AsyncronousConnectionDelegate {
public:
    virtual ~AsyncronousConnectionDelegate() = default;
    virtual void dataReceived(const std::optional<std::string>& data) = 0;
    virtual void eTagReceived(const std::string& eTag) = 0;
    virtual void responseLocationReceived(const std::string& location) = 0;
    virtual void noInformationReturned() = 0;
};

class AsyncronousConnection {
public:
    static AsyncronousConnection& sharedAsyncronousConnection();
    AsyncronousConnection(const AsyncronousConnection&) = delete;
    AsyncronousConnection& operator=(const AsyncronousConnection&) = delete;

    // GET of `url`, with If-None-Match when a tag is given. The delegate is not retained: it
    // must live until it has heard its answer.
    void httpRequest(const std::string& url, const std::optional<std::string>& Etag, AsyncronousConnectionDelegate* Delegate);
    // POST of {"url": value} as application/json.
    void httpRequestPost(const std::string& url, const std::string& WithValue, AsyncronousConnectionDelegate* Delegate);

    bool isUploading() const { return isUploading_; }
    platform::HttpTask* connection() const { return connection_.get(); }
    int requestAttempt() const { return requestAttempt_; }
    int responseStatusCode() const { return responseStatusCode_; }
    // Cancels the send in flight and counts it as a failure (it may be sent again).
    void cancelRequest();
    // Drops the request of `delegate`, if it is the one running, without a word to it: the
    // delegate is going away.
    void abandon(AsyncronousConnectionDelegate* delegate);

    // Time-out of each send and the delay of its cancel timer (60 s each; tests shorten them).
    double requestTimeout = 60.0;
    double cancelDelay = 60.0;

private:
    AsyncronousConnection() = default;
    bool begin(AsyncronousConnectionDelegate* delegate);
    void doRequest();
    void answered(platform::HttpResponse response);
    void connectionFailure();
    void complete();

    std::shared_ptr<platform::HttpTask> connection_;
    std::shared_ptr<platform::Timer> cancelTimer_;
    int responseStatusCode_ = 0;
    std::optional<std::string> eTagIfAvailable_;
    std::optional<std::string> responseLocationString_;
    bool isUploading_ = false;
    std::string receivedData_;
    int requestAttempt_ = 0;
    platform::HttpRequest currentRequest_;
    AsyncronousConnectionDelegate* asyncDelegate_ = nullptr;
};
