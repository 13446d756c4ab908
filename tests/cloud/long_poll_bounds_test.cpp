// What the long polls of vantoro-cloud hold, for every kind a client can hold (the push relay's
// wait, a ReceiveMessage that waits on the random-opponent exchange) in every order: one device
// holds at most --device-long-polls of them together and one client address at most
// --address-long-polls (of all its devices); one more is refused at once (the relay's 429, the
// queues' OverLimit), while other devices and addresses are held; a poll whose client hung up
// does not count. At the connection cap, a long poll makes room for a new connection once no
// idle or slow connection is left to: the one held longest, answered (empty) as if its time were
// up, the others held on. Requests are signed as botocore signs them (the platform's signer).
//
// Every wait is a generous bound on something that must happen, and a poll is held for 20 s or
// more, far past the test's looks at it (bench/ measures how soon ordinary requests are answered
// beside crowds of long polls).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud_test_support.h"
#include "platform/cloud/queue_client.h"
#include "platform/data/json.h"
#include "raw_http.h"
#include "support/cloud_process.h"
#include "support/wait_until.h"

namespace long_poll_bounds {

constexpr const char* kExchange = "/000000000000/zirudov_iveriv_ovar_uru_vavi";
constexpr const char* kConfigRequest = "GET /vantoro/config.json HTTP/1.1\r\nHost: x\r\n\r\n";

// The kinds of long poll a device holds.
enum class Poll { pushWait, queueReceive };
const char* nameOf(Poll kind) { return kind == Poll::pushWait ? "a push wait" : "a queue receive"; }

class LongPollBounds : public ::testing::Test {
protected:
    explicit LongPollBounds(std::vector<std::string> options) : cloud(std::move(options)) {}
    void SetUp() override { ASSERT_TRUE(cloud.running()); }

    // A long poll of `kind` by `device` (a push wait on a token of its own), as it goes over the
    // connection.
    std::string pollRequest(Poll kind, const platform::CloudCredentials& device) {
        if (kind == Poll::pushWait) {
            char token[65];
            std::snprintf(token, sizeof token, "%064x", ++tokens);
            return cloudtest::rawRequest(cloudtest::pushWait(cloud, token, 0, 25, device));
        }
        const platform::CloudQueueClient sqs("us-east-1", device);
        platform::HttpRequest request =
            sqs.makeRequest(cloud.url(kExchange), {{"Action", "ReceiveMessage"}, {"WaitTimeSeconds", "20"}});
        platform::signCloudRequest(request, device, "us-east-1", "sqs", cloudtest::unixNow());
        return cloudtest::rawRequest(request);
    }
    // A long poll sent from `from`, once the cloud has handled it (held it, or answered it): its
    // bytes read, and every thread of the cloud waiting again, as they wait only once what they
    // were given to do is done (a request read and not yet handled makes a thread run).
    cloudtest::RawConnection poll(Poll kind, const platform::CloudCredentials& device, const std::string& from) {
        cloudtest::RawConnection c(cloud.port(), from);
        EXPECT_TRUE(c.send(pollRequest(kind, device)));
        EXPECT_TRUE(testsupport::waitUntil([&] {
            const auto server = cloudtest::serverSocketsTo(cloud.port(), from, c.localPort());
            return (server.count == 1 && server.receiveQueueBytes == 0 && cloudtest::everyThreadWaits(cloud.pid())) ||
                   c.bytesWithin(0.001);
        }));
        return c;
    }
    // Whether `answer` is the refusal of a long poll of `kind` past its bounds.
    static void expectRefused(Poll kind, const cloudtest::RawAnswer& answer) {
        if (kind == Poll::pushWait) {
            EXPECT_EQ(answer.status, 429) << answer.body;
            EXPECT_NE(answer.body.find("\"waits\""), std::string::npos) << answer.body;
        } else {
            EXPECT_EQ(answer.status, 403) << answer.body;
            EXPECT_NE(answer.body.find("OverLimit"), std::string::npos) << answer.body;
        }
        EXPECT_NE(answer.body.find("--device-long-polls"), std::string::npos) << answer.body;
    }
    // Of `polls` (of `kinds`), the one refused at once, past a bound: exactly one is, the
    // others are held.
    template <size_t N>
    size_t refusedAmong(std::vector<cloudtest::RawConnection>& polls, const Poll (&kinds)[N]) {
        size_t refused = polls.size();
        EXPECT_TRUE(testsupport::waitUntil([&] {
            for (size_t i = 0; i < polls.size(); ++i)
                if (polls[i].bytesWithin(0.001)) refused = i;
            return refused < polls.size();
        })) << "every poll held past the bound";
        if (refused == polls.size()) return 0;
        const auto answer = polls[refused].answer(120);
        EXPECT_TRUE(answer);
        if (answer) expectRefused(kinds[refused], *answer);
        for (size_t i = 0; i < polls.size(); ++i)
            if (i != refused) EXPECT_FALSE(polls[i].answer(i == 0 ? 0.5 : 0.01)) << "a poll within the bound was answered";
        return refused;
    }
    // Whether `answer` is that of a poll whose time was up: 200, nothing in it.
    static void expectEmpty(Poll kind, const cloudtest::RawAnswer& answer) {
        EXPECT_EQ(answer.status, 200) << answer.body;
        if (kind == Poll::pushWait) {
            const auto pushes = platform::parseJson(answer.body, "wait");
            EXPECT_TRUE(pushes && (*pushes)["pushes"].empty()) << answer.body;
        } else {
            EXPECT_EQ(answer.body.find("<Message>"), std::string::npos) << answer.body;
        }
    }

