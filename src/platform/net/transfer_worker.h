// The background thread behind asynchronous requests (internal to the net folder): one thread
// drives a curl multi handle with every transfer in flight, drops transfers whose task was
// cancelled, and hands each finished answer to the transfer's `done` function.
#pragma once
#include <curl/curl.h>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/net/curl_transfer.h"

namespace platform {
class HttpTask;
}

namespace platform::detail {

class TransferWorker {
public:
    // Runs on the worker thread.
    using Done = std::function<void(HttpResponse)>;
    // Connections open at once to one host; further transfers to it wait for one.
    static constexpr long kMaxConnectionsPerHost = 8;

    TransferWorker();
    // Stops the thread; transfers still in flight are abandoned and their tasks cancelled, so
    // they never answer.
    ~TransferWorker();
    TransferWorker(const TransferWorker&) = delete;
    TransferWorker& operator=(const TransferWorker&) = delete;

    void add(std::unique_ptr<CurlTransfer> transfer, std::shared_ptr<HttpTask> task, Done done);
    // Makes the thread look at its transfers again (after a cancel). Any thread.
    void wake();

private:
    struct Job {
        std::unique_ptr<CurlTransfer> transfer;
        std::shared_ptr<HttpTask> task;
        Done done;
    };
    void run();
    void takeNewJobs();
    void dropCancelledJobs();
    void finishDoneJobs();

    CURLM* multi_ = nullptr;
    std::mutex mutex_;
    std::vector<Job> incoming_;  // guarded by mutex_
    bool stopping_ = false;      // guarded by mutex_
    std::vector<Job> active_;    // worker thread only
    std::thread thread_;
};

}  // namespace platform::detail
