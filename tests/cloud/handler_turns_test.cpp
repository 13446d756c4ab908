// Whose request vantoro-cloud runs next when requests wait for its handler threads: the next
// is chosen round-robin by client address, then by device within an address, so that however
// many requests one address's crowd has waiting, a request of another address (or of another
// device of the crowd's address) waits for at most one of each other holder's. The space: a
// crowd of one device at one address, of several devices at one address, at two addresses, each
// against a player at another address and at the crowd's own; the handler threads and the
// threads aside (a heavy social query).
//
// The threads are made to wait, as a slow disk makes them, by a gate preloaded into the cloud
// that holds its syncs: the crowd's requests and then the player's come while every thread
// waits, and the order in which they then run is read from what they did (a counter each adds
// to) or from the order their answers come, never from how long anything took.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloud_test_support.h"
#include "platform/cloud/database_client.h"
#include "raw_http.h"
#include "social_test_support.h"
#include "support/cloud_process.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace handler_turns {

using Json = platform::Json;

constexpr const char* kMatches = "revarid_uvar_ivazovod_arod";
// The crowd's requests waiting at once: far more than a round of the holders in any case.
constexpr int kCrowd = 24;

// Who waits for the threads beside the player: a crowd of `devices` devices on each of
// `addresses` addresses (127.0.0.2, 127.0.0.3, ...), the player at 127.0.0.1 or at the crowd's
// first address.
struct Case {
    const char* name;
    int addresses;
    int devices;
    bool playerAtTheCrowdsAddress;
};
constexpr Case kCases[] = {
    {"one device at one address, the player elsewhere", 1, 1, false},
    {"one device at one address, the player there", 1, 1, true},
    {"four devices at one address, the player elsewhere", 1, 4, false},
    {"four devices at one address, the player there", 1, 4, true},
    {"one device at each of two addresses, the player elsewhere", 2, 1, false},
    {"one device at each of two addresses, the player at one", 2, 1, true},
};

std::string crowdAddress(int i) { return "127.0.0." + std::to_string(2 + i); }
std::string playerAddress(const Case& c) { return c.playerAtTheCrowdsAddress ? crowdAddress(0) : "127.0.0.1"; }
// The counter's value at most once the player's request ran: one request of each other holder
// in the player's round (its address's other devices, and with each of them one of every other
// address), the player's own, and one the held thread may have taken before the others came.
int mostBefore(const Case& c) {
    const int devicesBefore = c.playerAtTheCrowdsAddress ? c.devices : 1;
    const int otherAddresses = c.playerAtTheCrowdsAddress ? c.addresses - 1 : c.addresses;
    return devicesBefore * (1 + otherAddresses) + 2;
}

class HandlerTurns : public ::testing::Test {
protected:
    HandlerTurns()
        : cloud({"--threads", "1", "--aside-threads", "1", "--no-push-relay", "--read-timeout", "300"},
                {std::string("LD_PRELOAD=") + VANTORO_SYNC_GATE_LIBRARY, "VANTORO_SYNC_GATE=" + gate.string()}) {}
    void SetUp() override { ASSERT_TRUE(cloud.running()); }
    void TearDown() override { std::filesystem::remove(gate); }

    // A database request of `operation` signed by `device`, as it goes over the connection.
    std::string signedCall(const platform::CloudCredentials& device, const std::string& operation, const Json& body) {
        const platform::CloudDatabaseClient db(cloud.url("/"), "us-east-1", device);
        platform::HttpRequest request = db.makeRequest(operation, body);
        platform::signCloudRequest(request, device, "us-east-1", "dynamodb", cloudtest::unixNow());
        return cloudtest::rawRequest(request);
    }
    // Adds one to the counter item, answering what it holds then.
    std::string addOne(const platform::CloudCredentials& device) {
        return signedCall(device, "UpdateItem",
                          {{"TableName", kMatches},
                           {"Key", {{"HashKeyElement", {{"S", "counter"}}}, {"RangeKeyElement", {{"S", "0"}}}}},
                           {"AttributeUpdates", {{"count", {{"Value", {{"N", "1"}}}, {"Action", "ADD"}}}}},
                           {"ReturnValues", "UPDATED_NEW"}});
    }