    testsupport::CloudProcess cloud;
    int tokens = 0;
};

// Two long polls for a device, three for an address.
class HeldPolls : public LongPollBounds {
protected:
    HeldPolls() : LongPollBounds({"--device-long-polls", "2", "--address-long-polls", "3"}) {}
};

TEST_F(HeldPolls, ADeviceHoldsAtMostItsLongPollsOfEveryKindInEveryOrder) {
    // Every order of three polls of the two kinds, each order by a device of its own on an
    // address of its own: two are held, one is refused at once, in the words of its kind.
    for (int order = 0; order < 8; ++order) {
        const Poll kinds[] = {order & 1 ? Poll::queueReceive : Poll::pushWait, order & 2 ? Poll::queueReceive : Poll::pushWait,
                              order & 4 ? Poll::queueReceive : Poll::pushWait};
        SCOPED_TRACE(std::string(nameOf(kinds[0])) + ", " + nameOf(kinds[1]) + ", " + nameOf(kinds[2]));
        const auto device = cloudtest::issueCredentials(cloud);
        const std::string from = "127.0.1." + std::to_string(1 + order);
        std::vector<cloudtest::RawConnection> polls;
        for (const Poll kind : kinds) polls.push_back(poll(kind, device, from));
        const size_t refused = refusedAmong(polls, kinds);

        // A poll whose client hung up does not count: the device's next one is held.
        const size_t gone = refused == 0 ? 1 : 0;
        { const auto hangingUp = std::move(polls[gone]); }
        auto next = poll(kinds[refused], device, from);
        EXPECT_FALSE(next.answer(1)) << "refused while one of the device's polls had no client";
        for (size_t i = 0; i < polls.size(); ++i)
            if (i != gone && i != refused) EXPECT_FALSE(polls[i].answer(0.01)) << "the poll that is there was let go";
    }
}

TEST_F(HeldPolls, AnAddressHoldsAtMostItsLongPollsWhileOthersAreHeld) {
    // Four devices on one address, each holding one poll (within a device's two), the kinds
    // mixed: three are held, one is refused; a device on another address is held meanwhile.
    for (const Poll last : {Poll::pushWait, Poll::queueReceive}) {
        SCOPED_TRACE(std::string("the last: ") + nameOf(last));
        const std::string from = last == Poll::pushWait ? "127.0.2.1" : "127.0.2.2";
        const Poll kinds[] = {Poll::pushWait, Poll::queueReceive, Poll::pushWait, last};
        std::vector<cloudtest::RawConnection> polls;
        for (const Poll kind : kinds) polls.push_back(poll(kind, cloudtest::issueCredentials(cloud), from));
        refusedAmong(polls, kinds);
        auto elsewhere = poll(last, cloudtest::issueCredentials(cloud), "127.0.2.3");
        EXPECT_FALSE(elsewhere.answer(1)) << "a device of another address was refused";
    }
}

// At most eight connections, and room for every poll of the test in a device's and an address's
// bounds.
class PollsAtTheCap : public LongPollBounds, public ::testing::WithParamInterface<Poll> {
protected:
    PollsAtTheCap()
        : LongPollBounds({"--connections", "8", "--device-long-polls", "8", "--address-long-polls", "8",
                          "--read-timeout", "300"}) {}

