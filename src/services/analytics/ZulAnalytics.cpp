/*
 * Turns tagged events, screens and session changes into records in a local store and sends them in
 * numbered batches. Recording runs as blocks on the work queue, which owns the store and the
 * session fields, so those need no lock. performUpload runs on the upload queue and steps onto the
 * work queue through syncWork: once to cut and read the batches, again after the answer to delete
 * them. startSession has to come first: until it has run, no session opens and no batch is made.
 * Identifiers are restored from the keychain at first access and copied back at the end of an
 * upload.
 */
#include "services/analytics/ZulAnalytics.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/core/calendar.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/data/transaction.h"
#include "platform/device/device_identifier.h"
#include "platform/device/device_profile.h"
#include "platform/device/settings.h"
#include "platform/net/http_client.h"
#include "platform/services/pasteboard.h"
#include "platform/storage/keychain.h"
#include "platform/storage/profile.h"
#include "services/analytics/analytics_exception.h"
#include "services/analytics/zul_analytics_device.h"
#include "services/analytics/zul_analytics_upload.h"

namespace {

using zul_analytics::FlowEntry;

// Guards the pointer in sharedSlot(); the slot is read or changed only with this held.
std::mutex gSharedMutex;
ZulAnalytics*& sharedSlot() {
    static ZulAnalytics* client = nullptr;
    return client;
}

// Seconds since 1970.
double unixNow() { return platform::calendarNow() + platform::kReferenceDateUnixSeconds; }
// Rounds down, not towards zero: 1.9 gives 1 and -0.5 gives -1, where the cast alone would give 0.
std::int64_t whole(double seconds) { return static_cast<std::int64_t>(std::floor(seconds)); }

std::string newUuid() {
    std::string uuid = platform::makeRandomUuid();
    // The step through unsigned char is needed because tolower is undefined for negative char
    // values.
    for (char& c : uuid) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return uuid;
}

// "yyyy-MM-dd" of a time in the device's time zone.
std::string localDay(double unixSeconds) {
    const platform::DateParts d = platform::localDateParts(unixSeconds - platform::kReferenceDateUnixSeconds,
                                                           platform::DeviceProfile::current().timeZone);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

std::string jsonText(const platform::Json& dictionary, const char* name) {
    // A missing name and a value that is not a string both read as "", which the callers take as
    // "not there".
    auto it = dictionary.find(name);
    return (it != dictionary.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

}  // namespace

ZulAnalytics& ZulAnalytics::shared() {
    std::lock_guard lock(gSharedMutex);
    ZulAnalytics*& client = sharedSlot();
    if (client == nullptr) client = new ZulAnalytics();
    return *client;
}

void ZulAnalytics::resetForTests() {
    ZulAnalytics* old = nullptr;
    {
        // The lock covers the swap only. The wait comes after it, so queued work that calls
        // shared() meanwhile cannot block against this thread.
        std::lock_guard lock(gSharedMutex);
        std::swap(old, sharedSlot());
    }
    if (old != nullptr) old->waitUntilIdle();
    delete old;
}

ZulAnalytics::ZulAnalytics()
    : work_(std::make_unique<platform::SerialQueue>("ZulAnalytics work")),
      upload_(std::make_unique<platform::SerialQueue>("ZulAnalytics upload")),
      sessionOpen_(std::make_unique<platform::SerialQueue>("ZulAnalytics session open")) {
    sessionOpen_->suspend();
    // First block on the work queue, so whatever is queued later finds the store already opened,
    // or failed to open and closed.
    queueWork([this] { openStore(); });
}

ZulAnalytics::~ZulAnalytics() {
    // Set before any queue goes: session-open work that still gets to run while its queue is torn
    // down sees it and returns without calling its function.
    closing_ = true;
    // Queues go in reverse order: held session-open work first, then uploads, then the work.
    sessionOpen_.reset();
    // Has to go before work_, because a running performUpload still calls syncWork, which uses
    // work_.
    upload_.reset();
    work_.reset();
}

std::string ZulAnalytics::keychainItemName() {
    return platform::DeviceProfile::current().bundleIdentifier + ".nuvel.keychain";
}

std::filesystem::path ZulAnalytics::storeFile() {
    return platform::Profile::shared().root() / "Library" / "Application Support" / "ZulAnalytics" /
           "ZulAnalytics.sqlite";
}

void ZulAnalytics::openStore() {
    // When the store cannot be opened, installId_ stays empty and the later steps stop at their
    // own isOpen() or sessionIsOpen_ checks.
    if (!store_.open(storeFile())) return;
    if (auto id = store_.info("installId"); id && !id->empty()) {
        installId_ = *id;
    } else {
        installId_ = newUuid();
        store_.setInfo("installId", installId_);
    }
    if (store_.wasCreated() || !store_.info("createdAt")) {
        store_.setInfo("createdAt", std::to_string(whole(unixNow())));
        // A social-network install attribution is read once, when the store is first made.
        if (auto attribution = platform::Pasteboard::string("fb_app_attribution"); attribution && !attribution->empty()) {
            store_.setInfo("fbAttribution", *attribution);
        }
    }
    storeCreated_ = store_.infoInteger("createdAt");
    attribution_ = store_.info("fbAttribution");
    // Decided once per run and handed to each upload request. It stays true for the run even after
    // the attribution has been delivered; the next run finds no "fbAttribution" and starts with
    // false.
    delaySession_ = attribution_.has_value();
    optedOut_ = store_.info("optedOut").value_or("0") == "1";
}

void ZulAnalytics::whenSessionOpen(std::function<void()> work) {
    sessionOpen_->async([this, work = std::move(work)] {
        if (!closing_) work();
    });
}

void ZulAnalytics::waitUntilIdle() {
    // The first drain finishes the records asked for so far, the second the uploads that read
    // them, and the third whatever reached the work queue while those uploads ran.
    work_->drain();
    upload_->drain();
    work_->drain();
}

std::map<std::string, std::string> ZulAnalytics::identifiers() {
    std::map<std::string, std::string> all;
    syncWork([&] {
        if (!store_.isOpen()) return;
        for (auto& [name, value] : store_.identifiers()) all[name] = value;
    });
    return all;
}

bool ZulAnalytics::isSessionOpen() {
    bool open = false;
    syncWork([&] { open = sessionIsOpen_; });
    return open;
}

// --- Sessions ----------------------------------------------------------------------------------

void ZulAnalytics::startSession(const std::string& appKey) {
    if (appKey.empty()) throw AnalyticsException("Invalid ZulAnalytics App Key", "the application key is empty");
    queueWork([this, appKey] {
        if (!store_.isOpen()) return;
        if (store_.info("appKey") != appKey) store_.setInfo("appKey", appKey);
        appKey_ = appKey;
        initialized_ = true;
        // Goes before openSession because it may restore "dd" from the keychain. In the reverse
        // order addDailyAccess would find no count after a reinstall and put "1" in the session
        // record although the player already had, say, 5 days.
        setFirstAccess();
        openSession();
    });
    // The upload's first syncWork lands behind the block queued above, so the new session's record
    // is already in the store when the batch is cut.
    upload();
}

void ZulAnalytics::openSession() {
    if (!initialized_ || sessionIsOpen_ || optedOut_ || !store_.isOpen()) return;
    // Exactly kMaximumStoreBytes still opens a session. The check is made only here, so a session
    // already open, or one resumed within the timeout, goes on recording.
    if (store_.keptBytes() > kMaximumStoreBytes) {
        platform::logLine("analytics: the event store is full; no session opens until an upload empties it");
        return;
    }
    const double now = unixNow();
    activeDuration_ = 0;
    resumeTime_ = now;
    flowNew_.clear();
    flowOld_.clear();
    screens_.clear();

    platform::Transaction transaction(store_.database());
    bool ok = transaction.isActive();
    if (ok) {
        // The close of the previous session becomes a 'c' record in the same transaction that adds
        // the new 's' record. Either both are stored or the close stays in its slot for the next
        // try.
        if (auto pending = store_.info("pendingClose")) {
            ok = store_.addBlob('c', store_.info("pendingCloseSession").value_or(""), *pending) &&
                 store_.removeInfo("pendingClose") && store_.removeInfo("pendingCloseSession");
        }
    }
    std::optional<double> previousStart;
    if (auto text = store_.info("lastSessionStart"); text && !text->empty()) previousStart = std::atof(text->c_str());
    const std::int64_t number = store_.infoInteger("sessionNumber") + 1;
    const std::string uuid = newUuid();
    char since[32] = "0";
    // Whole seconds between the two session starts: 1000.0 and 1090.4 give "90". With no earlier
    // start it stays "0".
    if (previousStart) std::snprintf(since, sizeof since, "%.0f", now - *previousStart);
    std::string dailyAccess;
    if (ok) {
        char start[32];
        std::snprintf(start, sizeof start, "%.3f", now);
        dailyAccess = addDailyAccess(previousStart);
        ok = store_.setInfo("lastSessionStart", start) && store_.setInfo("sessionNumber", std::to_string(number)) &&
             store_.addBlob('s', uuid, zul_analytics::sessionOpenRecord(uuid, whole(now), number, dailyAccess, since)) &&
             transaction.commit();
    }
    if (!ok) {
        platform::logf("analytics: a session could not be opened: %s", store_.database().lastErrorMessage().c_str());
        return;  // the transaction rolls back
    }
    // Taken over only after the commit, so a failed open leaves sessionIsOpen_ false and no event
    // is recorded under a uuid the store does not hold.
    sessionUuid_ = uuid;
    sessionStart_ = now;
    sessionIsOpen_ = true;
}

// Returns the new count of days with a session, or "" when this session adds none. No stored count
// gives "1". A stored "4" becomes "5" when the previous session began on another local day, even
// if that was 23:50 and it is now 00:10. A stored count without a previous start, as after a
// keychain restore, is left alone. openSession must have set resumeTime_ to the current time
// before the call.
std::string ZulAnalytics::addDailyAccess(const std::optional<double>& previousStart) {
    const std::optional<std::string> stored = store_.identifier("dd");
    std::int64_t count = 1;
    if (stored) {
        if (!previousStart || localDay(resumeTime_) == localDay(*previousStart)) return "";
        count = std::strtoll(stored->c_str(), nullptr, 10) + 1;
    }
    const std::string text = std::to_string(count);
    store_.setIdentifier("dd", text);
    return text;
}

void ZulAnalytics::closeSession() {
    queueWork([this] { closeNow(); });
}

void ZulAnalytics::closeNow() {
    if (!sessionIsOpen_) return;
    const double now = unixNow();
    closeTime_ = now;
    // Adds only the stretch since the last open or resume. Opened at 100 s, closed at 130, resumed
    // at 140 and closed at 160, the session counts 30 + 20 = 50 s; the 10 s pause is left out.
    activeDuration_ += now - resumeTime_;
    const std::string record = zul_analytics::sessionCloseRecord(sessionUuid_, newUuid(), whole(sessionStart_),
                                                                 whole(activeDuration_), whole(now), screens_);
    // One slot: a later close of the same session replaces it.
    if (!store_.setInfo("pendingClose", record) || !store_.setInfo("pendingCloseSession", sessionUuid_)) {
        platform::logLine("analytics: the session's close could not be kept");
    }
    sessionIsOpen_ = false;
}

void ZulAnalytics::resumeSession() {
    queueWork([this] { resumeNow(); });
}

void ZulAnalytics::resumeNow() {
    if (sessionIsOpen_ || optedOut_) return;
    const double now = unixNow();
    // Both fields live in memory only, so after a relaunch a new session opens. A pause of 14.9 s
    // resumes the old session, one of 15.0 s does not. The "pendingClose" entry is left in place:
    // the next close overwrites it, and if the process ends before that, the next session open
    // still finds a close to store.
    if (!sessionUuid_.empty() && closeTime_ && now - *closeTime_ < kSessionTimeout) {
        resumeTime_ = now;
        store_.removeLatestBlob('c', sessionUuid_);
        store_.removeLatestBlob('f', sessionUuid_);
        sessionIsOpen_ = true;
    } else {
        openSession();
    }
    // Cleared on both paths. If openSession refused, the next resume tries a new session again
    // instead of reviving the old one.
    closeTime_.reset();
}

// --- Events and identifiers ---------------------------------------------------------------------

void ZulAnalytics::tagEvent(const std::string& name, const platform::Json& attributes,
                            std::optional<double> valueIncrease) {
    const double at = unixNow();  // the event's time is when it happened, not when it is written
    if (valueIncrease) {  // a purchase changes the purchase sum with its record: its own write
        queueWork([this, name, attributes, valueIncrease, at] { tagNow(name, attributes, valueIncrease, at); });
        return;
    }
    // The group is made and its write queued under one lock, so no other thread can slip work in
    // between. Three events tagged before the queue gets there share a single write.
    std::lock_guard lock(groupMutex_);
    if (!openGroup_) {
        openGroup_ = std::make_shared<EventGroup>();
        work_->async([this, group = openGroup_] { writeEventGroup(group); });
    }
    openGroup_->push_back({name, attributes, at});
}

void ZulAnalytics::closeEventGroup() {
    std::lock_guard lock(groupMutex_);
    openGroup_.reset();
}

void ZulAnalytics::queueWork(std::function<void()> work) {
    // Closing the group first keeps the order of calls: for event A, a screen, then event B, B
    // starts a new group behind the screen's block instead of joining A's, which is written before
    // it.
    closeEventGroup();
    work_->async(std::move(work));
}

void ZulAnalytics::syncWork(const std::function<void()>& work) {
    closeEventGroup();
    work_->sync(work);
}

void ZulAnalytics::writeEventGroup(const std::shared_ptr<EventGroup>& group) {
    EventGroup events;
    {
        // The events are taken out and the group detached under one lock; otherwise tagEvent could
        // still add to a group already emptied, and that event would be lost. The comparison
        // leaves a newer group open when this one was closed earlier.
        std::lock_guard lock(groupMutex_);
        if (openGroup_ == group) openGroup_.reset();
        events = std::move(*group);
    }
    if (events.size() == 1) {
        tagNow(events.front().name, events.front().attributes, std::nullopt, events.front().at);
        return;
    }
    const std::size_t flowBefore = flowNew_.size();
    platform::Transaction transaction(store_.database());
    for (const PendingEvent& event : events) tagNow(event.name, event.attributes, std::nullopt, event.at);
    if (transaction.isActive() && !transaction.commit()) {
        platform::logLine("analytics: events could not be stored");
        // tagNow has already added flow entries for events that are now rolled back, so the list
        // is cut to its old length: with 4 before and 3 events tagged, 7 goes back to 4.
        flowNew_.resize(flowBefore);
    }
}

void ZulAnalytics::tagNow(const std::string& name, const platform::Json& attributes,
                          std::optional<double> valueIncrease, double at) {
    // Runs on the work queue, so the session that counts is the one open when the block runs,
    // while `at` keeps the moment of the call.
    if (!sessionIsOpen_ || name.empty()) return;
    // The record and the purchase sum change together; a plain event is one insert.
    std::optional<platform::Transaction> transaction;
    if (valueIncrease) transaction.emplace(store_.database());
    std::optional<std::string> sumBefore;
    std::string value = "0.00";
    bool ok = !transaction || transaction->isActive();
    if (ok && valueIncrease) {
        // The record carries the sum before this purchase and the purchase's value; the store gets
        // the new sum. With "4.99" stored and a value of 1.99, the record holds "4.99" and "sv"
        // becomes 6.98. A plain event has no sum and the value "0.00".
        sumBefore = store_.identifier("sv").value_or("0.0");
        value = zul_analytics::moneyText(*valueIncrease);
        const float sum = static_cast<float>(std::atof(sumBefore->c_str())) + static_cast<float>(*valueIncrease);
        ok = store_.setIdentifier("sv", zul_analytics::moneyText(sum));
    }
    ok = ok &&
         store_.addBlob('e', sessionUuid_,
                        zul_analytics::eventRecord(newUuid(), appKey_, sessionUuid_, name, sumBefore, value,
                                                   whole(at), attributes.is_object() ? attributes : nullptr)) &&
         (!transaction || transaction->commit());
    if (!ok) {
        platform::logLine("analytics: an event could not be stored");
        return;
    }
    // Reached only once the record is stored, so the flow does not list an event whose insert
    // failed.
    flowNew_.push_back({'e', name});
}

void ZulAnalytics::sendItemPurchased(const std::string& productId, const platform::Json& attributes,
                                     std::optional<double> value, const std::optional<std::string>& localCurrency) {
    platform::Json all = attributes.is_object() ? attributes : platform::Json::object();
    all["i"] = productId;
    if (localCurrency) {
        all["lc"] = *localCurrency;
    } else {
        // An entry the caller put under "lc" is removed when no currency is given, and "v"
        // likewise without a value, so these keys hold only what came through the arguments.
        all.erase("lc");
    }
    if (value) {
        all["v"] = *value;
    } else {
        all.erase("v");
    }
    tagEvent("iap", all, value);
}

void ZulAnalytics::tagScreen(const std::string& name) {
    queueWork([this, name] {
        if (!sessionIsOpen_ || name.empty()) return;
        // A screen makes no record of its own. It waits in memory, in flowNew_ for the next
        // batch's flow record and in screens_ for the session's close record.
        flowNew_.push_back({'s', name});
        screens_.push_back(name);
    });
}

void ZulAnalytics::setValueForIdentifier(const std::string& name, const std::string& value) {
    if (name.empty()) return;
    queueWork([this, name, value] {
        if (store_.isOpen()) store_.setIdentifier(name, value);
    });
}

void ZulAnalytics::setRecoverableIdentifiers(std::vector<std::string> names) {
    // Has to be queued before startSession to matter: setFirstAccess reads the list only while the
    // store has no "activation_date".
    queueWork([this, names = std::move(names)] { recoverable_ = names; });
}

// --- Keychain and first access ------------------------------------------------------------------

platform::Json ZulAnalytics::getIdentifiersDictionaryFromKeychain() {
    std::lock_guard lock(keychainMutex_);
    const std::optional<std::string> text = platform::Keychain::shared().get(keychainItemName());
    // No item, text that does not parse and JSON that is not an object all give an empty object,
    // so the caller goes on as if nothing had been kept.
    if (!text) return platform::Json::object();
    std::optional<platform::Json> dictionary = platform::parseJson(*text, "analytics keychain item");
    return (dictionary && dictionary->is_object()) ? *dictionary : platform::Json::object();
}

void ZulAnalytics::saveKeychainDictionary(const platform::Json& dictionary) {
    std::lock_guard lock(keychainMutex_);
    platform::Keychain::shared().set(keychainItemName(), platform::writeJson(dictionary));
}

void ZulAnalytics::recoverIdentifiersFromKeychain(const platform::Json& dictionary) {
    std::vector<std::string> names = {"dd", "sv"};
    names.insert(names.end(), recoverable_.begin(), recoverable_.end());
    for (const std::string& name : names) {
        const std::string value = jsonText(dictionary, name.c_str());
        // Empty values are skipped because setting an identifier to "" deletes it; a name the
        // keychain lacks leaves the store as it is.
        if (!value.empty()) store_.setIdentifier(name, value);
    }
}

void ZulAnalytics::setFirstAccess() {
    if (!store_.isOpen()) return;
    // A stored "activation_date" marks first access as done, so the keychain is read only for a
    // store that lacks it.
    if (store_.identifier("activation_date")) {
        if (!store_.identifier("fiu")) store_.setIdentifier("fiu", installId_);
        return;
    }
    const platform::Json keychain = getIdentifiersDictionaryFromKeychain();
    std::string activation = jsonText(keychain, "activation_date");
    std::string firstInstall;
    if (!activation.empty()) {
        // An earlier install on this machine: its first access and first install id carry on.
        firstInstall = jsonText(keychain, "fiu");
        // Besides marking the player as not new, this makes prepareBatches number the first batch
        // 2.
        installUser_ = false;
        recoverIdentifiersFromKeychain(keychain);
    } else {
        // Nothing in the keychain: a new player gets today's UTC day, an older one the fixed day
        // 1970-01-01. The flag must therefore be set before the block queued by startSession runs.
        activation = installUser_ ? platform::utcDay(platform::calendarNow()) : "1970-01-01";
    }
    if (firstInstall.empty()) firstInstall = installId_;
    store_.setIdentifier("activation_date", activation);
    store_.setIdentifier("fiu", firstInstall);
}

void ZulAnalytics::persistIdentifiersInKeychain() {
    if (!store_.isOpen()) return;
    // Starts from what the keychain holds and writes the store's values over it, so names found
    // only in the keychain are kept.
    platform::Json dictionary = getIdentifiersDictionaryFromKeychain();
    for (const auto& [name, value] : store_.identifiers()) dictionary[name] = value;
    saveKeychainDictionary(dictionary);
}

// --- Uploads -----------------------------------------------------------------------------------

void ZulAnalytics::upload() {
    upload_->async([this] { performUpload(); });
}

// Writes the flow so far and puts the records not yet in a batch under the next number, in one
// transaction. False means nothing was assigned: the number is not used up and flowNew_ keeps its
// entries for the next upload.
bool ZulAnalytics::prepareBatches() {
    platform::Transaction transaction(store_.database());
    bool ok = transaction.isActive();
    if (ok && !flowNew_.empty()) {
        ok = store_.addBlob('f', sessionUuid_,
                            zul_analytics::flowRecord(newUuid(), whole(sessionStart_), flowNew_, flowOld_));
    }
    if (ok && store_.hasUnassignedBlobs()) {
        // A stored number of 4 gives 5. With none stored the first batch is 1 for a new player and
        // 2 otherwise, and counting goes on from there.
        std::int64_t seq = store_.infoInteger("uploadNumber") + 1;
        // An installation that was there before this client numbers its first batch 2.
        if (seq == 1 && !installUser_) ++seq;
        const std::string header =
            zul_analytics::headerRecord(seq, storeCreated_, newUuid(),
                                        zul_analytics::currentDeviceAttributes(installId_, appKey_),
                                        store_.identifiers());
        ok = store_.setInfo("uploadNumber", std::to_string(seq)) && store_.assignBatch(seq, header);
    }
    if (!ok || !transaction.commit()) {
        platform::logf("analytics: a batch could not be prepared: %s", store_.database().lastErrorMessage().c_str());
        return false;
    }
    // Moved only after the commit. Later flow records of this session get these entries as the old
    // part, next to the new ones.
    flowOld_.insert(flowOld_.end(), flowNew_.begin(), flowNew_.end());
    flowNew_.clear();
    return true;
}

void ZulAnalytics::performUpload() {
    if (uploading_) return;
    uploading_ = true;
    zul_analytics::Store::Upload pending;
    std::string appKey, installId;
    bool delayed = false;
    // Copies what the request needs, so the network call below runs off the work queue and events
    // go on being recorded meanwhile.
    syncWork([&] {
        if (!initialized_ || !store_.isOpen() || !prepareBatches()) return;
        pending = store_.pendingUpload();
        appKey = appKey_;
        installId = installId_;
        delayed = delaySession_;
    });
    const std::string domain = platform::Settings::shared().string("analyticsServerDomain");
    if (!pending.body.empty() && !domain.empty()) {
        std::optional<platform::HttpRequest> request =
            zul_analytics::uploadRequest(domain, appKey, installId, pending.body, whole(unixNow()), delayed);
        if (request) {
            const platform::HttpResponse response = platform::HttpClient::shared().perform(*request);
            const bool ended = zul_analytics::answerEndsBatches(response);
            if (!ended) {
                platform::logf("analytics: upload not taken (status %d, error %d); %zu batches kept for later",
                               response.status, response.error, pending.batches.size());
            }
            syncWork([&] {
                // Only the batches read before the request are deleted; records added while it ran
                // are in none of them and wait for the next upload. If the process ends before
                // this point, the batches are still stored and are sent again.
                if (ended && !store_.deleteBatches(pending.batches)) {
                    platform::logLine("analytics: sent batches could not be removed");
                }
                store_.compactIfNeeded();
            });
        }
    }
    std::optional<std::string> attribution;
    std::int64_t created = 0;
    syncWork([&] {
        persistIdentifiersInKeychain();
        attribution = attribution_;
        created = storeCreated_;
    });
    if (attribution && !domain.empty() && !appKey.empty()) {
        const platform::HttpResponse answer = platform::HttpClient::shared().perform(
            zul_analytics::attributionRequest(domain, appKey, *attribution, created, std::nullopt, installId));
        // A 404 settles the attribution as well as a 200 does; a 503 or a failed transfer keeps it
        // for the next upload. Both copies go, since the stored one would be read again at the
        // next launch.
        if (!answer.failed() && answer.status != 0 && (answer.status < 500 || answer.status > 599)) {
            syncWork([&] {
                attribution_.reset();
                store_.removeInfo("fbAttribution");
            });
        }
    }
    uploading_ = false;
}
