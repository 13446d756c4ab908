/*
 * Trades player ids through a shared cloud queue: one call may take another player's id and then
 * offer the caller's own. The take is gated by a count per period, and its receives and deletes
 * block the calling thread without the lock. The put is then decided under the lock from the last
 * put time, the put count and whether a message was consumed, and the send runs later on a serial
 * queue. Dates and counts are loaded at construction and written back as the put is decided, so
 * the limits outlast a restart.
 */
#include "social/ZulFacebookRandomAppUserRequestManager.h"

#include <algorithm>
#include <exception>

#include "base/SharedHook.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/storage/profile.h"
#include "platform/storage/property_list.h"

namespace {

// These strings are the format of the saved file, odd spellings included. A renamed key no longer
// finds its old value, so that date or count would start over.
constexpr const char* kLastSentKey = "dateWhenLastFacebookWasSentToRandomIdsQueue";
constexpr const char* kActiveStartKey = "dateWhenLastRandomQueueActivePeriodWasStarted";
constexpr const char* kRetrievingStartKey = "dateWhenLastRandomQueueRetrievingPeriodWasStarted";
constexpr const char* kSentCountKey = "randomEventsSentInCurrentRandomQueueActivePeriod";
constexpr const char* kRetrievedCountKey = "randomEventsRetrievedInCurrentRandomQueueRetrieveingPeriod";

std::mutex& slotLock() {
    static std::mutex m;
    return m;
}
ZulFacebookRandomAppUserRequestManager*& slot() {
    static ZulFacebookRandomAppUserRequestManager* manager = nullptr;
    return manager;
}

double now() { return platform::Clock::shared().now(); }

}  // namespace

ZulFacebookRandomAppUserRequestManager& ZulFacebookRandomAppUserRequestManager::getInstance() {
    std::lock_guard guard(slotLock());
    // The path is fixed when the instance is made; a later change of profile goes unseen until
    // resetForTests().
    if (!slot()) slot() = new ZulFacebookRandomAppUserRequestManager(platform::Profile::shared().documents() / kFileName);
    return *slot();
}

void ZulFacebookRandomAppUserRequestManager::resetForTests() {
    std::lock_guard guard(slotLock());
    delete slot();
    slot() = nullptr;
}

ZulFacebookRandomAppUserRequestManager::ZulFacebookRandomAppUserRequestManager(std::filesystem::path file)
    : randomAppUserRequestInfoFilePath_(std::move(file)) {
    retrieveInformationFromFile();
}

// Queued puts hold `this`, so they must finish before the members go.
ZulFacebookRandomAppUserRequestManager::~ZulFacebookRandomAppUserRequestManager() { operationQueue_.drain(); }

bool ZulFacebookRandomAppUserRequestManager::isExchangeableId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    // A leading 'b' settles the matter here: "b7f-2" passes, while "b" alone is too short. A
    // capital 'B' falls through to the digit test and fails.
    if (id[0] == 'b')
        return id.size() >= 2 && std::all_of(id.begin() + 1, id.end(), [](char c) {
                   return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
               });
    return id.size() <= 20 && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// --- The taking-period test --------------------------------------------------------------------------------

bool ZulFacebookRandomAppUserRequestManager::isUserAllowedToGetUser() {
    std::lock_guard lock(lock_);
    return isUserAllowedToGetUserLocked(now());
}

// The caller holds lock_. With a period started at 1000 and 5 takes counted, a request at 87400 is
// refused, since 86400 is not more than the period length; at 87401 a new period starts with a
// count of 0.
bool ZulFacebookRandomAppUserRequestManager::isUserAllowedToGetUserLocked(double time) {
    // 1.
    if (!dateWhenLastRandomQueueRetrievingPeriodWasStarted_) {
        dateWhenLastRandomQueueRetrievingPeriodWasStarted_ = time;
        return true;
    }
    // 2.
    if (time - *dateWhenLastRandomQueueRetrievingPeriodWasStarted_ > kPeriodLength) {
        dateWhenLastRandomQueueRetrievingPeriodWasStarted_ = time;
        randomEventsRetrievedInCurrentRandomQueueRetrievingPeriod_ = 0;
    }
    // 3.
    return randomEventsRetrievedInCurrentRandomQueueRetrievingPeriod_ < maxRandomEventsToBeRetrievedInOneRetrievingPeriod;
}

// --- Take and put --------------------------------------------------------------------------------------

