// What vantoro-cloud does at its connection cap for every state a connection can hold a place
// in: waiting for a request, on half a head, throwing away a refused body, waiting for the
// threads aside (a heavy social query), holding a delayed answer (an ad network's answer delay),
// holding an answer its client does not take. Whatever one address's crowd holds every place
// in, an ordinary client's request is served: one of the crowd makes room, reset, at a cap of a
// few places and of a few more. New connections are taken while every thread that serves them
// is busy. The long polls and delayed answers of one address are shared fairly by its devices:
// a device under its share is still held. Database requests are signed as botocore signs them
// (the platform's signer).
//
// Every wait is a generous bound on something that must happen (bench/ measures how soon
// ordinary requests are answered beside such crowds, and at the full caps).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "http/http_server.h"
#include "cloud_test_support.h"
#include "platform/cloud/database_client.h"
#include "raw_http.h"
#include "social_test_support.h"
#include "support/cloud_process.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace held_connections {

using Json = platform::Json;

constexpr const char* kMatches = "revarid_uvar_ivazovod_arod";
constexpr int kItems = 16;
constexpr std::size_t kItemBytes = 60 * 1024;
constexpr const char* kConfigRequest = "GET /vantoro/config.json HTTP/1.1\r\nHost: x\r\n\r\n";
constexpr const char* kDelayedAd = "GET /ads/v1/ad?provider=chartboost&kind=interstitial&app=vantoro HTTP/1.1\r\nHost: x\r\n\r\n";

// A database request of `operation` signed by `device`, as it goes over the connection.
std::string signedCall(const testsupport::CloudProcess& cloud, const platform::CloudCredentials& device,
                       const std::string& operation, const Json& body) {
    const platform::CloudDatabaseClient db(cloud.url("/"), "us-east-1", device);
    platform::HttpRequest request = db.makeRequest(operation, body);
    platform::signCloudRequest(request, device, "us-east-1", "dynamodb", cloudtest::unixNow());
    return cloudtest::rawRequest(request);
}

// A push wait of 25 s by `device` on a token of its own, as it goes over the connection.
std::string pushWaitRequest(const testsupport::CloudProcess& cloud, const platform::CloudCredentials& device) {
    static int tokens = 0;
    char token[65];
    std::snprintf(token, sizeof token, "%064x", ++tokens);
    return cloudtest::rawRequest(cloudtest::pushWait(cloud, token, 0, 25, device));
}

// The status of the answer whose head has come on `c`, unread (0 until it comes).
int statusSeen(const cloudtest::RawConnection& c) {
    const std::string head = c.peek(64);
    return head.size() >= 12 && head.starts_with("HTTP/1.1 ") ? std::atoi(head.c_str() + 9) : 0;
}

// Whether the cloud has read all that `c` (on `from`) sent.
bool readByCloud(const testsupport::CloudProcess& cloud, const std::string& from, const cloudtest::RawConnection& c) {
    const auto server = cloudtest::serverSocketsTo(cloud.port(), from, c.localPort());
    return server.count == 1 && server.receiveQueueBytes == 0;
}

// Every state a connection holds its place in while it waits for something (a long poll's,
// answered as if its time were up, is long_poll_bounds_test.cpp's). The delayed answer comes
// last: a client that leaves one is noticed only once it is due.
enum class Holding { idle, halfHead, drainingBody, untakenAnswer, aside, delayedAnswer };
constexpr Holding kHoldings[] = {Holding::idle,          Holding::halfHead, Holding::drainingBody, Holding::untakenAnswer,
                                 Holding::aside,         Holding::delayedAnswer};
const char* nameOf(Holding holding) {
    switch (holding) {
        case Holding::idle: return "waiting for a request";
        case Holding::halfHead: return "on half a head";
        case Holding::drainingBody: return "throwing away a refused body";
        case Holding::delayedAnswer: return "holding a delayed answer";
        case Holding::untakenAnswer: return "holding an answer not yet taken";
        case Holding::aside: return "waiting for the threads aside";
    }
    return "";
}

class HeldConnections : public ::testing::TestWithParam<int> {
protected:
    HeldConnections()
        : cloud({"--connections", std::to_string(GetParam()), "--least-rate-grace", "300", "--read-timeout", "300",
                 "--device-long-polls", "64"}) {}

