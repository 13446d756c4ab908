// vantoro-cloud against slow and idle clients, its resident memory watched throughout: a request
// sent a byte at a time is cut at its read time-out though each byte comes soon after the last;
// no client address is turned away, and while 100 slow connections from one address are open,
// a client on another still gets its answers; the configuration and a push wait are answered
// while 16 clients send heavy queries and 200 slow connections and 200 games' long-polls are
// open; idle connections close; a client is served beside an idle crowd past the connection cap,
// which makes room for it; a second server on a busy port ends at once.
//
// Every wait here is a generous bound on something that must happen, never a measure of speed
// (bench/ measures how fast answers come beside slow clients).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <chrono>
#include <thread>
#include <vector>

#include "cloud_test_support.h"
#include "platform/data/json.h"
#include "raw_http.h"
#include "social_test_support.h"
#include "support/cloud_process.h"
#include "support/python.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kSlowAddress = "127.0.0.2";
constexpr const char* kConfigRequest = "GET /vantoro/config.json HTTP/1.1\r\nHost: x\r\n\r\n";

// A cloud whose memory is watched through the test.
class WatchedCloud : public ::testing::Test {
protected:
    explicit WatchedCloud(std::vector<std::string> options, long long mostMegabytes = 400)
        : cloud(std::move(options)), mostMegabytes_(mostMegabytes) {}
    void SetUp() override { ASSERT_TRUE(cloud.running()); }
    void TearDown() override {
        RecordProperty("largest_resident_megabytes", static_cast<int>(memory.largestMegabytes()));
        // The faults held gigabytes (eight 100 MB bodies at once, a 1 GB inflation); the bound leaves
        // room for what the sanitizers keep of freed memory.
        EXPECT_LT(memory.largestMegabytes(), mostMegabytes_) << "vantoro-cloud's resident memory";
    }

    testsupport::CloudProcess cloud;
    cloudtest::ResidentMemoryWatch memory{cloud.pid()};
    long long mostMegabytes_;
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

TEST_F(CrowdedAddress, NoAddressIsTurnedAwayAndOthersAreAnsweredBesideAHundredSlowConnections) {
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
    std::this_thread::sleep_for(1s);
    int turnedAway = 0;
    for (auto& c : slow)
        if (c.answer(0.001) || c.closedWithin(0.001)) ++turnedAway;
    EXPECT_EQ(turnedAway, 0) << "every connection of the address is held, its read time-out far off";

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
    // Meanwhile another client gets every answer, from the slow clients' own address too.
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const auto answer = cloudtest::rawExchange(cloud.port(), kConfigRequest, 60);
        ASSERT_TRUE(answer) << "no answer while the slow connections are held";
        EXPECT_EQ(answer->status, 200);
        cloudtest::RawConnection neighbour(cloud.port(), kSlowAddress);
        ASSERT_TRUE(neighbour.send(kConfigRequest));
        const auto beside = neighbour.answer(60);
        ASSERT_TRUE(beside);
        EXPECT_EQ(beside->status, 200);
        std::this_thread::sleep_for(100ms);
    }
    stop = true;
    attacker.join();
}

// The same with heavy queries besides: each makes megabytes of short-lived memory, which the
// address sanitizer keeps back (a quarantine of 256 MB) before it is used again.
class LoadedCloud : public WatchedCloud {
protected:
    // The 200 games' waits for pushes are one device's, from one address.
    LoadedCloud()
        : WatchedCloud({"--read-timeout", "300", "--device-long-polls", "200", "--address-long-polls", "200"}, 800) {}
};

