/*
 * Keeps two maps in step, the group and the test version per test key, and changes them from a
 * fetched JSON document. A request ends in one of the answer methods: a body runs every test
 * through the draw and then saves groups and entity tag together, while a failure schedules a
 * delayed retry. The draw compares the stored version with the document's and picks a group by
 * cumulative shares. Further methods draw groups with built-in odds when none is stored. The
 * connection and the timer both hold this object, so destruction has to detach it from them.
 */
#include "services/remote_config/ZoraduvAROverEvedeza.h"

#include <cstdio>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/run_loop.h"
#include "platform/net/http_client.h"
#include "platform/storage/damaged_file.h"
#include "platform/storage/profile.h"
#include "platform/storage/property_list.h"
#include "services/remote_config/file_server.h"
#include "services/remote_config/json_values.h"
#include "services/analytics/DoroduvOzurOzorevize.h"

namespace {

// A replaceable pointer rather than a static object, because resetForTests swaps the instance.
ZoraduvAROverEvedeza*& abTestSlot() {
    static ZoraduvAROverEvedeza* manager = nullptr;
    return manager;
}

// Event names of the draws: test key -> the name for groups 0, 1, 2, 3.
const std::map<std::string, std::vector<std::string>>& eventNames() {
    // Allocated once and not freed, so references to it stay valid during program exit. A group
    // number is the index into its list, so the order of the names matters.
    static const auto* names = new std::map<std::string, std::vector<std::string>>{
        {"loginMultiplayerTestAB",
         {"AB test: Login Multiplayer Group A (guest)", "AB test: Login Multiplayer Group B (try facebook)",
          "AB test: Login Multiplayer Group C (only facebook)"}},
        {"kABTEST_unlockMultiplayer",
         {"AB test: Unlock Multiplayer Group A (default)", "AB test: Unlock Multiplayer Group B (unlocked)"}},
        {"kABTEST_increaseStarTime",
         {"AB test: Increase Decrease Time Group A (default)", "AB test: Increase Decrease Time Group B (decreased)",
          "AB test: Increase Decrease Time Group C (increased)"}},
        {"kABTEST_shouldUnlockWorld",
         {"AB test: Should Lock World Group A (default)", "AB test: Should Lock World Group B (locked)"}},
        {"kABTEST_notification_chato",
         {"AB test: Local Notification Group A (no notification)",
          "AB test: Local Notification Group B (notification sussa)",
          "AB test: Local Notification Group C (notification hardcore)"}},
        {"kABTEST_request_after_race",
         {"AB test: Send FB Request after Race Group A (not send)", "AB test: Send FB Request after Race Group B (send)"}},
        {"kABTEST_min_level_before_int",
         {"AB test: Min Levels Before Int Group A (default)", "AB test: Min Levels Before Int Group B (conservador)",
          "AB test: Min Levels Before Int Group C (moderate)", "AB test: Min Levels Before Int Group D (aggressive)"}},
        {"kABTEST_min_interval_between_int",
         {"AB test: Min Interval Between Int Group A (default)",
          "AB test: Min Interval Between Int Group B (conservador)",
          "AB test: Min Interval Between Int Group C (moderate)",
          "AB test: Min Interval Between Int Group D (aggressive)"}},
        {"kABTEST_botao_inicial_mult",
         {"AB test: Image Login Group A (multiplayer)", "AB test: Image Login Group B (challenge friends)",
          "AB test: Image Login Group C (play with friends)"}},
        {"kABTEST_musica_menu", {"AB test: Musica Menu Group A (default)", "AB test: Musica Menu Group B (rock)"}},
        {"kABTEST_ghost_bike",
         {"AB test: Ghost Bike Best Time Group A (default:off)", "AB test: Ghost Bike Best Time Group B (default:on)"}},
    };
    return *names;
}

// A truth as stored values read: true, a non-zero number, or a text starting with Y, T or a
// non-zero digit.
bool truthOf(const platform::Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number()) return value.get<double>() != 0.0;
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // Leading blanks, signs and zeros are skipped and the first character left decides: "-01"
        // stops at 1 and is true, "0" leaves nothing and is false, "false" stops at f and is
        // false.
        const size_t first = text.find_first_not_of(" \t\n\r+-0");
        return first != std::string::npos && std::string("YyTt123456789").find(text[first]) != std::string::npos;
    }
    return false;
}

std::map<std::string, int> numbersOf(const platform::Value& dict) {
    std::map<std::string, int> numbers;
    for (const auto& [key, value] : dict.asDict()) numbers[key] = static_cast<int>(value.asInteger());
    return numbers;
}

