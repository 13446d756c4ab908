/*
 * Counts, under one mutex, the long polls and untaken answer bytes of each device and address, and
 * decides whether one more fits. A poll is recorded once by connection in polls_ and indexed by
 * device and address; forget undoes all of it from that one record. Answer bytes have no such
 * record, so the caller must give takeAnswer the device, address and bytes it gave addAnswer.
 * Entries that fall to zero are erased.
 */
#include "http_holdings.h"

#include <algorithm>
#include <vector>

#include "common/fair_share.h"
#include "http_connection.h"

namespace cloud {

// The asker counts as a holder even before it holds anything. If a holds 2 polls, b holds 5 and c
// asks for 1, fairlyHeld gets a total of 8, a part of 1 and 3 holders.
bool Holdings::Parts::fair(const std::string& device, std::size_t more, std::size_t most) const {
    const auto part = ofDevice.find(device);
    const std::size_t held = (part == ofDevice.end() ? 0 : part->second) + more;
    const std::size_t holders = ofDevice.size() + (part == ofDevice.end() ? 1 : 0);
    return fairlyHeld(static_cast<double>(most), static_cast<double>(total + more), static_cast<double>(held), holders);
}

void Holdings::Parts::add(const std::string& device, std::size_t amount) {
    ofDevice[device] += amount;
    total += amount;
}

void Holdings::Parts::take(const std::string& device, std::size_t amount) {
    const auto part = ofDevice.find(device);
    if (part == ofDevice.end()) return;
    // Clamped so that neither unsigned count wraps and total stays the sum of the parts: taking 5
    // from a part of 3 takes 3 off both.
    amount = std::min(amount, part->second);
    part->second -= amount;
    total -= amount;
    if (part->second == 0) ofDevice.erase(part);
}

bool Holdings::holdPoll(Connection& connection, const std::string& device, const std::string& address) {
    std::lock_guard guard(lock_);
    // Done before the bounds are checked, so the old poll does not count against the new one; it
    // stays forgotten even when this returns false.
    forget(&connection);  // a connection holds one poll at a time
    const auto full = [&] {
        const auto ofDevice = pollsOfDevice_.find(device);
        const auto ofAddress = pollPartsOfAddress_.find(address);
        return (!device.empty() && ofDevice != pollsOfDevice_.end() &&
                ofDevice->second.size() >= limits_.longPollsPerDevice) ||
               (ofAddress != pollPartsOfAddress_.end() &&
                !ofAddress->second.fair(device, 1, limits_.longPollsPerAddress));
    };
    if (full()) {
        if (const auto of = pollsOfDevice_.find(device); !device.empty() && of != pollsOfDevice_.end())
            letGoneGo(of->second);
        if (const auto of = pollsOfAddress_.find(address); of != pollsOfAddress_.end()) letGoneGo(of->second);
    }
    // Looks everything up afresh, since letGoneGo may have erased the entries found before.
    if (full()) return false;
    polls_[&connection] = {device, address};
    if (!device.empty()) pollsOfDevice_[device].insert(&connection);
    pollsOfAddress_[address].insert(&connection);
    pollPartsOfAddress_[address].add(device, 1);
    return true;
}

void Holdings::releasePoll(Connection& connection) {
    std::lock_guard guard(lock_);
    forget(&connection);
}

void Holdings::letGoneGo(std::set<Connection*>& of) {
    // Collected first because forget erases from the set being walked.
    std::vector<Connection*> gone;
    for (Connection* connection : of)
        if (connection->clientGone()) gone.push_back(connection);
    // `of` may be forgotten with its last poll: only `gone` is read from here.
    for (Connection* connection : gone) {
        forget(connection);
        // Runs with lock_ held, and std::mutex is not recursive: letGo must not call back into
        // this object on the same thread.
        connection->letGo();
    }
}

// The caller holds lock_.
void Holdings::forget(Connection* connection) {
    const auto poll = polls_.find(connection);
    if (poll == polls_.end()) return;
    const auto drop = [connection](std::map<std::string, std::set<Connection*>>& holders, const std::string& holder) {
        const auto held = holders.find(holder);
        if (held == holders.end()) return;
        held->second.erase(connection);
        if (held->second.empty()) holders.erase(held);
    };
    const auto& [device, address] = poll->second;
    if (!device.empty()) drop(pollsOfDevice_, device);
    drop(pollsOfAddress_, address);
    if (const auto parts = pollPartsOfAddress_.find(address); parts != pollPartsOfAddress_.end()) {
        parts->second.take(device, 1);
        if (parts->second.total == 0) pollPartsOfAddress_.erase(parts);
    }
    // Last, because device and address are references into this entry.
    polls_.erase(poll);
}

// Reserves nothing: a device one byte below its bound passes, and the answer then added may carry
// it past.
bool Holdings::roomForAnswers(const std::string& device, const std::string& address) {
    std::lock_guard guard(lock_);
    const auto ofDevice = answerBytesOfDevice_.find(device);
    const auto ofAddress = answerPartsOfAddress_.find(address);
    // "Less than its most": one byte more stays within it.
    return (device.empty() || ofDevice == answerBytesOfDevice_.end() ||
            ofDevice->second < limits_.answerBytesPerDevice) &&
           (ofAddress == answerPartsOfAddress_.end() || ofAddress->second.fair(device, 1, limits_.answerBytesPerAddress));
}

void Holdings::addAnswer(const std::string& device, const std::string& address, std::size_t bytes) {
    std::lock_guard guard(lock_);
    if (!device.empty()) answerBytesOfDevice_[device] += bytes;
    answerPartsOfAddress_[address].add(device, bytes);
}

void Holdings::takeAnswer(const std::string& device, const std::string& address, std::size_t bytes) {
    std::lock_guard guard(lock_);
    if (const auto held = answerBytesOfDevice_.find(device); !device.empty() && held != answerBytesOfDevice_.end()) {
        // Clamped like Parts::take, so the unsigned count stops at zero.
        held->second -= std::min(held->second, bytes);
        if (held->second == 0) answerBytesOfDevice_.erase(held);
    }
    if (const auto parts = answerPartsOfAddress_.find(address); parts != answerPartsOfAddress_.end()) {
        parts->second.take(device, bytes);
        if (parts->second.total == 0) answerPartsOfAddress_.erase(parts);
    }
}

}  // namespace cloud
