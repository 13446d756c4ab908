// vantoro-cloud at its connection cap (--connections 50, a read time-out far off) against crowds
// that hold every place with request heads they never finish: past the cap, the connection that
// has spent longest on an unfinished head makes room for a new one (after the idle ones), so a
// client that speaks is served beside half heads alone, beside half heads mixed with idle and
// kept-alive connections, and beside a crowd that opens a new connection for each one closed.
// The same beside crowds whose places are held otherwise: bodies trickled a byte every 0.5 s,
// clients that ask for a hundred answers at once and never read them, and a mix of those with
// half heads, idle and kept-alive connections, clients asking for a large answer of the database
// every 0.5 s on the same connection and never reading it, and long polls of both kinds; there
// the slowest body or answer makes room, and then the oldest long poll.
//
// Every wait is a generous bound on something that must happen (bench/ measures how soon).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "cloud_test_support.h"
#include "platform/cloud/database_client.h"
#include "platform/cloud/queue_client.h"
#include "raw_http.h"
#include "support/cloud_process.h"
#include "support/wait_until.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kHalfHead = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
constexpr const char* kConfigRequest = "GET /vantoro/config.json HTTP/1.1\r\nHost: x\r\n\r\n";
constexpr const char* kCrowdAddress = "127.0.0.2";

// The crowd's kinds: half a request's head; a connection that never speaks; one kept alive after
// an answer; a body of 100,000 bytes sent a byte every 0.5 s after its head; a client that asks
// for a hundred answers at once and reads none (through a small window); one that asks for 240 KB
// of the database's items every 0.5 s on the same connection and reads none; a long poll of the
// push relay; a receive of the queues that waits.
enum class Kind { halfHead, silent, keptAlive, slowBody, stalledReader, unreadItems, longPoll, queuePoll };

constexpr const char* kSlowBody = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100000\r\n\r\n";