platform::Value::Dict dictOf(const std::map<std::string, int>& numbers) {
    platform::Value::Dict dict;
    for (const auto& [key, value] : numbers) dict[key] = platform::Value(value);
    return dict;
}

}  // namespace

ZoraduvAROverEvedeza::ZoraduvAROverEvedeza() { load(); }

ZoraduvAROverEvedeza::~ZoraduvAROverEvedeza() {
    // The connection holds this object as its delegate and the retry's callback captures it, so
    // both are withdrawn before the members go; either could otherwise call into a destroyed
    // object.
    AsyncronousConnection::sharedAsyncronousConnection().abandon(this);
    if (retry_) retry_->invalidate();
}

ZoraduvAROverEvedeza& ZoraduvAROverEvedeza::sharedABTestManager() {
    if (abTestSlot() == nullptr) abTestSlot() = new ZoraduvAROverEvedeza();
    return *abTestSlot();
}

void ZoraduvAROverEvedeza::resetForTests() {
    // References obtained earlier from sharedABTestManager dangle after this.
    delete abTestSlot();
    abTestSlot() = new ZoraduvAROverEvedeza();
}

int ZoraduvAROverEvedeza::getTestForTestKey(const std::string& testKey) const {
    // A stored group 0 and a missing group look the same to the caller; code that must tell them
    // apart looks the key up in the map itself.
    const auto found = dictionaryOfTestsGroup_.find(testKey);
    return found == dictionaryOfTestsGroup_.end() ? 0 : found->second;
}

// ---- The request ----

bool ZoraduvAROverEvedeza::isRequestRunning() const { return requestRunning_; }

void ZoraduvAROverEvedeza::updateInformationFromServer() {
    if (requestRunning_) return;
    // Set before the call, so that an answer arriving during it would still clear the flag.
    requestRunning_ = true;
    AsyncronousConnection::sharedAsyncronousConnection().httpRequest(
        remote_config::fileServerURL("/vantoro/ab.json"), eTagSaved_, this);
}

// Held apart from the saved tag until the document has been processed. Saving it at once would let
// a document that failed to parse count as already seen, and the next request would be conditional
// on it.
void ZoraduvAROverEvedeza::eTagReceived(const std::string& eTag) { pendingETag_ = eTag; }

// Ends the request without touching groups or tag and without scheduling a retry.
void ZoraduvAROverEvedeza::responseLocationReceived(const std::string&) { requestRunning_ = false; }

void ZoraduvAROverEvedeza::dataReceived(const std::optional<std::string>& data) {
    // Cleared first, so that none of the early returns below blocks later requests.
    requestRunning_ = false;
    // 1. No body: nothing changed (also the answer to an unchanged document).
    if (!data) return;
    // 2.
    std::optional<platform::Json> document = platform::parseJson(*data, "the A/B document");
    // The saved tag stays that of the last processed document, so the next request can still fetch
    // a replacement.
    if (!document || !document->is_object()) {
        platform::logLine("A/B tests: the document is not a JSON object; ignored");
        return;
    }
    // 3. Every test.
    for (const auto& [testKey, test] : document->items()) {
        if (!test.is_object()) {
            platform::logf("A/B tests: test \"%s\" is not an object; skipped", testKey.c_str());
            continue;
        }
        // Defaults for absent members: version 0, no reset, and a null in place of the shares,
        // with which a draw ends in group 0.
        const platform::Json none;
        const auto percentage = test.find("percentage");
        const auto reset = test.find("reset");
        const auto version = test.find("version");
        processGroupForTest(testKey, version == test.end() ? 0 : remote_config::intValueOf(*version),
                            reset != test.end() && truthOf(*reset), percentage == test.end() ? none : *percentage);
    }
    // 4.
    eTagSaved_ = pendingETag_;
    // With no tag pending, the assignment above has cleared the saved tag as well. Emptying the
    // pending one keeps it from being given to a later document that brings none.
    pendingETag_.reset();
    // One save covers all tests of the document, as processGroupForTest changes only memory.
    save();
}

void ZoraduvAROverEvedeza::noInformationReturned() {
    requestRunning_ = false;
    if (retry_ && retry_->isValid()) return;  // one retry at a time
    // The limits are applied before the wait and the doubling after it, so successive waits run 2,
    // 4, 8 up to 512, then 1024 is cut to 600 and the wait stays there. The lower limit matters
    // because doubling would never move a zero.
    if (retryDelay_ <= 1) retryDelay_ = 2;
    if (retryDelay_ > 600) retryDelay_ = 600;
    retry_ = platform::RunLoop::main().after(retryDelay_, [this] { updateInformationFromServer(); });
    retryDelay_ *= 2;
}

