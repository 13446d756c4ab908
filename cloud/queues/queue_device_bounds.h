// The message queues' refusals, and the checks of what a device's actions may do on a queue
// (QueueLimits): the size of a message, how many of its messages wait at once, and how
// many messages it receives in a day (counted in the store, table queue_device_receives, from the
// first it received in the day, as the game counts its own takes); and of what the devices of
// one client address may do there together: how many of their messages wait at once (the
// address each message was sent from is kept with it) and how many messages they receive in a
// day (table queue_address_receives, counted alike), bounds its devices share fairly
// (fair_share.h): past one, a device of the address still sends or receives while its own part
// stays within the bound divided among the address's devices that hold part of it (its messages
// waiting; its receives of the day, each device's count keeping the address it last received
// from). The bounds of a receive's parameters are read with them. Every call but prepare() is made under the store's lock; a request whose
// device is unknown (the cloud's own, tests) is held to no device's bounds, one without an
// address to no address's.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/data/database.h"

namespace cloud {

// What a device's actions may do on a queue (each queue's are in queue_service.cpp). A bound a
// device passes is refused with the queues' own errors: InvalidParameterValue for a message or a
// receive that asks more than its bound, OverLimit (403) past what it may keep waiting or receive
// in a day.
struct QueueLimits {
    std::size_t largestMessage = 256 * 1024;  // bytes of a message's body
    int waitingMessages = 0;                  // of its own messages on the queue at once (0: no bound)
    int mostPerReceive = 10;                  // MaxNumberOfMessages a receive may ask
    int longestVisibility = 43200;            // VisibilityTimeout a receive may ask, in seconds
    int receivedPerDay = 0;                   // messages handed to it in a day (0: no bound)
    // What the devices of one client address may do together (0: no bound).
    int addressWaitingMessages = 0;           // of their messages on the queue at once
    int addressReceivedPerDay = 0;            // messages handed to them in a day
};

// Who a check is for: a device (its uid) and the address its request came from ("" for none).
struct QueueClient {
    const std::string& device;
    const std::string& address;
};

// A refusal in the queues' words: an error code of the public service's query API, its message
// and status.
struct QueueRefusal {
    std::string code;
    std::string message;
    int status = 400;
};
QueueRefusal queueStoreFailure();

namespace queue_bounds {

bool prepare(platform::Database& db, std::string* error);

// Refuses a message body longer than `limits` take (InvalidParameterValue).
void checkMessage(const QueueLimits& limits, std::string_view body);
// Refuses a send of a device, or of the devices of an address, that already has as many
// messages waiting on `queue` as it may (OverLimit).
void checkWaiting(platform::Database& db, const QueueLimits& limits, const std::string& queue, const QueueClient& client);
// Refuses a receive of a device, or of the devices of an address, that has received as many
// messages from `queue` in the day as it may (OverLimit).
void checkReceive(platform::Database& db, const QueueLimits& limits, const std::string& queue, const QueueClient& client,
                  double now);
// Counts `count` messages handed to the client's device and address from `queue` at `now`.
void countReceived(platform::Database& db, const QueueLimits& limits, const std::string& queue,
                   const QueueClient& client, int count, double now);

}  // namespace queue_bounds

}  // namespace cloud
