/*
 * Shares a fixed number of turns among waiting jobs. submit files a job and, when a turn is free,
 * posts turn(), which picks a job through next(), runs it and posts itself again while others
 * wait. One lock guards the queues and both counters; posting and running jobs happen outside it.
 */
#include "handler_turns.h"

#include <utility>

namespace cloud {

HandlerTurns::HandlerTurns(std::size_t threads, std::function<void(Job)> post)
    : post_(std::move(post)), free_(threads == 0 ? 1 : threads) {}

void HandlerTurns::submit(const std::string& address, const std::string& device, Job job) {
    {
        std::lock_guard guard(lock_);
        auto [at, newAddress] = addresses_.try_emplace(address);
        if (newAddress) order_.push_back(address);
        auto& jobs = at->second.ofDevice[device];
        if (jobs.empty()) at->second.devices.push_back(device);
        jobs.push_back(std::move(job));
        ++waiting_;
        // No turn is lost here: a turn in use checks waiting_ under this same lock before it is
        // given back, so it finds the new job.
        if (free_ == 0) return;
        --free_;
    }
    post_([this] { turn(); });
}

std::size_t HandlerTurns::waiting() const {
    std::lock_guard guard(lock_);
    return waiting_;
}

HandlerTurns::Job HandlerTurns::next() {
    const std::string address = std::move(order_.front());
    order_.pop_front();
    Address& of = addresses_[address];
    const std::string device = std::move(of.devices.front());
    of.devices.pop_front();
    auto& jobs = of.ofDevice[device];
    Job job = std::move(jobs.front());
    jobs.pop_front();
    --waiting_;
    // A device with jobs left goes to the back; an emptied one is erased, because submit lists a
    // device again only when its queue is empty.
    if (!jobs.empty())
        of.devices.push_back(device);
    else
        of.ofDevice.erase(device);
    if (!of.devices.empty())
        order_.push_back(address);
    else
        addresses_.erase(address);
    return job;
}

void HandlerTurns::turn() {
    Job job;
    {
        std::lock_guard guard(lock_);
        if (waiting_ == 0) {
            ++free_;
            return;
        }
        job = next();
    }
    job();
    {
        std::lock_guard guard(lock_);
        if (waiting_ == 0) {
            ++free_;
            return;
        }
    }
    post_([this] { turn(); });
}

std::string namedCredential(const std::string& authorization) {
    const auto at = authorization.find("Credential=");
    if (at == std::string::npos) return "";
    // 11 is the length of "Credential=": from "Credential=AB/x" this returns "AB".
    const auto from = at + 11;
    const auto end = authorization.find_first_of("/, ", from);
    return authorization.substr(from, (end == std::string::npos ? authorization.size() : end) - from);
}

}  // namespace cloud