std::optional<double> ZoraduvAROverEvedeza::pendingRetryTime() const {
    if (!retry_ || !retry_->isValid()) return std::nullopt;
    return retry_->fireTime();
}

// ---- The draw ----

void ZoraduvAROverEvedeza::processGroupForTest(const std::string& testKey, int version, bool resetTest,
                                               const platform::Json& percentages) {
    const auto group = dictionaryOfTestsGroup_.find(testKey);
    const auto stored = currentTestVersion_.find(testKey);
    // A missing version counts as -1, older than version 0, so a group stored by drawOwnTest
    // without a version can still be redrawn when the document asks for a reset.
    const int storedVersion = stored == currentTestVersion_.end() ? -1 : stored->second;
    if (group == dictionaryOfTestsGroup_.end()) {
        // 1.
        if ((!newUserOfApp_ && !resetTest) || storedVersion >= version) {
            // Settles the test without a draw or an event. From then on the key has a group, so
            // only a newer version with a reset can change it.
            dictionaryOfTestsGroup_[testKey] = 0;
            currentTestVersion_[testKey] = version;
            return;
        }
    } else if (storedVersion >= version || !resetTest) {
        // 2.
        return;
    }
    // 3. The draw.
    const int r = getARandomNumber(100);
    // Stays 0 when the shares do not reach r or are not an object; no event is sent then.
    int drawn = 0;
    // Wider than int, so that adding large shares does not overflow.
    long long sum = 0;
    if (percentages.is_object()) {
        for (const auto& [name, share] : percentages.items()) {
            sum += remote_config::intValueOf(share);
            // Each share extends the range covered so far. With shares 30 for "1" and 20 for "2",
            // in that order, r from 1 to 30 gives group 1, 31 to 50 gives group 2, and 51 to 100
            // gives group 0.
            if (r <= sum) {
                drawn = remote_config::intValueOfText(name);
                sendEventToAnalyticsByKey(testKey, drawn, version);
                break;
            }
        }
    }
    // 4.
    dictionaryOfTestsGroup_[testKey] = drawn;
    currentTestVersion_[testKey] = version;
}

void ZoraduvAROverEvedeza::sendEventToAnalyticsByKey(const std::string& key, int group, int version) const {
    const auto names = eventNames().find(key);
    // The sign is checked before the cast, which would turn a negative group into a huge index. A
    // group past the list, such as 2 for kABTEST_musica_menu, gets the generic text below.
    if (names != eventNames().end() && group >= 0 && group < static_cast<int>(names->second.size())) {
        sendEvent(names->second[static_cast<size_t>(group)], version);
        return;
    }
    // Test keys come from the document and have no length limit here; snprintf cuts a longer text
    // to 511 characters.
    char event[512];
    std::snprintf(event, sizeof event, "AB test: %s ; Group: %d", key.c_str(), group);
    sendEvent(event, version);
}

void ZoraduvAROverEvedeza::sendEvent(const std::string& event, int withParametersVersion) const {
    DoroduvOzurOzorevize::sendEvent(event, platform::Json{{"version", withParametersVersion}});
}

std::uint32_t ZoraduvAROverEvedeza::random32() { return (random_ ? *random_ : platform::Random::shared()).next32(); }

int ZoraduvAROverEvedeza::getARandomNumber(int n) {
    if (n < 1) return 0;
    // Splits the 32-bit range into n + 1 equal buckets and rejects bucket 0 and the remainder,
    // which a plain modulo would spread unevenly. For n = 100 a bucket holds 42524428 values;
    // quotients 1 to 100 are kept, while 0 and the last 68 values (quotient 101) are drawn again.
    // The arithmetic is 64-bit because 2^32 does not fit in 32 bits.
    const std::uint64_t bucket = (std::uint64_t{1} << 32) / (static_cast<std::uint64_t>(n) + 1);
    std::uint64_t r = 0;
    do {
        r = random32() / bucket;
    } while (r < 1 || r > static_cast<std::uint64_t>(n));
    return static_cast<int>(r);
}

// ---- The game's own draws ----

int ZoraduvAROverEvedeza::drawOwnTest(const std::string& key, int group) {
    // Leaves currentTestVersion_ alone, so the document's version rules still apply to this key
    // afterwards.
    dictionaryOfTestsGroup_[key] = group;
    save();
    return group;
}

