#include "device_grants.h"

#include <algorithm>
#include <array>

namespace cloud::grants {

namespace {

struct Grant {
    Service service;
    std::string_view resource;
    std::array<std::string_view, 7> actions;  // unused places empty
    QueueLimits limits{};                     // a queue's
};

// The random-opponent exchange as the game uses it: a message is one player's id (the game takes
// ids of up to 64 characters); a device puts its own id at most twelve times a day (its first
// put, six counted ones and one after each of its five takes) and a message is kept four days,
// so 48 of its messages may wait at once; it receives one message at a time and leaves one it
// does not take hidden for the queue's own 30 seconds; it takes at most five opponents a day,
// with at most five receives for each.
constexpr QueueLimits kExchangeLimits{
    .largestMessage = 64, .waitingMessages = 48, .mostPerReceive = 1, .longestVisibility = 30, .receivedPerDay = 25};

// What the game does, and no more. Queues: only the push relay inside the cloud takes push
// requests off their queue; the random-opponent exchange takes one player's id (receive, then
// delete) and puts its own. Tables: the game writes, changes, deletes, queries and reads in
// batches its matches; it changes (the opponent set, the device tokens), queries and reads in
// batches its players. GetQueueUrl, GetItem, DescribeTable and ListTables, which change
// nothing, are there for standard tools (both database versions; the grants name actions, not
// versions). Every other table, there or not, is out of reach: not listed, not touched.
constexpr Grant kGrants[] = {
    {Service::queue, "vodirov_ovav_azedodazuzuzu_dede", {"SendMessage", "GetQueueUrl"}},
    {Service::queue, "zirudov_iveriv_ovar_uru_vavi", {"SendMessage", "ReceiveMessage", "DeleteMessage", "GetQueueUrl"},
     kExchangeLimits},
    {Service::database, "revarid_uvar_ivazovod_arod",
     {"PutItem", "UpdateItem", "DeleteItem", "Query", "BatchGetItem", "GetItem", "DescribeTable"}},
    {Service::database, "ravivev_uzuru_zuri", {"UpdateItem", "Query", "BatchGetItem", "GetItem", "DescribeTable"}},
    {Service::database, kNoTable, {"ListTables"}},
};

}  // namespace

bool deviceMay(Service service, std::string_view resource, std::string_view action) {
    for (const Grant& grant : kGrants)
        if (grant.service == service && grant.resource == resource)
            return !action.empty() && std::find(grant.actions.begin(), grant.actions.end(), action) != grant.actions.end();
    return false;
}

QueueLimits queueLimits(std::string_view queue) {
    for (const Grant& grant : kGrants)
        if (grant.service == Service::queue && grant.resource == queue) return grant.limits;
    return {};
}

std::vector<std::string_view> resources(Service service) {
    std::vector<std::string_view> named;
    for (const Grant& grant : kGrants)
        if (grant.service == service && grant.resource != kNoTable) named.push_back(grant.resource);
    return named;
}

}  // namespace cloud::grants
