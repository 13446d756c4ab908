// HTTP client on libcurl, the game's URL loading.
//
//   auto task = HttpClient::shared().start(request, [](HttpResponse response) { ... });
//   HttpClient::shared().start(request, completion, [](const HttpResponse& r) { ... });  // arrival
//   task->cancel();                                    // no answer will come after this
//   HttpResponse r = HttpClient::shared().perform(request);   // blocks; for background queues
//
// Asynchronous requests run on one background thread; each answer is posted to the main run
// loop (RunLoop::main() as it was when the request started) and runs there. Every request
// that is not cancelled is answered exactly once, failures included. An answer that comes
// after its run loop was destroyed (the host closed) is dropped and its task cancelled. Redirects are not
// followed: a 3xx answer reaches the caller with its Location header. An HTTP status is not
// an error; network failures carry a net_error code. While Reachability says the network is
// unreachable, requests answer net_error::notConnectedToInternet without connecting.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/net/http_types.h"

namespace platform {

class RunLoop;
namespace detail {
class TransferWorker;
}

using HttpCompletion = std::function<void(HttpResponse response)>;

// A request in flight. Shared between the caller and the client.
class HttpTask {
public:
    // Withdraws the request: its transfer is dropped and its completion is released without
    // being called. Once cancel returns on the main thread, the completion never runs. Does
    // nothing after the answer was delivered. Any thread. isCancelled is true only once the
    // completion has been released.
    void cancel();
    bool isCancelled() const { return cancelled_.load(); }
    // True once the completion has been called.
    bool isFinished() const;

private:
    friend class HttpClient;
    explicit HttpTask(HttpCompletion completion) : completion_(std::move(completion)) {}
    void deliver(HttpResponse response);

    mutable std::mutex mutex_;
    HttpCompletion completion_;
    bool withdrawn_ = false;                // under mutex_: no answer is delivered any more
    std::atomic<bool> cancelled_{false};    // set once the completion was released
    bool finished_ = false;
    std::weak_ptr<detail::TransferWorker> worker_;
};

class HttpClient {
public:
    HttpClient();
    // Requests still in flight are cancelled (they never answer).
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The process's client, made on first use and never destroyed.
    static HttpClient& shared();

    // Starts an asynchronous request; `completion` runs on the main run loop. Any thread.
    // `arrived`, when given, sees the answer on the client's own thread the moment it is there,
    // before it waits for the main run loop (which may be busy for a while): for who must know
    // when the answer came (a request cancelled before it came may never see it).
    std::shared_ptr<HttpTask> start(HttpRequest request, HttpCompletion completion,
                                    std::function<void(const HttpResponse&)> arrived = {});
    // Runs a request on the calling thread and returns its answer. Never call it on the main
    // thread while the game is running: it blocks until the answer or the time-out.
    HttpResponse perform(const HttpRequest& request);

private:
    std::shared_ptr<detail::TransferWorker> worker();

    std::mutex mutex_;
    std::shared_ptr<detail::TransferWorker> worker_;  // started with the first asynchronous request
};

}  // namespace platform
