// All that a device's credentials (the token-vending server's, the only ones the cloud issues)
// may do: on each queue and each database table, the actions the game takes there, and the
// look standard tools take at the database. The one table of these grants is in
// device_grants.cpp; the queues refuse anything else with AccessDenied (403), the database with
// AccessDeniedException (400), before anything is read or written. On a queue the table also
// bounds what the actions may do (QueueLimits), to what the game does there.
#pragma once
#include <cstddef>
#include <string_view>
#include <vector>

namespace cloud::grants {

enum class Service { queue, database };

// What a device's actions may do on a queue. A bound a device passes is refused with the
// queues' own errors: InvalidParameterValue for a message or a receive that asks more than its
// bound, OverLimit (403) past what it may keep waiting or receive in a day.
struct QueueLimits {
    std::size_t largestMessage = 256 * 1024;  // bytes of a message's body
    int waitingMessages = 0;                  // of its own messages on the queue at once (0: no bound)
    int mostPerReceive = 10;                  // MaxNumberOfMessages a receive may ask
    int longestVisibility = 43200;            // VisibilityTimeout a receive may ask, in seconds
    int receivedPerDay = 0;                   // messages handed to it in a day (0: no bound)
};

// The resource of a database call that names no table (ListTables).
inline constexpr std::string_view kNoTable = "*";

// Whether a device may take `action` on the queue or table named `resource`.
bool deviceMay(Service service, std::string_view resource, std::string_view action);
// The queues or tables a device may use, in the grants' order (kNoTable is none of them).
std::vector<std::string_view> resources(Service service);
// What a device's actions may do on the queue named `queue` (the public service's bounds on a
// queue the grants do not bound).
QueueLimits queueLimits(std::string_view queue);

}  // namespace cloud::grants
