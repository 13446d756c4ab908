// vantoro-cloud against slow and idle clients, its resident memory watched throughout: a request
// sent a byte at a time is cut at its read time-out though each byte comes soon after the last;
// one client address holds at most 32 connections, the rest answered 503 at once; while 100
// slow connections from one address are open, a client on another still gets its answers;
// idle connections close.
//
// Every wait here is a generous bound on something that must happen, never a measure of speed
// (bench/ measures how fast answers come beside slow clients).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "raw_http.h"
#include "support/cloud_process.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kSlowAddress = "127.0.0.2";
constexpr const char* kConfigRequest = "GET /vantoro/config.json HTTP/1.1\r\nHost: x\r\n\r\n";

// A cloud whose memory is watched through the test.
class WatchedCloud : public ::testing::Test {
protected:
    explicit WatchedCloud(std::vector<std::string> options) : cloud(std::move(options)) {}
    void SetUp() override { ASSERT_TRUE(cloud.running()); }
    void TearDown() override {
        RecordProperty("largest_resident_megabytes", static_cast<int>(memory.largestMegabytes()));
        // The faults held gigabytes (eight 100 MB bodies at once, a 1 GB inflation); the bound leaves
        // room for what the sanitizers keep of freed memory.
        EXPECT_LT(memory.largestMegabytes(), 400) << "vantoro-cloud's resident memory";
    }

    testsupport::CloudProcess cloud;
    cloudtest::ResidentMemoryWatch memory{cloud.pid()};
};

// With a read time-out of 2 seconds, so that slow requests are cut soon.
class SlowClients : public WatchedCloud {
protected:
    SlowClients() : WatchedCloud({"--read-timeout", "2"}) {}
};

// With a read time-out of 5 minutes: slow connections that are let in stay held through the
// test, so an answer that comes meanwhile was never waiting for one of them to be cut.
class CrowdedAddress : public WatchedCloud {
protected:
    CrowdedAddress() : WatchedCloud({"--read-timeout", "300"}) {}
};

TEST_F(SlowClients, ARequestSentAByteAtATimeIsCutAtItsReadTimeOut) {
    // What is sent at once, then what follows a byte every 200 ms (16 s or more in all, eight
    // times the read time-out): a head, a body.
    const std::string padding(60, 'a');
    const std::string events = "{\"events\": [" + std::string(66, ' ') + "]}";
    const std::pair<std::string, std::string> cases[] = {
        {"", "GET /vantoro/config.json HTTP/1.1\r\nHost: x\r\nX-Padding: " + padding + "\r\n\r\n"},
        {"POST /analytics-service/v1/events HTTP/1.1\r\nHost: x\r\nContent-Length: " +
             std::to_string(events.size()) + "\r\n\r\n",
         events},
    };
    for (const auto& [atOnce, trickled] : cases) {
        SCOPED_TRACE(atOnce.empty() ? "a head" : "a body");
        {
            // Sent whole, the same request is answered.
            cloudtest::RawConnection whole(cloud.port());
            ASSERT_TRUE(whole.send(atOnce + trickled));
            const auto answer = whole.answer(60);
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->status, 200) << answer->body;
        }
        cloudtest::RawConnection connection(cloud.port());
        ASSERT_TRUE(connection.send(atOnce));
        size_t sent = 0;
        for (; sent < trickled.size(); ++sent)
            if (!connection.send(trickled.substr(sent, 1)) || connection.closedWithin(0.2)) break;
        EXPECT_LT(sent, trickled.size()) << "the whole request got through, a byte every 200 ms";
    }
}

TEST_F(CrowdedAddress, OthersAreAnsweredWhileOneAddressHoldsAHundredSlowConnections) {
    // A slow connection: a request line begun and never ended.
    const auto openSlow = [&] {
        cloudtest::RawConnection c(cloud.port(), kSlowAddress);
        c.send("GET /vantoro/config.json HTTP/1.1\r\n");
        return c;
    };
    std::vector<cloudtest::RawConnection> slow;
    for (int i = 0; i < 100; ++i) {
        slow.push_back(openSlow());
        ASSERT_TRUE(slow.back().connected());
    }
    // Those past the first 32 are refused at once; the 32 stay open, their read time-out far off.
    std::vector<bool> refused(slow.size(), false);
    int refusals = 0;
    const auto countRefusals = [&] {
        for (size_t i = 0; i < slow.size(); ++i) {
            if (refused[i]) continue;
            const auto answer = slow[i].answer(0.001);
            if ((answer && answer->status == 503) || slow[i].closedWithin(0.001)) {
                refused[i] = true;
                ++refusals;
            }
        }
    };
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (refusals < 100 - 32 && std::chrono::steady_clock::now() < deadline) countRefusals();
    std::this_thread::sleep_for(500ms);
    countRefusals();  // and none more
    EXPECT_EQ(refusals, 100 - 32) << "one address holds 32 connections at most";

    // The slow client keeps 100 connections open, each sending a byte of a header now and then,
    // and opening a new one for each that is cut or refused.
    std::atomic<bool> stop{false};
    std::thread attacker([&] {
        while (!stop) {
            for (auto& c : slow)
                if (!c.send("X") || c.closedWithin(0.001)) c = openSlow();
            std::this_thread::sleep_for(200ms);
        }
    });
    // Meanwhile another client gets every answer.
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const auto answer = cloudtest::rawExchange(cloud.port(), kConfigRequest, 60);
        ASSERT_TRUE(answer) << "no answer while the slow connections are held";
        EXPECT_EQ(answer->status, 200);
        std::this_thread::sleep_for(100ms);
    }
    stop = true;
    attacker.join();
}

TEST_F(CrowdedAddress, IdleConnectionsAreClosed) {
    // A kept-alive connection waits 5 s for its next request.
    cloudtest::RawConnection idle(cloud.port());
    EXPECT_TRUE(idle.closedWithin(120)) << "a connection that never sends is closed";
    cloudtest::RawConnection kept(cloud.port());
    ASSERT_TRUE(kept.send("GET /vantoro/ab.json HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_TRUE(kept.answer());
    EXPECT_TRUE(kept.closedWithin(120)) << "nor one kept alive after its answer";
}

}  // namespace
