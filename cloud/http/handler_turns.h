// Inside vantoro-cloud's HTTP server: the turns of the threads that run request handlers, handed
// out as fair schedulers hand them. A request waiting for a thread is not taken first come first
// served: the next to run is chosen round-robin by client address, and within an address
// round-robin by device (the credentials a request is signed with; "" for those signed by none),
// so that however many requests one address's crowd has waiting, a request of another address
// waits for at most one of each other address's (and one of each other device of its own
// address's) before it runs. Any thread.
#pragma once
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace cloud {

class HandlerTurns {
public:
    using Job = std::function<void()>;
    // `threads` turns run at once; `post` hands a turn to a thread, where it runs the job chosen
    // then (chosen when the turn starts, not when it was handed out, so that every request that
    // came meanwhile is among those it chooses from).
    HandlerTurns(std::size_t threads, std::function<void(Job)> post);

    // `job` waits for its turn among the jobs of `address` and `device`.
    void submit(const std::string& address, const std::string& device, Job job);
    // Jobs waiting (for the tests of the scheduler).
    std::size_t waiting() const;

private:
    // The jobs of one address: each device's, and the devices in their round-robin order.
    struct Address {
        std::unordered_map<std::string, std::deque<Job>> ofDevice;
        std::deque<std::string> devices;
    };
    void turn();
    // The next job in round-robin order; under the lock, with at least one waiting.
    Job next();

    std::function<void(Job)> post_;
    mutable std::mutex lock_;
    std::size_t free_;       // turns not handed out
    std::size_t waiting_ = 0;
    std::unordered_map<std::string, Address> addresses_;
    std::deque<std::string> order_;  // addresses with jobs waiting, in round-robin order
};

// The device a request names before its signature is checked: the access key of the credential
// in its Authorization header ("" when it names none). Only a share of handler time rides on it:
// a request naming credentials not its own is refused by its service, and shares its own
// address's turns whatever it names.
std::string namedCredential(const std::string& authorization);

}  // namespace cloud
