// The random opponents' exchange over vantoro-cloud's queue "zirudov_iveriv_ovar_uru_vavi": two
// profiles find each other; the daily limits of takes and puts hold, also across a restart, and
// start again a day later (the clock moved by a day, the cloud's signing clock with it); the
// bookkeeping file is a property list Python's plistlib reads; ids not fit to take are dropped.
#include "social_fixture.h"

#include <cmath>

#include "support/python.h"

namespace {

using Exchange = ZulFacebookRandomAppUserRequestManager;

class SocialExchange : public SocialCloudTest {
protected:
    // Cloud credentials that outlast the days the tests move the clock by.
    SocialExchange() : SocialCloudTest({"--token-lifetime", "864000"}) {}
    void SetUp() override {
        SocialCloudTest::SetUp();
        clock.set(std::floor(clock.now()));  // the file keeps its dates to the second
    }

    std::unique_ptr<Exchange> exchange(const std::string& name) {
        return std::make_unique<Exchange>(profile.path() / name / Exchange::kFileName);
    }
    void enqueue(const std::vector<std::string>& ids) {
        auto sqs = AmazonClientManager::sqs();
        ASSERT_TRUE(sqs);
        for (const auto& id : ids) sqs->sendMessage(AmazonClientManager::queueUrl(Exchange::kQueueName), id);
    }
    // The queue's bodies, oldest first.
    std::vector<std::string> queued() {
        std::vector<std::string> bodies;
        auto json = platform::parseJson(cloud.command({"queue", Exchange::kQueueName}));
        if (json && json->is_array())
            for (const auto& m : *json) bodies.push_back(m.value("Body", ""));
        return bodies;
    }
    // Moves the game's clock, and the cloud-signing correction with it, as a day passing would.
    void later(double seconds) {
        clock.advance(seconds);
        platform::setCloudClockSkew(platform::cloudClockSkew() - seconds);
    }
};

TEST_F(SocialExchange, TwoProfilesGetEachOtherAsRandomOpponents) {
    auto a = exchange("a"), b = exchange("b");
    EXPECT_FALSE(a->getRandomFacebookAppUserIdNotIn(std::nullopt, "100000000000001")) << "nobody waits yet";
    a->waitForPuts();
    EXPECT_EQ(queued(), std::vector<std::string>{"100000000000001"});
    EXPECT_EQ(b->getRandomFacebookAppUserIdNotIn(std::vector<std::string>{}, "bB0B-guest"), "100000000000001");
    b->waitForPuts();
    EXPECT_EQ(queued(), std::vector<std::string>{"bB0B-guest"});
    // a asks again within 60 s: it takes b, and having consumed a message puts itself again.
    EXPECT_EQ(a->getRandomFacebookAppUserIdNotIn(std::nullopt, "100000000000001"), "bB0B-guest");
    a->waitForPuts();
    EXPECT_EQ(queued(), std::vector<std::string>{"100000000000001"});

    const auto r = testsupport::runPython(
        "import plistlib, sys, datetime\n"
        "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
        "for k in sorted(d): print(k, type(d[k]).__name__, d[k] if isinstance(d[k], int) else '')\n",
        {a->randomAppUserRequestInfoFilePath().string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output,
              "dateWhenLastFacebookWasSentToRandomIdsQueue datetime \n"
              "dateWhenLastRandomQueueActivePeriodWasStarted datetime \n"
              "dateWhenLastRandomQueueRetrievingPeriodWasStarted datetime \n"
              "randomEventsRetrievedInCurrentRandomQueueRetrieveingPeriod int 1\n"
              "randomEventsSentInCurrentRandomQueueActivePeriod int 0\n");
}

TEST_F(SocialExchange, FiveTakesADayHoldAcrossARestartAndAgainADayLater) {
    enqueue({"11", "12", "13", "14", "15", "16", "17"});
    auto a = exchange("a");
    for (const char* id : {"11", "12", "13", "14", "15"}) EXPECT_EQ(a->getRandomFacebookAppUserIdNotIn(std::nullopt, std::nullopt), id);
    EXPECT_FALSE(a->getRandomFacebookAppUserIdNotIn(std::nullopt, std::nullopt));
    EXPECT_EQ(queued().size(), 2u) << "the sixth take receives nothing";
    a->saveInformationToFile();
    a = exchange("a");  // a restart reads the counts back
    EXPECT_FALSE(a->isUserAllowedToGetUser());
    later(86400);
    EXPECT_FALSE(a->isUserAllowedToGetUser()) << "the period lasts more than 86400 s";
    later(1);
    EXPECT_EQ(a->getRandomFacebookAppUserIdNotIn(std::nullopt, std::nullopt), "16");
}

TEST_F(SocialExchange, SixCountedPutsADayAndAlwaysOneAfterAConsumedTake) {
    auto a = exchange("a");
    const std::string me = "100000000000001";
    // The first put ever is not counted; then one counted put a request, more than 60 s apart.
    for (int i = 0; i < 8; ++i) {
        a->getRandomFacebookAppUserIdNotIn(std::vector<std::string>{me}, me);
        a->waitForPuts();
        later(61);
    }
    EXPECT_EQ(queued().size(), 7u) << "the first put and six counted ones";
    // Over the limit, a take that consumed a message still puts the own id back.
    enqueue({"bOTHER"});
    EXPECT_EQ(a->getRandomFacebookAppUserIdNotIn(std::vector<std::string>{me}, me), "bOTHER");
    a->waitForPuts();
    EXPECT_EQ(queued().size(), 8u);
    // Within 60 s of a put, only a consumed take puts.
    EXPECT_FALSE(a->getRandomFacebookAppUserIdNotIn(std::vector<std::string>{me}, me));
    a->waitForPuts();
    EXPECT_EQ(queued().size(), 8u);
}

TEST_F(SocialExchange, IdsNotFitToTakeLeaveTheQueueAndExcludedIdsStay) {
    testsupport::LogCapture log;
    enqueue({"1; DROP", "b", "123456789012345678901234", "b../../x", "99"});
    auto a = exchange("a");
    EXPECT_EQ(a->getRandomFacebookAppUserIdNotIn(std::nullopt, std::nullopt), "99") << "the fifth attempt";
    EXPECT_EQ(log.linesWith("holds no user id").size(), 4u);
    EXPECT_TRUE(queued().empty());

    enqueue({"77", "78"});
    EXPECT_FALSE(a->getRandomFacebookAppUserIdNotIn(std::vector<std::string>{"77", "78"}, "100000000000001"));
    a->waitForPuts();
    auto bodies = queued();
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{"100000000000001", "77", "78"})) << "nothing excluded was deleted";
}

}  // namespace