    void SetUp() override {
        ASSERT_TRUE(cloud.running());
        device = cloudtest::issueCredentials(cloud);
        platform::CloudDatabaseClient db(cloud.url("/"), "us-east-1", device);
        Json keys = Json::array();
        for (int i = 0; i < kItems; ++i) {
            db.putItem(kMatches, {{"id", platform::CloudAttributeValue::string("large")},
                                  {"md5", platform::CloudAttributeValue::string(std::to_string(i))},
                                  {"ltcd", platform::CloudAttributeValue::string(std::string(kItemBytes, 'r'))}});
            keys.push_back({{"HashKeyElement", {{"S", "large"}}}, {"RangeKeyElement", {{"S", std::to_string(i)}}}});
        }
        largeRead = signedCall(cloud, device, "BatchGetItem", {{"RequestItems", {{kMatches, {{"Keys", keys}}}}}});
        cloud.command({"ads-provider", "chartboost", "--answer-delay", "100"});
        // The social service's heaviest query: three lists of 9,999 values.
        const std::string token = socialtest::signIn(cloud, "alice");
        ASSERT_FALSE(token.empty());
        const auto list = [](int from) {
            std::string values;
            for (int i = 0; i < 9999; ++i) values += (i ? "," : "") + std::to_string((from + i) % 10);
            return "(" + values + ")";
        };
        const std::string query = "SELECT uid, name FROM user WHERE uid IN " + list(1) + " AND name IN " + list(2) +
                                  " AND is_app_user NOT IN " + list(3);
        heavyQuery = "POST /graph/fql?access_token=" + token + " HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
                     "Content-Length: " + std::to_string(query.size()) + "\r\n\r\n" + query;
        // The connections that set it up are let go (kept alive, they would make room first).
        ASSERT_TRUE(testsupport::waitUntil([&] { return cloudtest::serverSocketsTo(cloud.port(), "127.0.0.1").count == 0; }));
    }

    // A connection from `from` that asks to be held in `holding` (heldAs()).
    cloudtest::RawConnection open(Holding holding, const std::string& from) {
        const bool unread = holding == Holding::untakenAnswer || holding == Holding::drainingBody;
        cloudtest::RawConnection c(cloud.port(), from, unread ? cloudtest::RawConnection::Window::small
                                                              : cloudtest::RawConnection::Window::usual);
        std::string opening;
        switch (holding) {
            case Holding::idle: break;
            case Holding::halfHead: opening = "GET /vantoro/config.json HTTP/1.1\r\n"; break;
            case Holding::drainingBody: opening = "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n"; break;
            case Holding::delayedAnswer: opening = kDelayedAd; break;
            case Holding::untakenAnswer: opening = largeRead; break;
            case Holding::aside: opening = heavyQuery; break;
        }
        EXPECT_TRUE(c.send(opening));
        return c;
    }
    // Whether the cloud holds `c` (from `from`) in `holding`: it read what was sent, or began its
    // answer (a refusal of the body it throws away, or an answer not yet taken).
    bool heldAs(Holding holding, const std::string& from, const cloudtest::RawConnection& c) {
        if (holding == Holding::drainingBody || holding == Holding::untakenAnswer) return statusSeen(c) != 0;
        return readByCloud(cloud, from, c);
    }

    // An ordinary request on a new connection from 127.0.0.1, and its answer.
    std::optional<cloudtest::RawAnswer> ordinaryRequest() {
        cloudtest::RawConnection c(cloud.port());
        if (!c.send(kConfigRequest)) return std::nullopt;
        return c.answer(120);
    }

    testsupport::CloudProcess cloud;
    platform::CloudCredentials device;
    std::string largeRead;   // a BatchGetItem of about 1 MB of answer
    std::string heavyQuery;  // a social query that works long aside
};

TEST_P(HeldConnections, AnOrdinaryRequestIsServedWhateverACrowdHoldsEveryPlaceIn) {
    for (std::size_t k = 0; k < std::size(kHoldings); ++k) {
        const Holding holding = kHoldings[k];
        SCOPED_TRACE(nameOf(holding));
        const std::string from = "127.0.6." + std::to_string(1 + k);
        std::vector<cloudtest::RawConnection> crowd;
        for (int i = 0; i < GetParam(); ++i) crowd.push_back(open(holding, from));
        // All at once: a refused body is thrown away for a moment only.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return std::all_of(crowd.begin(), crowd.end(), [&](const auto& c) { return heldAs(holding, from, c); });
        }));
        const auto served = ordinaryRequest();
        ASSERT_TRUE(served) << "refused at the cap";
        EXPECT_EQ(served->status, 200);
        // One of the crowd made room, reset.
        bool madeRoom = false;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            for (auto& c : crowd)
                if (c.hungUpWithin(0)) madeRoom = true;
            return madeRoom;
        })) << "none of the crowd made room";
        // (A refused body is thrown away for a moment only: the others then close as usual.)
        if (holding != Holding::drainingBody)
            for (auto& c : crowd)
                if (c.hungUpWithin(0)) EXPECT_TRUE(c.wasReset()) << "closed to make room, not reset";
        if (holding == Holding::delayedAnswer) continue;
        crowd.clear();
        EXPECT_TRUE(testsupport::waitUntil([&] { return cloudtest::serverSocketsTo(cloud.port(), from).count == 0; }));
    }
}

// A cap of a few places, and of a few more (the default cap and --connections 400, scaled down).
INSTANTIATE_TEST_SUITE_P(Caps, HeldConnections, ::testing::Values(4, 10));

