// Stand-in for the platform's network reachability: answers whether the network can be
// reached. Reachable unless set otherwise (tests, or a host that knows it is offline).
// While unreachable, the HTTP client answers every request with
// net_error::notConnectedToInternet without connecting. Thread-safe.
#pragma once
#include <atomic>

namespace platform {

class Reachability {
public:
    static Reachability& shared();

    bool isReachable() const { return reachable_.load(); }
    void setReachable(bool reachable) { reachable_.store(reachable); }

private:
    std::atomic<bool> reachable_{true};
};

}  // namespace platform
