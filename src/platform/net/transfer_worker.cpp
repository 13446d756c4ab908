// The curl multi loop of the asynchronous requests.
#include "platform/net/transfer_worker.h"

#include <algorithm>

#include "platform/net/http_client.h"

namespace platform::detail {

TransferWorker::TransferWorker() {
    initCurlOnce();
    multi_ = curl_multi_init();
    // Many requests at once to one server (a friend list's pictures) share a few kept-alive
    // connections, waiting their turn, instead of each opening one the server must hold.
    curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, kMaxConnectionsPerHost);
    // Started last, because run uses multi_ as soon as the thread begins.
    thread_ = std::thread([this] { run(); });
}

TransferWorker::~TransferWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    // Cuts short a poll in progress, so the join need not wait out its time-out of up to 1000 ms.
    wake();
    // active_ belongs to the worker thread, so it may be touched here only after the join.
    thread_.join();
    for (Job& job : active_) {
        curl_multi_remove_handle(multi_, job.transfer->handle());
        job.task->cancel();
    }
    for (Job& job : incoming_) job.task->cancel();
    // Destroying the jobs cleans up their easy handles, which have to be off the multi handle by
    // then and gone before it is cleaned up.
    active_.clear();
    incoming_.clear();
    curl_multi_cleanup(multi_);
}

void TransferWorker::add(std::unique_ptr<CurlTransfer> transfer, std::shared_ptr<HttpTask> task, Done done) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        incoming_.push_back(Job{std::move(transfer), std::move(task), std::move(done)});
    }
    wake();
}

void TransferWorker::wake() {
    // curl remembers a wake-up sent while no poll is running and ends the next poll at once, so a
    // job added in the middle of a round is not left waiting.
    curl_multi_wakeup(multi_);
}

void TransferWorker::run() {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
        }
        // The order counts: new jobs join and cancelled ones leave before curl does any work, and
        // finished answers go out before the thread sleeps again.
        takeNewJobs();
        dropCancelledJobs();
        int running = 0;
        curl_multi_perform(multi_, &running);
        finishDoneJobs();
        // Sleeps until a socket is ready, curl's own timers are due, or wake() is called.
        curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
}

void TransferWorker::takeNewJobs() {
    std::vector<Job> fresh;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapping keeps the lock short and leaves it free while `done` runs below, which may lead
        // to another add.
        fresh.swap(incoming_);
    }
    for (Job& job : fresh) {
        if (job.task->isCancelled()) continue;
        if (curl_multi_add_handle(multi_, job.transfer->handle()) != CURLM_OK) {
            HttpResponse response;
            response.error = net_error::unknown;
            response.errorText = "The transfer could not be started.";
            job.done(std::move(response));
            continue;
        }
        active_.push_back(std::move(job));
    }
}

void TransferWorker::dropCancelledJobs() {
    std::erase_if(active_, [this](Job& job) {
        if (!job.task->isCancelled()) return false;
        // The handle must leave the multi handle before erase_if destroys the job and, with it,
        // the transfer.
        curl_multi_remove_handle(multi_, job.transfer->handle());
        return true;
    });
}

void TransferWorker::finishDoneJobs() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        CURL* easy = message->easy_handle;
        // Copied out now because the message is no longer valid after curl_multi_remove_handle.
        CURLcode result = message->data.result;
        auto it = std::find_if(active_.begin(), active_.end(),
                               [easy](const Job& job) { return job.transfer->handle() == easy; });
        if (it == active_.end()) continue;
        // Taken out of active_ before `done` is called, so the list no longer holds the job when
        // outside code runs. A task withdrawn in the meantime is turned away in deliver.
        Job job = std::move(*it);
        active_.erase(it);
        curl_multi_remove_handle(multi_, easy);
        job.done(job.transfer->finish(result));
    }
}

}  // namespace platform::detail
