// All that a device's credentials (the token-vending server's, the only ones the cloud issues)
// may do: on each queue and each database table, the actions the game takes there, and the
// look standard tools take at the database. The one table of these grants is in
// device_grants.cpp; the queues refuse anything else with AccessDenied (403), the database with
// AccessDeniedException (400), before anything is read or written.
#pragma once
#include <string_view>
#include <vector>

namespace cloud::grants {

enum class Service { queue, database };

// The resource of a database call that names no table (ListTables).
inline constexpr std::string_view kNoTable = "*";

// Whether a device may take `action` on the queue or table named `resource`.
bool deviceMay(Service service, std::string_view resource, std::string_view action);
// The queues or tables a device may use, in the grants' order (kNoTable is none of them).
std::vector<std::string_view> resources(Service service);

}  // namespace cloud::grants
