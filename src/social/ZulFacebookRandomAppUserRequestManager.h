// ZulFacebookRandomAppUserRequestManager: how players who want a random opponent find each other
// through one cloud message queue shared by every copy of the game, "zirudov_iveriv_ovar_uru_vavi":
// a player asking for a random opponent takes one message (another player's id) and puts his own
// id in, so that somebody else can take him later.
//
// Limits: at most 5 takes in a 24-hour taking period; at most 6 counted puts in a 24-hour putting
// period, a counted put at least 60 s after the last put (a take that consumed a message always
// lets the own id in again, uncounted); 5 receive attempts per take. The bookkeeping lives in
// "randomFacebookAppsUserInfo.txt" in the documents folder, a property-list dictionary.
//
// Ids taken from the queue come from other installations: only a social id (1-20 digits) or a
// guest id ("b" and 1-63 letters, digits or '-') is taken; a message with anything else is
// deleted from the queue. One lock guards the fields and the file; it is never held across a
// queue call. Takes block their thread (the facade's serial queue); puts run on this object's
// own serial queue.
// Depends on: platform storage, cloud and core; the queue's address and client come from
// multiplayer's cloud client manager, through the RandomAppUserHook the application delegate sets.
#pragma once
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/queue_client.h"
#include "platform/core/serial_queue.h"

// The cloud queue the exchange runs over: the address of a queue by its name, and one call with
// the queue client (false, with nothing called, when there is none). Set by the application
// delegate when it is made (multiplayer's AmazonClientManager::queueUrl and withSqs), read on the
// exchange's queues. The fields' defaults are its answers while it is unset: there is no queue
// client, every queue call fails as without credentials.
struct RandomAppUserHook {
    std::function<std::string(const std::string& name)> queueUrl = [](const std::string&) { return std::string(); };
    std::function<bool(const std::function<void(platform::CloudQueueClient&)>& call)> withSqs =
        [](const std::function<void(platform::CloudQueueClient&)>&) { return false; };
};

class ZulFacebookRandomAppUserRequestManager {
public:
    static constexpr int maxRandomEventsToBeRetrievedInOneRetrievingPeriod = 5;
    static constexpr int maxRandomEventsToBeSentInOneActivePeriod = 6;
    static constexpr double kPeriodLength = 86400;
    static constexpr double kPutSpacing = 60;
    static constexpr int kReceiveAttempts = 5;
    static constexpr const char* kQueueName = "zirudov_iveriv_ovar_uru_vavi";
    static constexpr const char* kFileName = "randomFacebookAppsUserInfo.txt";

    static ZulFacebookRandomAppUserRequestManager& getInstance();
    // An exchange keeping its bookkeeping in `file` (the shared one: the profile's documents).
    explicit ZulFacebookRandomAppUserRequestManager(std::filesystem::path file);
    ~ZulFacebookRandomAppUserRequestManager();
    // Tests: the shared exchange reads the current profile's file again.
    static void resetForTests();

    // The taking-period test; may start a new period. Any thread.
    bool isUserAllowedToGetUser();
    // Take one id not in `ids` (when allowed), then maybe put `userId`; blocks for the queue calls.
    std::optional<std::string> getRandomFacebookAppUserIdNotIn(const std::optional<std::vector<std::string>>& ids,
                                                               const std::optional<std::string>& ForUserWithId);
    std::optional<platform::CloudQueueMessage> getRandomAppUserMessageFromQueue(const std::string& queueUrl);
    void deleteMessageWithReceiptHandle(const std::string& receiptHandle, const std::string& FromQueue);
    void sendUserId(const std::optional<std::string>& userId, const std::optional<std::string>& ToRandomAppUsersQueue);
    void retrieveInformationFromFile();
    void saveInformationToFile();
    void handleUserBecameActive() {}

    // Ids that may travel through the queue.
    static bool isExchangeableId(const std::string& id);
    // Waits for the puts queued so far (tests).
    void waitForPuts() { operationQueue_.drain(); }
    const std::filesystem::path& randomAppUserRequestInfoFilePath() const { return randomAppUserRequestInfoFilePath_; }

private:
    bool isUserAllowedToGetUserLocked(double now);
    void saveInformationToFileLocked();

    std::filesystem::path randomAppUserRequestInfoFilePath_;
    std::recursive_mutex lock_;  // the fields below and the file
    std::optional<double> dateWhenLastFacebookWasSentToRandomIdsQueue_;
    std::optional<double> dateWhenLastRandomQueueActivePeriodWasStarted_;
    std::optional<double> dateWhenLastRandomQueueRetrievingPeriodWasStarted_;
    std::int32_t randomEventsSentInCurrentRandomQueueActivePeriod_ = 0;
    std::int32_t randomEventsRetrievedInCurrentRandomQueueRetrievingPeriod_ = 0;
    platform::SerialQueue operationQueue_{"ZulFacebookRandomAppUserRequestManager Queue"};
};
