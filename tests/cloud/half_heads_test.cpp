// vantoro-cloud at its connection cap (--connections 50, a read time-out far off) against crowds
// that hold every place with request heads they never finish: past the cap, the connection that
// has spent longest on an unfinished head makes room for a new one (after the idle ones), so a
// client that speaks is served beside half heads alone, beside half heads mixed with idle and
// kept-alive connections, and beside a crowd that opens a new connection for each one closed.
//
// Every wait is a generous bound on something that must happen (bench/ measures how soon).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "raw_http.h"
#include "support/cloud_process.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kHalfHead = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
constexpr const char* kConfigRequest = "GET /vantoro/config.json HTTP/1.1\r\nHost: x\r\n\r\n";
constexpr const char* kCrowdAddress = "127.0.0.2";

enum class Kind { halfHead, silent, keptAlive };

cloudtest::RawConnection join(int port, Kind kind) {
    cloudtest::RawConnection c(port, kCrowdAddress);
    if (kind == Kind::halfHead) c.send(kHalfHead);
    if (kind == Kind::keptAlive && c.send(kConfigRequest)) c.answer(60);
    return c;
}

// A crowd kept up from a thread of its own: each connection closed is opened again at once, of
// the same kind.
class Crowd {
public:
    Crowd(int port, std::vector<Kind> kinds) : port_(port), kinds_(std::move(kinds)) {
        for (Kind kind : kinds_) connections_.push_back(join(port_, kind));
        thread_ = std::thread([this] {
            while (!stop_) {
                for (size_t i = 0; i < connections_.size() && !stop_; ++i)
                    if (connections_[i].closedWithin(0.001)) {
                        connections_[i] = join(port_, kinds_[i]);
                        ++reopened_;
                    }
                std::this_thread::sleep_for(20ms);
            }
        });
    }
    ~Crowd() {
        stop_ = true;
        thread_.join();
    }
    int reopened() const { return reopened_; }

private:
    int port_;
    std::vector<Kind> kinds_;
    std::vector<cloudtest::RawConnection> connections_;
    std::atomic<bool> stop_{false};
    std::atomic<int> reopened_{0};
    std::thread thread_;
};

class HalfHeads : public ::testing::Test {
protected:
    HalfHeads() : cloud({"--connections", "50", "--read-timeout", "300"}) {}
    void SetUp() override { ASSERT_TRUE(cloud.running()); }

    // How many of `count` requests of a speaking client, each on a connection of its own, are
    // answered 200.
    int served(int count) {
        int answered = 0;
        for (int i = 0; i < count; ++i) {
            const auto answer = cloudtest::rawExchange(cloud.port(), kConfigRequest, 60);
            if (answer && answer->status == 200) ++answered;
            std::this_thread::sleep_for(50ms);
        }
        return answered;
    }

    testsupport::CloudProcess cloud;
};

TEST_F(HalfHeads, AClientIsServedWhileHalfHeadsHoldEveryPlace) {
    // 80 half heads for 50 places: the 30 that came first make room for the last.
    std::vector<cloudtest::RawConnection> crowd;
    for (int i = 0; i < 80; ++i) crowd.push_back(join(cloud.port(), Kind::halfHead));
    const auto closed = [&] {
        int n = 0;
        for (auto& c : crowd) n += c.closedWithin(0.001) ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return closed() >= 30; })) << closed();
    EXPECT_EQ(served(10), 10) << "a client that speaks is served while the half heads hold every place";
    EXPECT_FALSE(crowd.back().closedWithin(0.001)) << "the newest half head keeps its place";
}

TEST_F(HalfHeads, AClientIsServedBesideHalfHeadsIdleAndKeptAliveConnections) {
    std::vector<Kind> kinds;
    for (int i = 0; i < 75; ++i) kinds.push_back(i % 3 == 0 ? Kind::halfHead : i % 3 == 1 ? Kind::silent : Kind::keptAlive);
    Crowd crowd(cloud.port(), kinds);
    EXPECT_EQ(served(10), 10);
}

TEST_F(HalfHeads, AClientIsServedBesideACrowdThatReconnects) {
    // 100 half heads, each opened again as soon as it is closed: the crowd holds every place.
    Crowd crowd(cloud.port(), std::vector<Kind>(100, Kind::halfHead));
    ASSERT_TRUE(testsupport::waitUntil([&] { return crowd.reopened() >= 50; })) << "the crowd takes every place";
    EXPECT_GE(served(20), 19) << "of 20 requests of a client that speaks";
}

}  // namespace