TEST_F(LoadedCloud, TheConfigurationAndAPushWaitAreAnsweredUnderEveryLoad) {
    // 16 clients sending heavy queries of the social service: three lists of 9,999 values.
    const std::string token = socialtest::signIn(cloud, "alice");
    ASSERT_FALSE(token.empty());
    const auto list = [](int first) {
        std::string text = "(";
        for (int i = 0; i < 9999; ++i) text += (i ? "," : "") + std::to_string((first + i) % 10);
        return text + ")";
    };
    const std::string heavy = "SELECT uid, name FROM user WHERE uid IN " + list(1) + " AND name IN " + list(2) +
                              " AND is_app_user NOT IN " + list(3);
    std::atomic<bool> stop{false};
    std::atomic<int> heavyAnswered{0};
    std::vector<std::thread> queries;
    // The clients end with the test, however it ends.
    const std::unique_ptr<void, std::function<void(void*)>> ending(&stop, [&](void*) {
        stop = true;
        for (auto& q : queries) q.join();
    });
    for (int i = 0; i < 16; ++i)
        queries.emplace_back([&] {
            httplib::Client client("127.0.0.1", cloud.port());
            client.set_read_timeout(120, 0);
            const std::string path = "/graph/fql?access_token=" + token;
            while (!stop)
                if (const auto answer = client.Post(path.c_str(), heavy, "text/plain"); answer && answer->status == 200)
                    ++heavyAnswered;
        });
    // 200 slow connections, each from an address of its own.
    std::vector<cloudtest::RawConnection> slow;
    for (int i = 0; i < 200; ++i) {
        slow.emplace_back(cloud.port(), "127.0." + std::to_string(1 + i / 250) + "." + std::to_string(1 + i % 250));
        slow.back().send("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
    // 200 games waiting for their pushes, from 127.0.0.1 as every game.
    const auto device = cloudtest::issueCredentials(cloud);
    std::vector<cloudtest::RawConnection> waiting;
    for (int i = 0; i < 200; ++i) {
        char waitingToken[65];
        std::snprintf(waitingToken, sizeof waitingToken, "%064x", i + 1);
        waiting.emplace_back(cloud.port());
        waiting.back().send(cloudtest::rawRequest(cloudtest::pushWait(cloud, waitingToken, 0, 25, device)));
    }
    std::this_thread::sleep_for(1s);

    const auto configuration = cloudtest::rawExchange(cloud.port(), kConfigRequest, 60);
    ASSERT_TRUE(configuration) << "no answer";
    EXPECT_EQ(configuration->status, 200);
    EXPECT_TRUE(platform::parseJson(configuration->body)) << configuration->body.substr(0, 200);
    const auto wait = cloudtest::waitForPushes(cloud, std::string(64, 'e'), 0, 0, device);
    EXPECT_EQ(wait.status, 200) << wait.body;
    EXPECT_TRUE(cloudtest::pushesOf(wait).empty());
    int held = 0;
    for (auto& w : waiting)
        if (!w.answer(0.001) && !w.closedWithin(0.001)) ++held;
    EXPECT_EQ(held, 200) << "the games' waits are held meanwhile";

    stop = true;
    for (auto& q : queries) q.join();
    queries.clear();
    EXPECT_GT(heavyAnswered.load(), 0) << "the heavy queries are answered too";
}

// At most 20 connections (--connections), and an idle crowd of 30 kept up as an attacker keeps it
// (connections that never speak, and connections kept alive after an answer, opened again as
// they are closed): a client that speaks is served every time, and a slow request begun before
// the crowd keeps its place.
class IdleCrowd : public WatchedCloud {
protected:
    IdleCrowd() : WatchedCloud({"--connections", "20", "--read-timeout", "300"}) {}
};

TEST_F(IdleCrowd, AClientThatSpeaksIsServedBesideMoreIdleConnectionsThanTheCap) {
    cloudtest::RawConnection slow(cloud.port());
    ASSERT_TRUE(slow.send("GET /vantoro/config.json HTTP/1.1\r\n"));
    const auto idle = [&](size_t i) {
        cloudtest::RawConnection c(cloud.port(), kSlowAddress);
        if (i % 2 == 0 && c.send(kConfigRequest)) c.answer(60);  // kept alive after its answer
        return c;
    };
    std::vector<cloudtest::RawConnection> crowd;
    for (size_t i = 0; i < 30; ++i) crowd.push_back(idle(i));
    std::atomic<bool> stop{false};
    std::thread attacker([&] {
        while (!stop) {
            for (size_t i = 0; i < crowd.size() && !stop; ++i)
                if (crowd[i].closedWithin(0.001)) crowd[i] = idle(i);
            std::this_thread::sleep_for(20ms);
        }
    });
    const std::unique_ptr<void, std::function<void(void*)>> ending(&stop, [&](void*) {
        stop = true;
        attacker.join();
    });
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const auto answer = cloudtest::rawExchange(cloud.port(), kConfigRequest, 60);
        ASSERT_TRUE(answer) << "no answer beside the idle crowd";
        EXPECT_EQ(answer->status, 200);
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(slow.send("Host: x\r\n\r\n"));
    const auto finished = slow.answer(60);
    ASSERT_TRUE(finished) << "the slow request was closed";
    EXPECT_EQ(finished->status, 200);
}

TEST(SecondServer, ASecondServerOnABusyPortEndsAtOnce) {
    testsupport::CloudProcess first;
    ASSERT_TRUE(first.running());
    testsupport::TempDir other;
    // (A second server that serves beside the first is ended after 30 s, with another status.)
    const auto second = testsupport::runCommand({"timeout", "30", testsupport::CloudProcess::program().string(), "--port",
                                                  std::to_string(first.port()), "--data-dir", other.path().string()});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.output.find("cannot listen on 127.0.0.1:" + std::to_string(first.port()) + ": in use"),
              std::string::npos)
        << second.output;
    const auto answer = cloudtest::rawExchange(first.port(), kConfigRequest);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200) << "the first serves on";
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
