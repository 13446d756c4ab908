// ZoraduvAROverEvedeza: the A/B tests. Puts the player into the test groups that the maker's
// A/B document ("/vantoro/ab.json" on the file server) defines, keeps them in "abtest.plist"
// (Documents), reports each draw to analytics, and answers the player's group for a test key
// (0: no group).
//
// The document has one member per test key: {"percentage": {"<group>": <share>, ...},
// "reset": <truth>, "version": <integer>}. Groups are drawn once per test version: a stored
// group only changes when a newer version asks for a reset, and players who are not new to the
// game get group 0 unless the test asks for a reset. The document is fetched with the entity tag
// of the last one processed, so an unchanged document costs nothing. A failed request is tried
// again after 2, 4, 8 ... seconds, at most 600, with one retry pending at a time.
//
// Loading the stored groups sends no request: the shell asks at every activation
// (updateInformationFromServer), and readers of the groups (the level end in a headless race,
// for one) never touch the network.
//
// Main thread only: the request's answers and the retry timer run on the main run loop.
#pragma once
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/data/json.h"
#include "base/AsyncronousConnection.h"

namespace platform {
class HttpTask;
class Random;
class Timer;
}  // namespace platform

class ZoraduvAROverEvedeza : public AsyncronousConnectionDelegate {
public:
    // The shared manager, made on first use: its groups are loaded from "abtest.plist".
    static ZoraduvAROverEvedeza& sharedABTestManager();
    // A new shared manager, as at the next start, loaded from the current profile; the request
    // and retry of the old one are withdrawn. For tests.
    static void resetForTests();

    // Whether this run is the first run of a new install (NO until set).
    void setNewUserOfApp(bool newUser) { newUserOfApp_ = newUser; }
    bool newUserOfApp() const { return newUserOfApp_; }
    // The player's group for the test key; 0 when there is none.
    int getTestForTestKey(const std::string& testKey) const;
    // Requests the document (conditional on the saved tag). A request already running is left
    // to answer.
    void updateInformationFromServer();

    // --- Answers of the request ---
    void dataReceived(const std::optional<std::string>& data) override;
    void eTagReceived(const std::string& eTag) override;
    void responseLocationReceived(const std::string& location) override;
    // Schedules the next try after the retry delay (unless one is pending), then doubles it.
    void noInformationReturned() override;

    // --- Persistence ---
    void load();
    void save() const;
    void reset();
    static std::filesystem::path filePath();

    // The draw for one test of the document.
    void processGroupForTest(const std::string& testKey, int version, bool resetTest, const platform::Json& percentages);
    void sendEventToAnalyticsByKey(const std::string& key, int group, int version) const;
    void sendEvent(const std::string& event, int withParametersVersion) const;
    // A uniformly drawn integer from 1 to n (0 when n < 1).
    int getARandomNumber(int n);

    // Tests the game draws for itself when it has no group yet (nothing calls them now).
    int getTestLoginType();
    int getTestUnlockMultiplayer();
    int getTestIncreaseDecreaseStarTime();
    bool shouldLockWorlds() const;
    std::string getABTestsUserInfoAsString() const;

    const std::map<std::string, int>& dictionaryOfTestsGroup() const { return dictionaryOfTestsGroup_; }
    const std::map<std::string, int>& currentTestVersion() const { return currentTestVersion_; }
    const std::optional<std::string>& eTagSaved() const { return eTagSaved_; }
    // Whether a request has been sent and not answered yet.
    bool isRequestRunning() const;
    // The delay the next failure will wait, seconds.
    int retryDelay() const { return retryDelay_; }
    // The pending retry's due time on the run loop clock, or nothing.
    std::optional<double> pendingRetryTime() const;
    // The random source of the draws (not owned); nullptr: the shared one.
    void setRandomSource(platform::Random* random) { random_ = random; }

private:
    ZoraduvAROverEvedeza();
    ~ZoraduvAROverEvedeza() override;
    std::uint32_t random32();
    // A group of one of the game's own tests: drawn once, stored and saved.
    int drawOwnTest(const std::string& key, int group);

    std::map<std::string, int> dictionaryOfTestsGroup_;
    std::map<std::string, int> currentTestVersion_;
    std::optional<std::string> eTagSaved_;
    std::optional<std::string> pendingETag_;
    bool newUserOfApp_ = false;
    int retryDelay_ = 2;
    std::shared_ptr<platform::Timer> retry_;
    bool requestRunning_ = false;
    platform::Random* random_ = nullptr;
};
