// The leaderboard service stand-in: sign-in, reports kept in the profile as JSON that Python
// reads, answers on the main run loop, and injected failures.
#include <gtest/gtest.h>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/services/leaderboard_service.h"
#include "support/python.h"
#include "support/temp_dir.h"

namespace {

using platform::LeaderboardError;
using platform::LeaderboardService;

// Runs a LeaderboardService over a file in a temporary folder, with the fixture's own loop
// installed as the main one. A call on the service only queues its answer, so a test turns the
// loop with runOnce before it looks at what a callback set. Sign-in has to come before reports,
// which are refused without it.
class LeaderboardServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::RunLoop::setMain(&loop);
        loop.adoptCurrentThread();
    }
    // Runs before the members are destroyed, so the main loop pointer never outlives the loop.
    void TearDown() override { platform::RunLoop::setMain(nullptr); }

    // Reports and waits for the answer; the error code, 0 for success.
    int report(const std::string& category, long long value) {
        // Means no answer yet; the callback writes here by reference, so the loop must turn before
        // this returns.
        int code = -1;
        service.reportScore(category, value, [&](const std::optional<LeaderboardError>& e) { code = e ? e->code : 0; });
        EXPECT_EQ(code, -1);  // never answered in the call itself
        loop.runOnce();
        return code;
    }

    // The order of these members matters: loop is built on clock and service on a path in dir.
    platform::ManualClock clock{400000000.0};
    platform::RunLoop loop{clock};
    testsupport::TempDir dir;
    LeaderboardService service{dir / "Library/leaderboards.json"};
};

TEST_F(LeaderboardServiceTest, ReportsOfASignedInPlayerAreKeptInTheProfile) {
    EXPECT_EQ(report("dedozedezoz.mundo1", 48000), platform::kLeaderboardErrorNotAuthenticated);

    bool signedIn = false;
    service.authenticateLocalPlayer([&](const auto& e) { signedIn = !e; });
    loop.runOnce();
    ASSERT_TRUE(signedIn);
    const std::string player = service.localPlayerId();
    EXPECT_FALSE(player.empty());

    EXPECT_EQ(report("dedozedezoz.mundo1", 47950), 0);
    // Only one report is failed: 239950 gets code 3, and the next, 239900, goes through.
    service.failNextReports(1, {3, "LeaderboardService", "offline"});
    EXPECT_EQ(report("razevevudev.arazed", 239950), 3);
    EXPECT_EQ(report("razevevudev.arazed", 239900), 0);

    // Refused and failed reports must leave no row, so 48000 and 239950 are absent from the
    // expected list.
    auto check = testsupport::runPython(R"(
import json, sys
d = json.load(open(sys.argv[1]))
print(d['player']['id'] == sys.argv[2], [(s['category'], s['value'], s['player'] == sys.argv[2]) for s in d['scores']], end='')
)", {service.file().string(), player});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(check.output, "True [('dedozedezoz.mundo1', 47950, True), ('razevevudev.arazed', 239900, True)]");

    // The same profile keeps its player across runs.
    LeaderboardService later(service.file());
    later.authenticateLocalPlayer({});
    loop.runOnce();
    EXPECT_EQ(later.localPlayerId(), player);
    EXPECT_EQ(later.reportedScores().size(), 2u);
}

TEST_F(LeaderboardServiceTest, FailedSignInOrMissingServiceLeavesThePlayerOut) {
    service.failNextAuthentication({2, "LeaderboardService", "cancelled"});
    int code = -1;
    service.authenticateLocalPlayer([&](const auto& e) { code = e ? e->code : 0; });
    loop.runOnce();
    EXPECT_EQ(code, 2);
    EXPECT_FALSE(service.isLocalPlayerAuthenticated());

    // Nothing is injected this time: the refusal has to come from the service being unavailable.
    service.setAvailable(false);
    service.authenticateLocalPlayer([&](const auto& e) { code = e ? e->code : 0; });
    loop.runOnce();
    EXPECT_NE(code, 0);
    EXPECT_FALSE(service.isLocalPlayerAuthenticated());
    EXPECT_TRUE(service.reportedScores().empty());
}

}  // namespace
