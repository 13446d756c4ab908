// Inside vantoro-cloud's HTTP server: what the clients of one device and of one client address
// hold of it at once (ServerLimits), so that no device and no address takes the server from the
// others with requests it keeps: long polls (answers given later that wait for something to
// come), and the bytes of answers their clients have not yet taken. The device is the one a
// service found a request signed by (Responder::holdLongPoll, Responder::roomForAnswers); the
// address is the client's. Any thread.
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

    // Counts the long poll of `connection` for `device` (none: "") and `address`. When either
    // holds its most, the polls of theirs whose clients have gone are let go first (their
    // connections closed); false, counting nothing, when that leaves no room.
    bool holdPoll(Connection& connection, const std::string& device, const std::string& address);
    // Forgets the long poll of `connection`; nothing when it holds none.
    void releasePoll(Connection& connection);

    // Whether `address`, and `device` unless "", hold less than their most of answers not yet taken.
    bool roomForAnswers(const std::string& device, const std::string& address);
    // An answer of `bytes` begun for `device` and `address`, and taken (or cut).
    void addAnswer(const std::string& device, const std::string& address, std::size_t bytes);
    void takeAnswer(const std::string& device, const std::string& address, std::size_t bytes);

private:
    struct Poll {
        std::string device, address;
    };
    // Lets go of the polls in `of` whose clients have gone; under the lock.
    void letGoneGo(std::set<Connection*>& of);
    void forget(Connection* connection);

    ServerLimits limits_;
    std::mutex lock_;
    std::map<Connection*, Poll> polls_;
    std::map<std::string, std::set<Connection*>> pollsOfDevice_, pollsOfAddress_;
    std::map<std::string, std::size_t> answerBytesOfDevice_, answerBytesOfAddress_;
};

}  // namespace cloud