    // The answer of `request` for a client on `from` (an address of its own), once the cloud
    // has let its connection go.
    std::optional<cloudtest::RawAnswer> answeredAndGone(const std::string& from, const std::string& request) {
        std::optional<cloudtest::RawAnswer> answer;
        {
            cloudtest::RawConnection c(cloud.port(), from);
            if (c.send(request)) answer = c.answer(120);
        }
        EXPECT_TRUE(testsupport::waitUntil([&] { return cloudtest::serverSocketsTo(cloud.port(), from).count == 0; }));
        return answer;
    }
    std::optional<cloudtest::RawAnswer> ordinaryRequest() { return answeredAndGone("127.0.3.3", kConfigRequest); }
};

// The oldest poll of either kind, the others of both.
TEST_P(PollsAtTheCap, ALongPollMakesRoomOnceNoIdleOrSlowConnectionIsLeftTheOldestFirst) {
    const auto device = cloudtest::issueCredentials(cloud);
    // The connections that issued it are let go (kept alive, they would make room first).
    ASSERT_TRUE(testsupport::waitUntil([&] { return cloudtest::serverSocketsTo(cloud.port(), "127.0.0.1").count == 0; }));
    // Seven polls, the oldest held before the others come (a wait that need not wait, by the
    // same device, goes through the steps it took in between).
    std::vector<cloudtest::RawConnection> polls;
    std::vector<Poll> kinds;
    const auto add = [&](Poll kind) {
        kinds.push_back(kind);
        polls.push_back(poll(kind, device, "127.0.3.1"));
    };
    add(GetParam());
    const auto between =
        answeredAndGone("127.0.3.4", cloudtest::rawRequest(cloudtest::pushWait(cloud, std::string(64, 'b'), 0, 0, device)));
    ASSERT_TRUE(between);
    EXPECT_EQ(between->status, 200) << between->body;
    for (int i = 1; i < 7; ++i) add(i % 2 ? Poll::queueReceive : Poll::pushWait);
    // An idle connection and a slow one (half a head) in the last place make room for a new one
    // before any poll does.
    for (const std::string opening : {std::string(), std::string("GET /vantoro/config.json HTTP/1.1\r\n")}) {
        SCOPED_TRACE(opening.empty() ? "an idle connection" : "half a head");
        cloudtest::RawConnection waiting(cloud.port(), "127.0.3.2");
        ASSERT_TRUE(waiting.send(opening));
        // Taken by the cloud, what it sent read, before the next comes.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            const auto server = cloudtest::serverSocketsTo(cloud.port(), "127.0.3.2", waiting.localPort());
            return cloudtest::waitingToBeTaken(cloud.port()) == 0 && server.count == 1 &&
                   server.receiveQueueBytes == 0 && cloudtest::everyThreadWaits(cloud.pid());
        }));
        const auto served = ordinaryRequest();
        ASSERT_TRUE(served) << "refused at the cap";
        EXPECT_EQ(served->status, 200);
        EXPECT_TRUE(waiting.closedWithin(120)) << "it kept its place";
        for (auto& p : polls) EXPECT_FALSE(p.answer(0.01)) << "a poll made room before it";
    }
    // Polls in every place: the oldest makes room, answered as if its time were up.
    add(Poll::pushWait);
    const auto served = ordinaryRequest();
    ASSERT_TRUE(served) << "refused at the cap while polls held every place";
    EXPECT_EQ(served->status, 200);
    const auto answered = polls.front().answer(120);
    ASSERT_TRUE(answered) << "the oldest poll kept its place";
    expectEmpty(kinds.front(), *answered);
    EXPECT_NE(answered->head.find("Connection: close"), std::string::npos) << answered->head;
    EXPECT_TRUE(polls.front().closedWithin(120));
    for (size_t i = 1; i < polls.size(); ++i) EXPECT_FALSE(polls[i].answer(0.01)) << "a newer poll made room: " << i;
}

INSTANTIATE_TEST_SUITE_P(EitherKind, PollsAtTheCap, ::testing::Values(Poll::pushWait, Poll::queueReceive),
                         [](const auto& info) { return info.param == Poll::pushWait ? "PushWait" : "QueueReceive"; });

}  // namespace long_poll_bounds