std::optional<std::string> ZulFacebookRandomAppUserRequestManager::getRandomFacebookAppUserIdNotIn(
    const std::optional<std::vector<std::string>>& ids, const std::optional<std::string>& ownId) {
    const std::string url = readHook<RandomAppUserHook>()->queueUrl(kQueueName);
    // 1. Take.
    std::optional<std::string> taken;
    bool consumed = false;
    // Asked once for the whole loop, which is enough because the loop ends at the first taken id.
    if (isUserAllowedToGetUser()) {
        // Each receive uses up an attempt, even when it fails, finds nothing, or brings an id that
        // cannot be used.
        for (int attempt = 0; attempt < kReceiveAttempts && !taken; ++attempt) {
            const auto message = getRandomAppUserMessageFromQueue(url);
            if (!message || message->body.empty()) continue;
            if (!isExchangeableId(message->body)) {
                // Nobody can ever use it: it leaves the queue.
                platform::logLine("Random app users queue: dropped a message that holds no user id");
                if (!message->receiptHandle.empty()) deleteMessageWithReceiptHandle(message->receiptHandle, url);
                continue;
            }
            // An id the caller excludes is not deleted, so it remains for other players.
            if (ids && std::find(ids->begin(), ids->end(), message->body) != ids->end()) continue;
            taken = message->body;
            {
                std::lock_guard lock(lock_);
                // The lock covers just the count, not the queue call that follows.
                ++randomEventsRetrievedInCurrentRandomQueueRetrievingPeriod_;
            }
            if (!message->receiptHandle.empty()) {
                deleteMessageWithReceiptHandle(message->receiptHandle, url);
                // Set once the delete has been requested, whether or not it worked. A message
                // without a receipt handle is counted as taken but does not earn the uncounted put
                // below.
                consumed = true;
            }
        }
    }
    // 2.
    if (!ownId || !isExchangeableId(*ownId)) return taken;
    // 3. Decide the put.
    std::lock_guard lock(lock_);
    const double time = now();
    bool put = false;
    // The very first put is not counted, and saving it also starts the putting period. From an
    // empty file, puts at 0, 61, 122, 183, 244, 305 and 366 s leave the count at 6; at 427 s a put
    // needs a consumed message.
    if (!dateWhenLastFacebookWasSentToRandomIdsQueue_) {
        put = true;
    } else if (time - *dateWhenLastFacebookWasSentToRandomIdsQueue_ <= kPutSpacing) {
        // Saved even if no put follows, because the take above may have raised the retrieved
        // count.
        saveInformationToFileLocked();
        put = consumed;
    } else if (!dateWhenLastRandomQueueActivePeriodWasStarted_) {
        // Reached when the loaded file had a last put date but no period start, since a save fills
        // in both.
        dateWhenLastRandomQueueActivePeriodWasStarted_ = time;
        randomEventsSentInCurrentRandomQueueActivePeriod_ = 1;
        saveInformationToFileLocked();
        put = true;
    } else {
        // The period is renewed before the count is tested, so a full count from an old period
        // cannot block this put.
        if (time - *dateWhenLastRandomQueueActivePeriodWasStarted_ > kPeriodLength) {
            dateWhenLastRandomQueueActivePeriodWasStarted_ = time;
            randomEventsSentInCurrentRandomQueueActivePeriod_ = 0;
        }
        if (randomEventsSentInCurrentRandomQueueActivePeriod_ < maxRandomEventsToBeSentInOneActivePeriod) {
            ++randomEventsSentInCurrentRandomQueueActivePeriod_;
            put = true;
        } else {
            // The period is full: the own id goes in only to replace a message just consumed, and
            // the count stays at 6.
            put = consumed;
        }
        saveInformationToFileLocked();
    }
    // 4. Put.
    if (put) {
        // Recorded when the put is queued, not when it is sent, so a failed send still starts the
        // 60 s spacing. Uncounted puts restart it too.
        dateWhenLastFacebookWasSentToRandomIdsQueue_ = time;
        saveInformationToFileLocked();
        // Id and address are copied, as the caller's strings may be gone by then; sendUserId()
        // takes no lock.
        operationQueue_.async([this, id = *ownId, url] { sendUserId(id, url); });
    }
    // 5.
    return taken;
}

std::optional<platform::CloudQueueMessage> ZulFacebookRandomAppUserRequestManager::getRandomAppUserMessageFromQueue(
    const std::string& queue) {
    try {
        std::optional<platform::CloudQueueMessage> message;
        // Fills a local by reference, so withSqs must run the call before it returns.
        const auto receive = [&](platform::CloudQueueClient& sqs) { message = sqs.receiveMessage(queue); };
        if (!readHook<RandomAppUserHook>()->withSqs(receive)) {
            platform::logLine("Error getting user id from random app users queue");
            return std::nullopt;
        }
        if (message && message->body.empty()) return std::nullopt;
        return message;
    } catch (const std::exception& failure) {
        // A failure becomes "no message", which costs the caller one attempt instead of ending the
        // take.
        platform::logf("Exception occurred while getting user id from random app users queue (%s)", failure.what());
        return std::nullopt;
    }
}