// A crowd kept up from a thread of its own: each connection closed is opened again at once, of
// the same kind. `request` gives the request of the `i`th member of a kind that is signed (a long
// poll, a read of the database's items).
class Crowd {
public:
    Crowd(int port, std::vector<Kind> kinds, std::function<std::string(Kind, size_t)> request = {})
        : port_(port), kinds_(std::move(kinds)), request_(std::move(request)) {
        for (size_t i = 0; i < kinds_.size(); ++i) connections_.push_back(join(i));
        thread_ = std::thread([this] {
            std::vector<std::chrono::steady_clock::time_point> nextByte(kinds_.size(), std::chrono::steady_clock::now());
            while (!stop_) {
                for (size_t i = 0; i < connections_.size() && !stop_; ++i) {
                    auto& c = connections_[i];
                    const bool reads = kinds_[i] != Kind::stalledReader && kinds_[i] != Kind::unreadItems;
                    bool closed = reads ? c.closedWithin(0.001) : c.hungUpWithin(0);
                    if (!closed && (kinds_[i] == Kind::slowBody || kinds_[i] == Kind::unreadItems) &&
                        std::chrono::steady_clock::now() >= nextByte[i]) {
                        closed = !c.send(kinds_[i] == Kind::slowBody ? std::string("x") : request_(kinds_[i], i));
                        nextByte[i] = std::chrono::steady_clock::now() + 500ms;
                    }
                    if (closed) {
                        c = join(i);
                        ++reopened_;
                    }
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
    cloudtest::RawConnection join(size_t i) const {
        const Kind kind = kinds_[i];
        cloudtest::RawConnection c(port_, kCrowdAddress,
                                   kind == Kind::stalledReader || kind == Kind::unreadItems
                                       ? cloudtest::RawConnection::Window::small
                                       : cloudtest::RawConnection::Window::usual);
        if (kind == Kind::halfHead) c.send(kHalfHead);
        if (kind == Kind::keptAlive && c.send(kConfigRequest)) c.answer(60);
        if (kind == Kind::slowBody) c.send(kSlowBody);
        if (kind == Kind::longPoll || kind == Kind::queuePoll || kind == Kind::unreadItems) c.send(request_(kind, i));
        if (kind == Kind::stalledReader) {
            std::string requests;
            for (int r = 0; r < 100; ++r) requests += kConfigRequest;
            c.send(requests);
        }
        return c;
    }

    int port_;
    std::vector<Kind> kinds_;
    std::function<std::string(Kind, size_t)> request_;
    std::vector<cloudtest::RawConnection> connections_;
    std::atomic<bool> stop_{false};
    std::atomic<int> reopened_{0};
    std::thread thread_;
};

class HalfHeads : public ::testing::Test {
protected:
    // The crowd's long polls are one device's, from one address.
    HalfHeads()
        : cloud({"--connections", "50", "--read-timeout", "300", "--device-long-polls", "10", "--address-long-polls", "10"}) {}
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
    for (int i = 0; i < 80; ++i) {
        crowd.emplace_back(cloud.port(), kCrowdAddress);
        crowd.back().send(kHalfHead);
    }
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

TEST_F(HalfHeads, AClientIsServedBesideSlowBodiesStalledReadersAndAMixOfAll) {
    const auto device = cloudtest::issueCredentials(cloud);
    const char* kMatches = "revarid_uvar_ivazovod_arod";
    const char* kExchange = "/000000000000/zirudov_iveriv_ovar_uru_vavi";
    // Four items of 60 KB, read back whole (far more than a small window takes) by a
    // BatchGetItem of the crowd.
    platform::CloudDatabaseClient db(cloud.url("/"), "us-east-1", device);
    platform::Json keys = platform::Json::array();
    for (int i = 0; i < 4; ++i) {
        db.putItem(kMatches, {{"id", platform::CloudAttributeValue::string("large")},
                              {"md5", platform::CloudAttributeValue::string(std::to_string(i))},
                              {"ltcd", platform::CloudAttributeValue::string(std::string(60 * 1024, 'r'))}});
        keys.push_back({{"HashKeyElement", {{"S", "large"}}}, {"RangeKeyElement", {{"S", std::to_string(i)}}}});
    }
    const auto request = [&](Kind kind, size_t i) {
        char token[65];
        std::snprintf(token, sizeof token, "%064zx", i + 1);
        if (kind == Kind::longPoll) return cloudtest::rawRequest(cloudtest::pushWait(cloud, token, 0, 20, device));
        platform::HttpRequest r =
            kind == Kind::queuePoll
                ? platform::CloudQueueClient("us-east-1", device)
                      .makeRequest(cloud.url(kExchange), {{"Action", "ReceiveMessage"}, {"WaitTimeSeconds", "20"}})
                : db.makeRequest("BatchGetItem", {{"RequestItems", {{kMatches, {{"Keys", keys}}}}}});
        platform::signCloudRequest(r, device, "us-east-1", kind == Kind::queuePoll ? "sqs" : "dynamodb", cloudtest::unixNow());
        return cloudtest::rawRequest(r);
    };
    const auto many = [](std::initializer_list<std::pair<int, Kind>> parts) {
        std::vector<Kind> kinds;
        for (const auto& [count, kind] : parts) kinds.insert(kinds.end(), static_cast<size_t>(count), kind);
        return kinds;
    };
    const struct {
        const char* name;
        std::vector<Kind> crowd;
    } cases[] = {
        {"bodies a byte every 0.5 s", many({{60, Kind::slowBody}})},
        {"clients that never read their answers", many({{60, Kind::stalledReader}})},
        {"a mix", many({{20, Kind::slowBody}, {20, Kind::stalledReader}, {10, Kind::unreadItems}, {10, Kind::halfHead},
                        {10, Kind::silent}, {5, Kind::keptAlive}, {5, Kind::longPoll}, {5, Kind::queuePoll}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each opened again as soon as it is closed: the crowd holds every place.
        Crowd crowd(cloud.port(), c.crowd, request);
        ASSERT_TRUE(testsupport::waitUntil([&] { return crowd.reopened() >= 50; })) << "the crowd takes every place";
        EXPECT_GE(served(20), 19) << "of 20 requests of a client that speaks";
    }
}

}  // namespace
