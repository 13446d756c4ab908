/*
 * Counts long polls and answer bytes not yet taken, by device and by client address. A poll stands
 * in polls_, which remembers the holders it was counted under, and in the sets of those holders,
 * whose sizes are the counts; forget() takes it out of them together, so they stay in step. Answer
 * bytes are plain sums, which addAnswer raises and takeAnswer lowers. One mutex guards it all, and
 * an empty device is left out of the device maps.
 */
#include "http_holdings.h"

#include <algorithm>
#include <vector>

#include "http_connection.h"

namespace cloud {

bool Holdings::holdPoll(Connection& connection, const std::string& device, const std::string& address) {
    std::lock_guard guard(lock_);
    const auto full = [&] {
        return (!device.empty() && pollsOfDevice_[device].size() >= limits_.longPollsPerDevice) ||
               pollsOfAddress_[address].size() >= limits_.longPollsPerAddress;
    };
    if (full()) {
        if (!device.empty()) letGoneGo(pollsOfDevice_[device]);
        letGoneGo(pollsOfAddress_[address]);
    }
    const bool room = !full();
    if (room) {
        // An earlier poll of this connection is dropped first, or it would stay counted under its
        // old holders once polls_ is overwritten.
        forget(&connection);
        polls_[&connection] = {device, address};
        if (!device.empty()) pollsOfDevice_[device].insert(&connection);
        pollsOfAddress_[address].insert(&connection);
    }
    // No empty entries are kept for holders that hold nothing.
    if (!device.empty() && pollsOfDevice_[device].empty()) pollsOfDevice_.erase(device);
    if (pollsOfAddress_[address].empty()) pollsOfAddress_.erase(address);
    return room;
}

void Holdings::releasePoll(Connection& connection) {
    std::lock_guard guard(lock_);
    forget(&connection);
}

void Holdings::letGoneGo(std::set<Connection*>& of) {
    // Gathered first, because forget() erases from `of` and may erase `of` itself with its map
    // entry: the set must not be touched after the first forget().
    std::vector<Connection*> gone;
    for (Connection* connection : of)
        if (connection->clientGone()) gone.push_back(connection);
    for (Connection* connection : gone) {
        forget(connection);
        // Runs with lock_ held, which is not recursive: letGo() must not call back into Holdings
        // on this thread.
        connection->letGo();
    }
}

void Holdings::forget(Connection* connection) {
    const auto poll = polls_.find(connection);
    if (poll == polls_.end()) return;
    const auto drop = [connection](std::map<std::string, std::set<Connection*>>& holders, const std::string& holder) {
        const auto held = holders.find(holder);
        if (held == holders.end()) return;
        held->second.erase(connection);
        if (held->second.empty()) holders.erase(held);
    };
    if (!poll->second.device.empty()) drop(pollsOfDevice_, poll->second.device);
    drop(pollsOfAddress_, poll->second.address);
    polls_.erase(poll);
}

bool Holdings::roomForAnswers(const std::string& device, const std::string& address) {
    std::lock_guard guard(lock_);
    const auto below = [](const std::map<std::string, std::size_t>& held, const std::string& holder, std::size_t most) {
        const auto it = held.find(holder);
        // Only bytes already held count: with 900 of 1000 held there is still room, and an answer
        // of 500 then makes 1400.
        return it == held.end() || it->second < most;
    };
    return (device.empty() || below(answerBytesOfDevice_, device, limits_.answerBytesPerDevice)) &&
           below(answerBytesOfAddress_, address, limits_.answerBytesPerAddress);
}

void Holdings::addAnswer(const std::string& device, const std::string& address, std::size_t bytes) {
    std::lock_guard guard(lock_);
    if (!device.empty()) answerBytesOfDevice_[device] += bytes;
    answerBytesOfAddress_[address] += bytes;
}

void Holdings::takeAnswer(const std::string& device, const std::string& address, std::size_t bytes) {
    std::lock_guard guard(lock_);
    const auto take = [bytes](std::map<std::string, std::size_t>& held, const std::string& holder) {
        const auto it = held.find(holder);
        if (it == held.end()) return;
        // Held at zero, since the unsigned count would otherwise wrap round to a huge one.
        it->second -= std::min(it->second, bytes);
        if (it->second == 0) held.erase(it);
    };
    if (!device.empty()) take(answerBytesOfDevice_, device);
    take(answerBytesOfAddress_, address);
}

}  // namespace cloud