void ZulFacebookRandomAppUserRequestManager::deleteMessageWithReceiptHandle(const std::string& receiptHandle,
                                                                            const std::string& queue) {
    // Failures are only logged: the id already taken is still returned, though its message may
    // stay in the queue.
    try {
        const auto remove = [&](platform::CloudQueueClient& sqs) { sqs.deleteMessage(queue, receiptHandle); };
        if (!readHook<RandomAppUserHook>()->withSqs(remove))
            platform::logLine("Error deleting message from random facebook app user queue");
    } catch (const std::exception&) {
        platform::logLine("Exception occurred while deleting message from random facebook app user queue");
    }
}

void ZulFacebookRandomAppUserRequestManager::sendUserId(const std::optional<std::string>& userId,
                                                        const std::optional<std::string>& queue) {
    if (!userId || !queue) return;
    // Puts run on the serial queue with nobody to catch for them, so standard exceptions stop
    // here. A failed send is not retried.
    try {
        const auto send = [&](platform::CloudQueueClient& sqs) { sqs.sendMessage(*queue, *userId); };
        if (!readHook<RandomAppUserHook>()->withSqs(send))
            platform::logLine("Error sending user id to random app users queue");
    } catch (const std::exception&) {
        platform::logLine("Exception occurred while sending user id to random app users queue");
    }
}

// --- The bookkeeping file -----------------------------------------------------------------------------------

void ZulFacebookRandomAppUserRequestManager::retrieveInformationFromFile() {
    std::lock_guard lock(lock_);
    // A missing or unreadable file leaves the fields as they are, which at construction means no
    // dates and zero counts.
    if (!std::filesystem::exists(randomAppUserRequestInfoFilePath_)) return;
    const auto read = platform::readPropertyListFile(randomAppUserRequestInfoFilePath_);
    if (!read.ok() || !read.value().isDict()) return;
    const platform::Value& file = read.value();
    auto date = [&](const char* key) -> std::optional<double> {
        const platform::Value& v = file[key];
        // A value of another type counts as unset, so one bad entry does not spoil the rest of the
        // file.
        if (!v.isDate()) return std::nullopt;
        return v.asDate();
    };
    dateWhenLastFacebookWasSentToRandomIdsQueue_ = date(kLastSentKey);
    dateWhenLastRandomQueueActivePeriodWasStarted_ = date(kActiveStartKey);
    dateWhenLastRandomQueueRetrievingPeriodWasStarted_ = date(kRetrievingStartKey);
    if (file[kSentCountKey].isNumber())
        randomEventsSentInCurrentRandomQueueActivePeriod_ = static_cast<std::int32_t>(file[kSentCountKey].asInteger());
    if (file[kRetrievedCountKey].isNumber())
        randomEventsRetrievedInCurrentRandomQueueRetrievingPeriod_ = static_cast<std::int32_t>(file[kRetrievedCountKey].asInteger());
}

void ZulFacebookRandomAppUserRequestManager::saveInformationToFile() {
    std::lock_guard lock(lock_);
    saveInformationToFileLocked();
}

// The caller holds lock_, which also keeps two writers from the file.
void ZulFacebookRandomAppUserRequestManager::saveInformationToFileLocked() {
    const double time = now();
    // All three dates are dereferenced below, so unset ones become the current time. This changes
    // the fields as well: the first save starts the taking and putting periods even if no take was
    // asked for.
    for (auto* date : {&dateWhenLastFacebookWasSentToRandomIdsQueue_, &dateWhenLastRandomQueueActivePeriodWasStarted_,
                       &dateWhenLastRandomQueueRetrievingPeriodWasStarted_})
        if (!*date) *date = time;
    const platform::Value::Dict file{
        {kLastSentKey, platform::Value::date(*dateWhenLastFacebookWasSentToRandomIdsQueue_)},
        {kActiveStartKey, platform::Value::date(*dateWhenLastRandomQueueActivePeriodWasStarted_)},
        {kRetrievingStartKey, platform::Value::date(*dateWhenLastRandomQueueRetrievingPeriodWasStarted_)},
        {kSentCountKey, platform::Value(randomEventsSentInCurrentRandomQueueActivePeriod_)},
        {kRetrievedCountKey, platform::Value(randomEventsRetrievedInCurrentRandomQueueRetrievingPeriod_)},
    };
    // After a failed write the fields in memory still apply, and the next save writes them all
    // again.
    if (!platform::writePropertyListFile(randomAppUserRequestInfoFilePath_, platform::Value(file)))
        platform::logLine("Random app users: the bookkeeping file could not be written");
}