// --- Shared by the devices of one address -----------------------------------------------------

// Four long polls (or delayed answers) an address, all of which one device may hold.
class AddressPolls : public ::testing::Test {
protected:
    AddressPolls() : cloud({"--address-long-polls", "4", "--device-long-polls", "4"}) {}
    void SetUp() override {
        ASSERT_TRUE(cloud.running());
        cloud.command({"ads-provider", "chartboost", "--answer-delay", "100"});
    }
    testsupport::CloudProcess cloud;
};

TEST_F(AddressPolls, ADeviceUnderItsShareOfItsAddresssLongPollsIsHeld) {
    // The address's four places taken by one device's push waits, or by delayed answers no device
    // signed: of five of the same holder, one is refused at once (whichever the cloud handles
    // last, as it reads them on threads of its own); another device's wait is held beside them.
    const auto player = cloudtest::issueCredentials(cloud);
    for (const bool delayed : {false, true}) {
        SCOPED_TRACE(delayed ? "delayed answers" : "one device's push waits");
        const std::string from = delayed ? "127.0.7.2" : "127.0.7.1";
        const auto crowdDevice = cloudtest::issueCredentials(cloud);
        const auto request = [&] { return delayed ? std::string(kDelayedAd) : pushWaitRequest(cloud, crowdDevice); };
        std::vector<cloudtest::RawConnection> crowd;
        for (int i = 0; i < 5; ++i) {
            crowd.emplace_back(cloud.port(), from);
            ASSERT_TRUE(crowd.back().send(request()));
        }
        std::size_t refused = crowd.size();
        ASSERT_TRUE(testsupport::waitUntil([&] {
            for (std::size_t i = 0; i < crowd.size(); ++i)
                if (crowd[i].bytesWithin(0)) refused = i;
            return refused < crowd.size();
        })) << "all five were held";
        const auto answer = crowd[refused].answer(120);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, delayed ? 503 : 429) << answer->body;
        EXPECT_NE(answer->body.find("--address-long-polls"), std::string::npos) << answer->body;
        crowd.erase(crowd.begin() + static_cast<std::ptrdiff_t>(refused));
        cloudtest::RawConnection held(cloud.port(), from);
        ASSERT_TRUE(held.send(pushWaitRequest(cloud, player)));
        EXPECT_FALSE(held.answer(1)) << "the player's wait was refused beside another holder's";
        for (auto& c : crowd) EXPECT_FALSE(c.bytesWithin(0)) << "a held one was let go, or two were refused";
    }
}

// --- Taken while every thread is busy ----------------------------------------------------------

TEST(BusyThreads, ANewConnectionIsTakenWhileEveryThreadThatServesIsBusy) {
    // Every thread that serves connections waits in a write's sync, held by a gate (a library
    // preloaded into the cloud holds fsync and fdatasync while a file exists), as a slow disk
    // would hold them.
    testsupport::TempDir folder;
    const std::filesystem::path gate = folder.path() / "gate", held = folder.path() / "gate.held";
    testsupport::CloudProcess cloud({"--no-push-relay"},
                                    {std::string("LD_PRELOAD=") + VANTORO_SYNC_GATE_LIBRARY, "VANTORO_SYNC_GATE=" + gate.string()});
    ASSERT_TRUE(cloud.running());
    const std::unique_ptr<void, std::function<void(void*)>> syncsGoOn(&cloud, [&](void*) { std::filesystem::remove(gate); });
    const std::string link = R"({"url":"vantoro://newgame?id=7&name=Ann"})";
    const std::string write = "POST / HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
                              std::to_string(link.size()) + "\r\n\r\n" + link;
    testsupport::writeFile(gate, "");
    // Connections are spread over the threads in turn: twice their number covers each.
    const std::size_t threads = cloud::ServerLimits{}.threads;
    std::vector<cloudtest::RawConnection> writers;
    for (std::size_t i = 0; i < 2 * threads; ++i) {
        writers.emplace_back(cloud.port(), "127.0.8.1");
        ASSERT_TRUE(writers.back().send(write));
    }
    // A thread reads one write and waits in its sync: once as many writes as threads were read,
    // every thread waits.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        std::size_t read = 0;
        for (const auto& w : writers) read += readByCloud(cloud, "127.0.8.1", w) ? 1 : 0;
        return std::filesystem::exists(held) && read >= threads;
    })) << "the writes did not hold every thread";
    cloudtest::RawConnection player(cloud.port(), "127.0.8.2");
    ASSERT_TRUE(player.connected());
    EXPECT_TRUE(testsupport::waitUntil([&] { return cloudtest::waitingToBeTaken(cloud.port()) == 0; }))
        << "a connection waits to be taken while the threads are busy";
    std::filesystem::remove(gate);
    ASSERT_TRUE(player.send(kConfigRequest));
    const auto answer = player.answer(120);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
}

}  // namespace held_connections