int ZoraduvAROverEvedeza::getTestLoginType() {
    const std::string key = "loginMultiplayerTestAB";
    if (dictionaryOfTestsGroup_.count(key)) return getTestForTestKey(key);
    const std::uint32_t r = random32();
    // One number decides both conditions. Of the 20 remainders, 0 and 1 give group 2, the nine
    // other odd ones group 1 and the nine other even ones group 0: 10, 45 and 45 percent. So 21
    // gives 2, 23 gives 1 and 24 gives 0. Players who are not new get 0.
    const int group = newUserOfApp_ && r % 20 < 2 ? 2 : newUserOfApp_ && r % 2 == 1 ? 1 : 0;
    // A group other than 0 implies a new player, so others are stored in group 0 without an event.
    if (group != 0 || newUserOfApp_) sendEventToAnalyticsByKey(key, group, 0);
    return drawOwnTest(key, group);
}

int ZoraduvAROverEvedeza::getTestUnlockMultiplayer() {
    const std::string key = "kABTEST_unlockMultiplayer";
    if (dictionaryOfTestsGroup_.count(key)) return getTestForTestKey(key);
    // One new player in 100 gets group 1. For others the condition stops early and no random
    // number is consumed.
    return drawOwnTest(key, newUserOfApp_ && random32() % 100 == 0 ? 1 : 0);
}

int ZoraduvAROverEvedeza::getTestIncreaseDecreaseStarTime() {
    const std::string key = "kABTEST_increaseStarTime";
    if (dictionaryOfTestsGroup_.count(key)) return getTestForTestKey(key);
    const std::uint32_t r = random32() % 20;
    // Remainder 0 gives group 2 and 1 gives group 1, so each takes one new player in 20.
    return drawOwnTest(key, newUserOfApp_ && r == 0 ? 2 : newUserOfApp_ && r == 1 ? 1 : 0);
}

// Also true for a player without a stored group, since that reads as 0.
bool ZoraduvAROverEvedeza::shouldLockWorlds() const { return getTestForTestKey("kABTEST_lockWorld") == 0; }

std::string ZoraduvAROverEvedeza::getABTestsUserInfoAsString() const {
    auto versionOf = [this](const std::string& key) {
        const auto found = currentTestVersion_.find(key);
        return found == currentTestVersion_.end() ? 0 : found->second;
    };
    const std::string interval = "kABTEST_min_interval_between_int", level = "kABTEST_min_level_before_int";
    // Group 2 at version 3 for the interval test and nothing stored for the level test give
    // "_T0G2V3-T1G0V0"; a missing version shows as 0 here, not as the -1 used in the draw.
    return "_T0G" + std::to_string(getTestForTestKey(interval)) + "V" + std::to_string(versionOf(interval)) + "-T1G" +
           std::to_string(getTestForTestKey(level)) + "V" + std::to_string(versionOf(level));
}

// ---- Persistence ----

std::filesystem::path ZoraduvAROverEvedeza::filePath() { return platform::Profile::shared().documents() / "abtest.plist"; }

void ZoraduvAROverEvedeza::reset() {
    // Clears memory only; the file keeps its content until the next save. The tag has to go with
    // the groups, or an unchanged document would be answered without a body and no group would be
    // drawn.
    dictionaryOfTestsGroup_.clear();
    currentTestVersion_.clear();
    eTagSaved_.reset();
}

void ZoraduvAROverEvedeza::load() {
    std::error_code error;
    // The error_code form does not throw; a path that cannot be examined counts as absent.
    if (!std::filesystem::exists(filePath(), error)) {
        reset();
        return;
    }
    platform::Result<platform::Value> stored = platform::readPropertyListFile(filePath());
    if (!stored || !stored->isDict()) {
        // Kept aside, so that the next save does not write over what may still be recovered.
        platform::logLine("A/B tests: abtest.plist cannot be read; starting without groups");
        platform::moveDamagedFileAside(filePath(), "A/B tests");
        reset();
        return;
    }
    dictionaryOfTestsGroup_ = numbersOf((*stored)["dictionaryOfTestsGroup"]);
    currentTestVersion_ = numbersOf((*stored)["currentTestVersion"]);
    const platform::Value& tag = (*stored)["eTagSaved"];
    eTagSaved_ = tag.isString() ? std::optional<std::string>(tag.asString()) : std::nullopt;
}

void ZoraduvAROverEvedeza::save() const {
    platform::Value::Dict file{{"dictionaryOfTestsGroup", dictOf(dictionaryOfTestsGroup_)},
                               {"currentTestVersion", dictOf(currentTestVersion_)}};
    if (eTagSaved_) file["eTagSaved"] = *eTagSaved_;
    // A failed write is only logged. The groups stay in memory, and the next save writes the
    // complete state again.
    if (!platform::writePropertyListFile(filePath(), platform::Value(std::move(file)))) {
        platform::logLine("A/B tests: abtest.plist could not be written");
    }
}