    // Sends `request` from `from` on a new connection, once taken by the cloud.
    cloudtest::RawConnection sendFrom(const std::string& from, const std::string& request) {
        cloudtest::RawConnection c(cloud.port(), from);
        EXPECT_TRUE(c.send(request));
        return c;
    }
    // Waits until the cloud has taken every connection of `sent` and their requests wait in its
    // sockets (its threads, held, read none).
    void expectWaiting(const std::vector<std::pair<std::string, cloudtest::RawConnection*>>& sent) {
        EXPECT_TRUE(testsupport::waitUntil([&] {
            if (cloudtest::waitingToBeTaken(cloud.port()) != 0) return false;
            for (const auto& [from, c] : sent)
                if (cloudtest::serverSocketsTo(cloud.port(), from, c->localPort()).receiveQueueBytes == 0) return false;
            return true;
        })) << "the requests did not all come while the threads were held";
    }

    testsupport::TempDir folder;
    const std::filesystem::path gate = folder.path() / "gate", held = folder.path() / "gate.held";
    testsupport::CloudProcess cloud;
};

TEST_F(HandlerTurns, ARequestWaitsForOneOfEachOtherHolderNotForTheCrowdBeforeIt) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<platform::CloudCredentials> crowd;
        for (int i = 0; i < c.addresses * c.devices; ++i) crowd.push_back(cloudtest::issueCredentials(cloud));
        const auto player = cloudtest::issueCredentials(cloud);
        const auto counted = [&](const cloudtest::RawAnswer& answer) {
            const auto body = platform::parseJson(answer.body, "UpdateItem");
            return body ? std::stoi((*body)["Attributes"]["count"]["N"].get<std::string>()) : -1;
        };
        // The counter starts at 0 for each case.
        const auto reset = cloudtest::rawExchange(
            cloud.port(), signedCall(player, "DeleteItem", {{"TableName", kMatches},
                                                            {"Key", {{"HashKeyElement", {{"S", "counter"}}},
                                                                     {"RangeKeyElement", {{"S", "0"}}}}}}), 120);
        ASSERT_TRUE(reset && reset->status == 200) << (reset ? reset->body : "no answer");

        // The handler thread waits in the sync of a write of the crowd's.
        std::filesystem::remove(held);
        testsupport::writeFile(gate, "");
        auto blocker = sendFrom(crowdAddress(0), signedCall(crowd[0], "PutItem", {{"TableName", kMatches},
                                                            {"Item", {{"id", {{"S", "blocker"}}}, {"md5", {{"S", "0"}}}}}}));
        ASSERT_TRUE(testsupport::waitUntil([&] { return std::filesystem::exists(held); })) << "the write never synced";
        // The crowd's requests, each holder's in turn, then the player's.
        std::vector<cloudtest::RawConnection> waiting;
        waiting.reserve(kCrowd + 1);
        std::vector<std::pair<std::string, cloudtest::RawConnection*>> sent;
        for (int i = 0; i < kCrowd; ++i) {
            const int holder = i % static_cast<int>(crowd.size());
            const std::string from = crowdAddress(holder / c.devices);
            waiting.push_back(sendFrom(from, addOne(crowd[static_cast<size_t>(holder)])));
            sent.emplace_back(from, &waiting.back());
        }
        waiting.push_back(sendFrom(playerAddress(c), addOne(player)));
        sent.emplace_back(playerAddress(c), &waiting.back());
        expectWaiting(sent);
        std::filesystem::remove(gate);

        const auto answer = waiting.back().answer(120);
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, 200) << answer->body;
        EXPECT_LE(counted(*answer), mostBefore(c)) << "the player's request ran behind the crowd's";
        for (int i = 0; i < kCrowd; ++i) {
            const auto crowds = waiting[static_cast<size_t>(i)].answer(120);
            ASSERT_TRUE(crowds);
            EXPECT_EQ(crowds->status, 200) << crowds->body;
        }
        ASSERT_TRUE(blocker.answer(120));
    }
}

