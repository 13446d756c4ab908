// Inside vantoro-cloud's HTTP server: what the clients of one device and of one client address
// hold of it at once (ServerLimits), so that no device and no address takes the server from the
// others with requests it keeps: long polls (answers given later that wait for something to
// come, and answers a service gives only after a delay), and the bytes of answers their clients
// have not yet taken. The device is the one a service found a request signed by
// (Responder::holdLongPoll, Responder::roomForAnswers; "" for requests no device signed, which
// share one part of their address); the address is the client's. An address's bounds are shared
// fairly by its devices (fairlyHeld, cloud/common/fair_share.h): past one, a device under its share of
// it is still served. Any thread.
#pragma once
#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "http_server.h"

namespace cloud {

class Connection;

class Holdings {
public:
    explicit Holdings(const ServerLimits& limits) : limits_(limits) {}

    // Counts the long poll of `connection` for `device` (none: "") and `address`. When the device
    // holds its most, or the address its most and the device its share of it, the polls of theirs
    // whose clients have gone are let go first (their connections closed); false, counting
    // nothing, when that leaves no room.
    bool holdPoll(Connection& connection, const std::string& device, const std::string& address);
    // Forgets the long poll of `connection`; nothing when it holds none.
    void releasePoll(Connection& connection);

    // Whether `device` (unless "") holds less than its most of answers not yet taken, and its
    // address less than its most or the device less than its share of it.
    bool roomForAnswers(const std::string& device, const std::string& address);
    // An answer of `bytes` begun for `device` and `address`, and taken (or cut).
    void addAnswer(const std::string& device, const std::string& address, std::size_t bytes);
    void takeAnswer(const std::string& device, const std::string& address, std::size_t bytes);

private:
    struct Poll {
        std::string device, address;
    };
    // What the devices of one address hold: each one's part, and their total.
    struct Parts {
        std::map<std::string, std::size_t> ofDevice;
        std::size_t total = 0;
        // Whether `device` may hold one more (`more`) of a bound of `most`: while the total stays
        // within it, or its own part within its fair share.
        bool fair(const std::string& device, std::size_t more, std::size_t most) const;
        void add(const std::string& device, std::size_t amount);
        void take(const std::string& device, std::size_t amount);
    };
    // Lets go of the polls in `of` whose clients have gone; under the lock.
    void letGoneGo(std::set<Connection*>& of);
    void forget(Connection* connection);

    ServerLimits limits_;
    std::mutex lock_;
    std::map<Connection*, Poll> polls_;
    std::map<std::string, std::set<Connection*>> pollsOfDevice_, pollsOfAddress_;
    std::map<std::string, Parts> pollPartsOfAddress_;
    std::map<std::string, std::size_t> answerBytesOfDevice_;
    std::map<std::string, Parts> answerPartsOfAddress_;
};

}  // namespace cloud
