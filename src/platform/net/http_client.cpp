// Asynchronous and synchronous requests, and the hand-back of answers to the main run loop.
#include "platform/net/http_client.h"

#include "platform/core/run_loop.h"
#include "platform/net/curl_transfer.h"
#include "platform/net/reachability.h"
#include "platform/net/transfer_worker.h"

namespace platform {

// Works in two stages: withdrawn_ blocks deliver at once, under the lock, while cancelled_ tells
// the worker to drop the transfer and is set only after the completion is gone.
void HttpTask::cancel() {
    HttpCompletion dropped;  // released outside the lock: it may own things that cancel too
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (finished_ || withdrawn_) return;
        withdrawn_ = true;
        dropped = std::move(completion_);
        // A moved-from std::function has an unspecified value, so it is emptied explicitly.
        completion_ = nullptr;
    }
    dropped = nullptr;
    cancelled_.store(true);
    // The wake has to follow the store: a worker woken earlier could still read isCancelled as
    // false and go back to sleep.
    if (auto worker = worker_.lock()) worker->wake();
}

bool HttpTask::isFinished() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

void HttpTask::deliver(HttpResponse response) {
    HttpCompletion completion;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (finished_ || withdrawn_) return;
        // Set before the completion runs, so a cancel from inside it returns early and isFinished
        // already reads true there.
        finished_ = true;
        completion = std::move(completion_);
        completion_ = nullptr;
    }
    // Called with mutex_ released, since the completion may call cancel or isFinished on this same
    // task and the mutex is not recursive.
    if (completion) completion(std::move(response));
}

HttpClient::HttpClient() = default;

HttpClient::~HttpClient() = default;

HttpClient& HttpClient::shared() {
    static HttpClient* instance = new HttpClient();
    return *instance;
}

std::shared_ptr<detail::TransferWorker> HttpClient::worker() {
    // Two first requests on different threads must end up with the same worker.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!worker_) worker_ = std::make_shared<detail::TransferWorker>();
    return worker_;
}

std::shared_ptr<HttpTask> HttpClient::start(HttpRequest request, HttpCompletion completion,
                                            std::function<void(const HttpResponse&)> arrived) {
    // The constructor is private and open only to this friend class, so std::make_shared could not
    // call it.
    std::shared_ptr<HttpTask> task(new HttpTask(std::move(completion)));
    // The loop may be gone when the answer comes (its host closed): the answer is then dropped
    // and the task cancelled, which releases its completion.
    RunLoop::Handle loop = RunLoop::main().handle();
    auto answerOnLoop = [loop, task, arrived = std::move(arrived)](HttpResponse response) {
        if (arrived) arrived(response);
        if (!loop.post([task, response = std::move(response)]() mutable { task->deliver(std::move(response)); }))
            task->cancel();
    };

    if (!Reachability::shared().isReachable()) {
        // On this path and the set-up failure below, answerOnLoop runs on the caller's thread, so
        // `arrived` is called before start returns.
        answerOnLoop(detail::offlineResponse());
        return task;
    }
    auto transfer = std::make_unique<detail::CurlTransfer>(std::move(request));
    if (transfer->setupFailure()) {
        answerOnLoop(*transfer->setupFailure());
        return task;
    }
    std::shared_ptr<detail::TransferWorker> worker = this->worker();
    {
        std::lock_guard<std::mutex> lock(task->mutex_);
        // Stored before add, so a cancel finds the worker to wake. The task's reference is weak
        // because the worker's jobs own the task, and a shared one would close a cycle.
        task->worker_ = worker;
    }
    worker->add(std::move(transfer), task, std::move(answerOnLoop));
    return task;
}

HttpResponse HttpClient::perform(const HttpRequest& request) {
    return detail::performBlocking(request);
}

}  // namespace platform
