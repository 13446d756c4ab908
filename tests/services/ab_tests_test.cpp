// The A/B tests against a real vantoro-cloud: groups drawn once per test and kept across starts
// (the file read by plistlib), players who are not new, new test versions with and without a
// reset, the conditional GET, odd documents, and the growing retry delay on the manual clock.
#include <gtest/gtest.h>

#include "platform/core/random.h"
#include "platform/device/settings.h"
#include "remote_config_fixture.h"
#include "services/remote_config/ZoraduvAROverEvedeza.h"
#include "support/python.h"

using platform::Json;

namespace {

// Drives the shared manager against the served document: serve puts up a version, fetch asks for
// it and waits, and events and fileByPlistlib show what was tracked and stored. resetForTests
// stands for a new start of the app, so the tests take the manager's reference again after it.
class ABTests : public RemoteConfigFixture {
protected:
    // The percentage object maps a group's name to its share, so the default splits players evenly
    // between groups 0 and 1, and a single share of 100 makes the draw certain.
    static Json unlockTest(int version, bool reset, Json percentage = Json{{"0", 50}, {"1", 50}}) {
        return Json{{"kABTEST_unlockMultiplayer", {{"percentage", percentage}, {"reset", reset}, {"version", version}}}};
    }
    // One request, answered (the retry timer is not run).
    static void fetch() {
        ZoraduvAROverEvedeza::sharedABTestManager().updateInformationFromServer();
        answered();
    }
    // Pumps the main loop until the manager has no request running, whether that request succeeded
    // or failed.
    static void answered() {
        ASSERT_TRUE(testsupport::pumpMainLoopUntil(
            [] { return !ZoraduvAROverEvedeza::sharedABTestManager().isRequestRunning(); }));
    }
    // Reads the saved file with Python's own plist parser, so the format is checked by something
    // other than the code that wrote it. The entries are sorted to make the text comparable, and
    // end='' leaves no newline to strip.
    std::string fileByPlistlib() {
        const testsupport::ProcessResult read = testsupport::runPython(
            "import plistlib,sys\n"
            "d=plistlib.load(open(sys.argv[1],'rb'))\n"
            "print(sorted(d['dictionaryOfTestsGroup'].items()), sorted(d['currentTestVersion'].items()),"
            " d.get('eTagSaved'), end='')\n",
            {ZoraduvAROverEvedeza::filePath().string()});
        EXPECT_EQ(read.exitCode, 0) << read.output;
        return read.output;
    }
    // Returns the names in tracking order and, on the way, checks that each event carries a
    // numeric version. Calling it does not forget the events, so they can be read again.
    static std::vector<std::string> events() {
        std::vector<std::string> names;
        for (const auto& event : eventsSinceForgotten()) {
            EXPECT_TRUE(event.parameters.contains("version") && event.parameters["version"].is_number())
                << event.parameters.dump();
            names.push_back(event.name);
        }
        return names;
    }
};

TEST_F(ABTests, ANewPlayerIsDrawnOnceAndKeepsTheGroupAcrossStarts) {
    serve(unlockTest(1, false), "/vantoro/ab.json");
    ZoraduvAROverEvedeza& manager = ZoraduvAROverEvedeza::sharedABTestManager();
    // Set before the fetch, because a player who is not new would be put in group 0 without a draw
    // when the test has no reset.
    manager.setNewUserOfApp(true);
    fetch();
    ASSERT_EQ(manager.currentTestVersion().count("kABTEST_unlockMultiplayer"), 1u) << log.all();
    const int group = manager.getTestForTestKey("kABTEST_unlockMultiplayer");
    // No random source is set here, so either group may come out; the expectations below are built
    // from the one drawn.
    ASSERT_TRUE(group == 0 || group == 1);
    EXPECT_EQ(events(), std::vector<std::string>{group == 1 ? "AB test: Unlock Multiplayer Group B (unlocked)"
                                                            : "AB test: Unlock Multiplayer Group A (default)"});
    EXPECT_EQ(eventsSinceForgotten()[0].parameters, (Json{{"version", 1}}));
    ASSERT_TRUE(manager.eTagSaved());
    // Python prints each sorted dictionary as a list of pairs, so for group 1 the text starts with
    // [('kABTEST_unlockMultiplayer', 1)], followed by the versions and the saved tag.
    EXPECT_EQ(fileByPlistlib(), "[('kABTEST_unlockMultiplayer', " + std::to_string(group) +
                                    ")] [('kABTEST_unlockMultiplayer', 1)] " + *manager.eTagSaved());

    // The next start keeps the group; the same document answers 304 and changes nothing.
    ZoraduvAROverEvedeza::resetForTests();
    ZoraduvAROverEvedeza& next = ZoraduvAROverEvedeza::sharedABTestManager();
    next.setNewUserOfApp(true);
    // Drops the event of the first draw, so that the empty list below speaks for the second start
    // alone.
    forgetEvents();
    fetch();
    EXPECT_EQ(next.getTestForTestKey("kABTEST_unlockMultiplayer"), group);
    EXPECT_TRUE(events().empty());

    // A new version without a reset redraws nobody; with a reset everybody.
    serve(unlockTest(2, false), "/vantoro/ab.json");
    fetch();
    // The stored version stays 1 as well: version 2 without a reset leaves the whole entry
    // untouched.
    EXPECT_EQ(next.currentTestVersion().at("kABTEST_unlockMultiplayer"), 1);
    EXPECT_TRUE(events().empty());
    // Version 3 is compared with the stored 1. The single share of 100 forces group 1, whichever
    // group the first draw gave.
    serve(unlockTest(3, true, Json{{"1", 100}}), "/vantoro/ab.json");
    fetch();
    EXPECT_EQ(next.getTestForTestKey("kABTEST_unlockMultiplayer"), 1);
    EXPECT_EQ(next.currentTestVersion().at("kABTEST_unlockMultiplayer"), 3);
    EXPECT_EQ(events(), std::vector<std::string>{"AB test: Unlock Multiplayer Group B (unlocked)"});
}

TEST_F(ABTests, DrawsFollowTheTable) {
    // A fixed seed makes the draws the same on every run.
    platform::Random random(7);
    // Each row gives the player, the stored group, the incoming test and the expected outcome. An
    // empty event list means that nothing was tracked, as when group 0 is assigned without a draw
    // or a stored group is kept. A drawn name that is no number also ends in group 0, but with an
    // event.
    const struct {
        const char* name;
        bool newUser;
        int storedGroup;  // -1: none stored
        int version;
        bool reset;
        Json percentage;
        int group;
        int storedVersion;
        std::vector<std::string> events;
    } cases[] = {
        {"a player from before the test", false, -1, 1, false, Json{{"1", 100}}, 0, 1, {}},
        {"a player from before, reset", false, -1, 1, true, Json{{"1", 100}}, 1, 1,
         {"AB test: kABTEST_x ; Group: 1"}},
        {"shares adding up to nothing", true, -1, 1, false, Json{{"1", 0}}, 0, 1, {}},
        {"a group name that is no number", true, -1, 1, false, Json{{"abc", 100}}, 0, 1, {"AB test: kABTEST_x ; Group: 0"}},
        {"no version: a new player is drawn", true, -1, 0, false, Json{{"2", 100}}, 2, 0,
         {"AB test: kABTEST_x ; Group: 2"}},
        {"a stored group, same version, reset", true, 1, 1, true, Json{{"2", 100}}, 1, 1, {}},
        {"a stored group, newer version, reset", true, 1, 2, true, Json{{"2", 100}}, 2, 2,
         {"AB test: kABTEST_x ; Group: 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZoraduvAROverEvedeza::resetForTests();
        ZoraduvAROverEvedeza& m = ZoraduvAROverEvedeza::sharedABTestManager();
        m.setRandomSource(&random);
        m.setNewUserOfApp(c.newUser);
        if (c.storedGroup >= 0) {
            // Stores the wanted group through the normal path: a new player and a share of 100 at
            // version 1 leave exactly that group. The player's real status is put back before the
            // case itself runs.
            m.setNewUserOfApp(true);
            m.processGroupForTest("kABTEST_x", 1, false, Json{{std::to_string(c.storedGroup), 100}});
            m.setNewUserOfApp(c.newUser);
        }
        // The draw that stored the group was tracked too and must not count for the case.
        forgetEvents();
        m.processGroupForTest("kABTEST_x", c.version, c.reset, c.percentage);
        EXPECT_EQ(m.getTestForTestKey("kABTEST_x"), c.group);
        EXPECT_EQ(m.currentTestVersion().at("kABTEST_x"), c.storedVersion);
        EXPECT_EQ(events(), c.events);
    }
    // Draws of 1 to 100, each about as often.
    std::vector<int> seen(101, 0);
    // No reset follows the last case, so this manager still draws from the seeded source.
    ZoraduvAROverEvedeza& manager = ZoraduvAROverEvedeza::sharedABTestManager();
    // 20000 draws over 100 values give about 200 each, so the lower bound of 100 leaves wide room
    // for chance. The 101 slots let the value be used as the index, with slot 0 showing that 0 is
    // not drawn.
    for (int i = 0; i < 20000; ++i) ++seen[static_cast<size_t>(manager.getARandomNumber(100))];
    EXPECT_EQ(seen[0], 0);
    for (int n = 1; n <= 100; ++n) EXPECT_GT(seen[static_cast<size_t>(n)], 100) << n;
}

TEST_F(ABTests, OddDocumentsChangeNothingAndKeepNoTag) {
    ZoraduvAROverEvedeza& manager = ZoraduvAROverEvedeza::sharedABTestManager();
    manager.setNewUserOfApp(true);
    for (const char* body : {"not json at all, truly", "[1, 2, 3, 4, 5, 6, 7]", "{}"}) {
        SCOPED_TRACE(body);
        ASSERT_TRUE(cloud.putFile("/vantoro/ab.json", body));
        fetch();
        EXPECT_TRUE(manager.dictionaryOfTestsGroup().empty());
        // With a kept tag, the next conditional GET could be answered 304 for a document that was
        // of no use.
        EXPECT_FALSE(manager.eTagSaved());
        // The server did answer, so this is not a failed request and no retry is due.
        EXPECT_FALSE(manager.pendingRetryTime());
    }
    // A test that is not an object is skipped; the others are drawn.
    serve(Json{{"kABTEST_a", 5}, {"kABTEST_b", {{"percentage", {{"3", 100}}}, {"version", 1}}}}, "/vantoro/ab.json");
    fetch();
    EXPECT_EQ(manager.getTestForTestKey("kABTEST_b"), 3);
    EXPECT_EQ(manager.dictionaryOfTestsGroup().count("kABTEST_a"), 0u);
    EXPECT_TRUE(log.contains("test \"kABTEST_a\" is not an object")) << log.all();
}

TEST_F(ABTests, FailedRequestsAreRetriedAfterAGrowingDelayOneAtATime) {
    ZoraduvAROverEvedeza& manager = ZoraduvAROverEvedeza::sharedABTestManager();
    // Served before the server stops, so the document is there when it starts again. Its reset
    // lets the draw happen whether or not the player is new.
    serve(unlockTest(1, true, Json{{"1", 100}}), "/vantoro/ab.json");
    cloud.stop();
    const double start = clock.now();
    manager.updateInformationFromServer();
    // The failure arrives in real time through the loop, while the manual clock stands still;
    // hence the exact comparison with start + 2.
    ASSERT_TRUE(pumpUntil([&] { return manager.pendingRetryTime().has_value(); }));
    EXPECT_EQ(*manager.pendingRetryTime(), start + 2);
    fetch();  // an activation meanwhile: one more request, no second timer
    EXPECT_EQ(*manager.pendingRetryTime(), start + 2);
    // Already doubled for the next failure, although the pending timer was set with 2 s.
    EXPECT_EQ(manager.retryDelay(), 4);

    // The retry fires on the clock and fails again: 4 s more.
    loop.advance(2);
    ASSERT_TRUE(pumpUntil([&] { return manager.pendingRetryTime().has_value(); }));
    EXPECT_EQ(*manager.pendingRetryTime(), start + 2 + 4);

    // With the server back, the next retry gets the document.
    ASSERT_TRUE(cloud.start());
    // Writes the address again after the restart, so that the retry reaches the server where it
    // now listens.
    platform::Settings::shared().setString("fileServerURL", cloud.url());
    loop.advance(4);
    ASSERT_TRUE(pumpUntil([&] { return manager.getTestForTestKey("kABTEST_unlockMultiplayer") == 1; }));
    EXPECT_FALSE(manager.pendingRetryTime());

    // The delays of failures in a row: doubling up to 600 s, never reset.
    ZoraduvAROverEvedeza::resetForTests();
    // The first manager's delay has already grown; a new one starts at 2 s again.
    ZoraduvAROverEvedeza& fresh = ZoraduvAROverEvedeza::sharedABTestManager();
    std::vector<double> waits;
    for (int i = 0; i < 12; ++i) {
        const double before = clock.now();
        fresh.noInformationReturned();
        fresh.noInformationReturned();  // still pending: no second timer, no doubling
        waits.push_back(*fresh.pendingRetryTime() - before);
        loop.advance(waits.back());  // the retry fires
        // Lets the request sent by the retry finish, so that none is still running when the next
        // round begins.
        answered();
    }
    // After 512 the doubling would give 1024, which the limit cuts to 600.
    EXPECT_EQ(waits, (std::vector<double>{2, 4, 8, 16, 32, 64, 128, 256, 512, 600, 600, 600}));
}

}  // namespace