TEST_F(HandlerTurns, AHeavyQueryWaitsAsideForOneOfEachOtherAddressNotForTheCrowdBeforeIt) {
    // Six hundred users, all of whom one query asks for.
    std::vector<std::string> adding = {"social", "add-user"};
    for (int i = 0; i < 600; ++i) adding.push_back("Player " + std::to_string(i));
    const std::string added = cloud.command(adding);
    std::string ids;
    for (size_t at = 0; (at = added.find("\"id\":\"", at)) != std::string::npos; at += 6)
        ids += (ids.empty() ? "" : ",") + added.substr(at + 6, added.find('"', at + 6) - at - 6);
    const std::string query = "SELECT uid, name FROM user WHERE uid IN (" + ids + ")";
    const auto fql = [&](const std::string& token) {
        return "POST /graph/fql?access_token=" + token + " HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
               "Content-Length: " + std::to_string(query.size()) + "\r\n\r\n" + query;
    };
    // The social service signs no device: its holders are addresses alone, whoever asks.
    const std::string crowds = fql(socialtest::signIn(cloud, "alice")), players = crowds;
    for (const int addresses : {1, 2}) {
        SCOPED_TRACE(std::to_string(addresses) + " crowd addresses, the player elsewhere");
        // The thread aside waits in a sync: a write made meanwhile by another program (a document
        // put) is made durable before the crowd's first query is answered.
        std::filesystem::remove(held);
        testsupport::writeFile(gate, "");
        ASSERT_TRUE(cloud.putFile("/vantoro/mkt/turns/iphone/poster" + std::to_string(addresses) + ".png", "poster"));
        auto first = sendFrom(crowdAddress(0), crowds);
        ASSERT_TRUE(testsupport::waitUntil([&] { return std::filesystem::exists(held); })) << "the query never synced";
        std::vector<cloudtest::RawConnection> waiting;
        waiting.reserve(kCrowd + 1);
        std::vector<std::string> from;
        for (int i = 0; i < kCrowd; ++i) {
            from.push_back(crowdAddress(i % addresses));
            waiting.push_back(sendFrom(from.back(), crowds));
        }
        from.push_back("127.0.0.1");
        waiting.push_back(sendFrom(from.back(), players));
        // Read by the thread that handles requests and handed aside, once every thread waits.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            if (cloudtest::waitingToBeTaken(cloud.port()) != 0) return false;
            for (size_t i = 0; i < waiting.size(); ++i)
                if (cloudtest::serverSocketsTo(cloud.port(), from[i], waiting[i].localPort()).receiveQueueBytes != 0)
                    return false;
            return cloudtest::everyThreadWaits(cloud.pid());
        })) << "the queries were not all read while the thread aside was held";
        std::filesystem::remove(gate);

        // The crowd's answers that came before the player's, looking at all of them in turn
        // until it comes (those seen in the same look as his do not count against it).
        std::vector<bool> seen(waiting.size(), false);
        int before = 0;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            int crowdNow = 0;
            for (size_t i = 0; i < waiting.size(); ++i)
                if (!seen[i] && waiting[i].bytesWithin(0)) {
                    seen[i] = true;
                    crowdNow += i + 1 < waiting.size() ? 1 : 0;
                }
            if (seen.back()) return true;
            before += crowdNow;
            return false;
        })) << "the player's query was never answered";
        EXPECT_LE(before, addresses + 1) << "the player's query waited aside behind the crowd's";
        const auto answer = waiting.back().answer(120);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200) << answer->body.substr(0, 300);
        for (int i = 0; i < kCrowd; ++i) EXPECT_TRUE(waiting[static_cast<size_t>(i)].answer(120));
        EXPECT_TRUE(first.answer(120));
    }
}

}  // namespace handler_turns
