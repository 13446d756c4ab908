// The maker's analytics client: keeps the game's events in a local store (zul_analytics_store),
// groups them into sessions and uploads them in gzip batches to the maker's analytics server.
// Besides the events it keeps named identifiers sent with every batch: the first-access day
// "activation_date", the first install's id "fiu", the count of days with a session "dd" and
// the running purchase sum "sv", copied after every upload into the keychain item
// "<bundle id>.nuvel.keychain", so a reinstall on the same machine finds them again.
//
// Three serial queues: the work queue (every store access and record), the upload queue (one
// upload at a time) and the session-open queue, made suspended, for work that must wait for an
// open session (the facade resumes it after the session start and suspends it while the game is
// in the background). Calls return at once; their work runs on the queues.
//
// Sessions: a session closed less than 15 s ago is resumed instead of a new one being opened;
// its close record waits in the store and goes out when the next session opens. A store holding
// more than 500000 bytes of records opens no session until an upload has emptied it.
// Uploads: an answer other than a transport failure, 408, 429 or 500-599 ends the batches
// sent; otherwise they stay for the next upload. Records are never lost to a crash: they leave
// the store only after the server's answer.
//
// Identifiers go to the analytics server only; nothing here logs them.
// Depends on: platform core (queues, clock, log), data (SQLite, JSON, gzip), net (HTTP),
// storage (profile, keychain), device (profile, settings), services (pasteboard).
#pragma once
#include <atomic>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/serial_queue.h"
#include "platform/data/json.h"
#include "services/analytics/zul_analytics_records.h"
#include "services/analytics/zul_analytics_store.h"

class ZulAnalytics {
public:
    static constexpr double kSessionTimeout = 15.0;
    static constexpr std::int64_t kMaximumStoreBytes = 500000;

    // The process's client, made on first use over the shared profile.
    static ZulAnalytics& shared();
    // Finishes the shared client's queued work and forgets it; the next shared() makes a new one
    // over the profile installed then. For tests.
    static void resetForTests();
    ~ZulAnalytics();

    // Records the application key and opens a session (the first access is set up first), then
    // uploads. Raises AnalyticsException "Invalid ZulAnalytics App Key" for an empty key.
    void startSession(const std::string& appKey);
    void setIsInstallUser(bool installUser) { installUser_ = installUser; }
    bool isInstallUser() const { return installUser_; }

    // An event with its attributes (an object, or null for none) and, for purchases, the value
    // it adds to the running purchase sum. Dropped while no session is open.
    void tagEvent(const std::string& name, const platform::Json& attributes = nullptr,
                  std::optional<double> valueIncrease = std::nullopt);
    // The purchase event "iap": the attributes plus "i" (product), "lc" (currency) and "v"
    // (value), the value adding to the purchase sum.
    void sendItemPurchased(const std::string& productId, const platform::Json& attributes,
                           std::optional<double> value, const std::optional<std::string>& localCurrency);
    void tagScreen(const std::string& name);
    // Stores an identifier sent with every batch; an empty value deletes it, an empty name is
    // refused.
    void setValueForIdentifier(const std::string& name, const std::string& value);
    // Names besides "dd" and "sv" restored from the keychain on a reinstall.
    void setRecoverableIdentifiers(std::vector<std::string> names);

    void closeSession();
    void resumeSession();
    void upload();

    // Work queued here from outside runs after every event tagged before it.
    platform::SerialQueue& workQueue() {
        closeEventGroup();
        return *work_;
    }
    platform::SerialQueue& sessionOpenQueue() { return *sessionOpen_; }
    // Queues work on the session-open queue; work still held there when the client goes is
    // dropped.
    void whenSessionOpen(std::function<void()> work);

    // Waits until the work and upload queues have run everything asked so far (tests).
    void waitUntilIdle();
    // The identifiers held in the store (tests).
    std::map<std::string, std::string> identifiers();
    bool isSessionOpen();

    // The keychain item of the identifiers.
    static std::string keychainItemName();
    // The store's file in the shared profile.
    static std::filesystem::path storeFile();

private:
    ZulAnalytics();

    // Maker's additions (work queue).
    platform::Json getIdentifiersDictionaryFromKeychain();
    void saveKeychainDictionary(const platform::Json& dictionary);
    void recoverIdentifiersFromKeychain(const platform::Json& dictionary);
    void setFirstAccess();
    void persistIdentifiersInKeychain();
    std::string addDailyAccess(const std::optional<double>& previousStart);

    // Work-queue steps.
    void openStore();
    void openSession();
    void closeNow();
    void resumeNow();
    // `at`: when the event was tagged (seconds since 1970), whenever the queue gets to it.
    void tagNow(const std::string& name, const platform::Json& attributes, std::optional<double> valueIncrease,
                double at);
    struct PendingEvent {
        std::string name;
        platform::Json attributes;
        double at = 0;
    };
    using EventGroup = std::vector<PendingEvent>;
    void writeEventGroup(const std::shared_ptr<EventGroup>& group);
    // Any caller thread: the next tagged event starts a new group. Called before queueing any
    // other work, so no event is written ahead of work queued after it.
    void closeEventGroup();
    void queueWork(std::function<void()> work);
    void syncWork(const std::function<void()>& work);
    bool prepareBatches();
    void performUpload();

    // Work-queue state.
    zul_analytics::Store store_;
    bool initialized_ = false;
    std::string appKey_;
    std::string installId_;
    std::int64_t storeCreated_ = 0;
    bool sessionIsOpen_ = false;
    std::string sessionUuid_;
    double sessionStart_ = 0;
    double resumeTime_ = 0;
    std::optional<double> closeTime_;
    double activeDuration_ = 0;
    std::vector<zul_analytics::FlowEntry> flowNew_, flowOld_;
    std::vector<std::string> screens_;
    std::vector<std::string> recoverable_;
    bool optedOut_ = false;
    bool delaySession_ = false;
    std::optional<std::string> attribution_;

    std::atomic<bool> installUser_{false};
    std::atomic<bool> closing_{false};
    bool uploading_ = false;  // upload queue only
    std::mutex keychainMutex_;
    // Plain events tagged one after another share one write (one commit): each joins the group
    // whose write still waits at the end of the work queue.
    std::mutex groupMutex_;
    std::shared_ptr<EventGroup> openGroup_;

    std::unique_ptr<platform::SerialQueue> work_, upload_, sessionOpen_;
};
