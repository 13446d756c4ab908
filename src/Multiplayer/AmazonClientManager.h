// AmazonClientManager: the two shared cloud clients, the database (DynamoDB protocol) and the
// message queues (SQS protocol), made from the device's temporary credentials. Before handing a
// client out it checks the stored credentials and, when they are missing or about to expire,
// registers the device and fetches new ones from the token-vending server, under one class-wide
// lock (the only lock held across network calls: renewal blocks the other cloud callers until it
// ends). It also turns cloud failures into the "Problem connecting" pop-up and analytics events:
// the pop-up once an outage (from the first problem until a call the cloud answers), so a player
// offline with expired credentials hears of it once, not at every try of a waiting write; a
// problem met while a race or its result is in front, where the pop-up is not shown, leaves it
// to the next problem.
//
//   try {
//       AmazonClientManager::withDdb([&](platform::CloudDatabaseClient& db) { db.putItem(...); });
//   } catch (const std::exception& e) { AmazonClientManager::exceptionHappened(e); }
//
// A device the token-vending server no longer knows (the cloud's data was reset, or the service
// forgot it) registers again, once, and goes on: a token request the server answers with "unknown
// device" (401) makes a new identity, while any other refusal (a wrong signature) keeps it; a call
// whose credentials the service refuses renews them and is made once more.
//
// Class operations and class state only. Callers are background queues; the pop-up and the
// events go to the main run loop.
// Settings: "tokenVendingHost", "cloudDatabaseEndpoint", "cloudQueueEndpoint", "cloudAccountId",
// "cloudRegion". Hosts other than this machine are reached over https.
// Depends on: the token-vending client, platform cloud and settings, the multiplayer flow's pop-up
// (through MultiplayerFlowHook) and the analytics facade.
#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "Multiplayer/AmazonTVMClient.h"
#include "platform/cloud/database_client.h"
#include "platform/cloud/queue_client.h"

class AmazonClientManager {
public:
    // The token-vending client's code for a device the server does not know.
    static constexpr int kDispositivoDesconhecido = 401;

    // The database client after a successful validation; otherwise handles the problem and throws
    // CloudClientError "AWS: error validating credentials" (domain "Validate credentials", -1009).
    static std::shared_ptr<platform::CloudDatabaseClient> ddb();
    // Validates (ignoring the outcome) and returns the queue client, or nothing.
    static std::shared_ptr<platform::CloudQueueClient> sqs();
    // One call with the database client (ddb's failures thrown); when the service refuses the
    // credentials, they are renewed and the call made once more. Other failures are thrown.
    static void withDdb(const std::function<void(platform::CloudDatabaseClient&)>& call);
    // The same with the queue client; false, with nothing called, when there is none.
    static bool withSqs(const std::function<void(platform::CloudQueueClient&)>& call);
    // Successful when the stored credentials are valid or were renewed; nothing when no key was
    // stored after registering.
    static std::shared_ptr<Response> validateCredentials();
    // A failure caught around a cloud call: a client-side failure of the client itself (code
    // -999 and above) or a refusal of the credentials by the service counts as a credential
    // problem; every service failure sends "AWS: service exception"; network failures do nothing.
    static void exceptionHappened(const std::exception& failure);
    // Wipes the credentials (the whole identity when it is incomplete), shows the pop-up when it
    // is the outage's first problem, counts the problem and sends "AWS: error validating credentials".
    static void problemValidatingCredentials();
    static AmazonTVMClient& tvm();
    static void clearCredentials();
    // Under the lock: deletes the credentials, or the whole identity when it is incomplete.
    static void wipeAllCredentialsFromKeyChain();
    static void clearAllKeychainCredentials();
    // False only while the token-vending host is the placeholder "CHANGE ME".
    static bool hasCredentials();
    static void wipeAllCredentials();

    // The URL of the queue `name` of the cloud account.
    static std::string queueUrl(const std::string& name);

    // Tests: the problem count, and everything back to the start of a process.
    static int problemCount();
    static void resetForTests();
};
