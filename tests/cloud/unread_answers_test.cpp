// vantoro-cloud's answers to clients that never read them (a small receive window never
// emptied), for every kind of large answer it gives: the database's reads that answer items
// (GetItem, Query, BatchGetItem, signed as botocore signs them), a document of the file server,
// a query of the social service answering many users, and an ad's creative. An answer counts as moving only as its
// client takes it: one its client does not take is cut (behind the least rate) and reset, so that
// the system lets go of what it held for it at once, and the request sent behind it on the same
// connection is never read (its write never happens). What one device's answers not yet taken
// hold, and what those of one address hold, stays within its bound (--device-answer-bytes,
// --address-answer-bytes): past it the device's next database request is refused
// (ProvisionedThroughputExceededException, which clients try again) and the address's next
// request of any kind (503), while other devices and addresses are served; once the client lets
// go of an answer, its holder is served again.
//
// Every wait is a generous bound on something that must happen (bench/ measures how soon
// ordinary requests are answered beside such crowds).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cloud_test_support.h"
#include "platform/cloud/database_client.h"
#include "platform/data/json.h"
#include "raw_http.h"
#include "social_test_support.h"
#include "support/cloud_process.h"
#include "support/wait_until.h"

namespace unread_answers {

using Json = platform::Json;

constexpr const char* kMatches = "revarid_uvar_ivazovod_arod";
constexpr int kItems = 16;
constexpr size_t kItemBytes = 60 * 1024;
constexpr const char* kDocument = "/vantoro/mkt/large/iphone/poster.png";
constexpr const char* kConfigRequest = "GET /vantoro/config.json HTTP/1.1\r\nHost: x\r\n\r\n";

// A database request of `operation` signed with `credentials`, as it goes over the connection.
std::string signedCall(const testsupport::CloudProcess& cloud, const platform::CloudCredentials& credentials,
                       const std::string& operation, const Json& body) {
    const platform::CloudDatabaseClient db(cloud.url("/"), "us-east-1", credentials);
    platform::HttpRequest request = db.makeRequest(operation, body);
    platform::signCloudRequest(request, credentials, "us-east-1", "dynamodb", cloudtest::unixNow());
    return cloudtest::rawRequest(request);
}

Json key(int i) { return {{"HashKeyElement", {{"S", "large"}}}, {"RangeKeyElement", {{"S", std::to_string(i)}}}}; }

// The kinds of large answer: what asks for one, and whether a device signs it.
struct Kind {
    const char* name;
    bool signedByDevice;
    std::function<std::string(const platform::CloudCredentials&)> request;
};

class UnreadAnswers : public ::testing::Test {
protected:
    explicit UnreadAnswers(std::vector<std::string> options) : cloud(std::move(options)) {}

    void SetUp() override {
        ASSERT_TRUE(cloud.running());
        writer = cloudtest::issueCredentials(cloud);
        platform::CloudDatabaseClient db(cloud.url("/"), "us-east-1", writer);
        for (int i = 0; i < kItems; ++i)
            db.putItem(kMatches, {{"id", platform::CloudAttributeValue::string("large")},
                                  {"md5", platform::CloudAttributeValue::string(std::to_string(i))},
                                  {"ltcd", platform::CloudAttributeValue::string(std::string(kItemBytes, 'r'))}});
        ASSERT_TRUE(cloud.putFile(kDocument, std::string(1 << 20, 'p')));
        // Six hundred users of long names, all of whom one query asks for (some 60 KB).
        std::vector<std::string> adding = {"social", "add-user"};
        for (int i = 0; i < 600; ++i) adding.push_back("Player " + std::to_string(i) + " " + std::string(48, 'n'));
        const std::string added = cloud.command(adding);
        std::string ids;
        for (size_t at = 0; (at = added.find("\"id\":\"", at)) != std::string::npos; at += 6)
            ids += (ids.empty() ? "" : ",") + added.substr(at + 6, added.find('"', at + 6) - at - 6);
        const std::string query = "SELECT uid, name FROM user WHERE uid IN (" + ids + ")";
        const std::string token = socialtest::signIn(cloud, "alice");
        ASSERT_FALSE(token.empty());
        fql = "POST /graph/fql?access_token=" + token + " HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
              "Content-Length: " + std::to_string(query.size()) + "\r\n\r\n" + query;
        const auto ad = cloudtest::rawExchange(
            cloud.port(), "GET /ads/v1/ad?provider=admob&kind=interstitial&app=vantoro HTTP/1.1\r\nHost: x\r\n\r\n", 60);
        ASSERT_TRUE(ad);
        const auto served = platform::parseJson(ad->body, "ad");
        ASSERT_TRUE(served && served->is_object() && served->contains("creative")) << ad->body;
        creative = (*served)["creative"].get<std::string>();
    }

    // Every kind of large answer a client can ask for.
    std::vector<Kind> kinds() const {
        const auto get = [](std::string path) {
            return [path](const platform::CloudCredentials&) { return "GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n"; };
        };
        Json keys = Json::array();
        for (int i = 0; i < kItems; ++i) keys.push_back(key(i));
        const auto call = [this](const char* operation, Json body) {
            return [this, operation, body](const platform::CloudCredentials& c) { return signedCall(cloud, c, operation, body); };
        };
        return {
            {"GetItem", true, call("GetItem", {{"TableName", kMatches}, {"Key", key(0)}})},
            {"Query", true, call("Query", {{"TableName", kMatches}, {"HashKeyValue", {{"S", "large"}}}})},
            {"BatchGetItem", true, call("BatchGetItem", {{"RequestItems", {{kMatches, {{"Keys", keys}}}}}})},
            {"a document", false, get(kDocument)},
            {"a social query", false, [this](const platform::CloudCredentials&) { return fql; }},
            {"an ad's creative", false, get(creative)},
        };
    }

    // A connection from `from` that never reads, with `request` (and `behind` after it) sent.
    cloudtest::RawConnection nonReader(const std::string& from, const std::string& request, const std::string& behind = "") {
        cloudtest::RawConnection c(cloud.port(), from, cloudtest::RawConnection::Window::small);
        EXPECT_TRUE(c.send(request + behind));
        return c;
    }

    // The status of the answer whose head has come on `c`, unread (0 until it comes).
    static int statusSeen(const cloudtest::RawConnection& c) {
        const std::string head = c.peek(64);
        return head.size() >= 12 && head.starts_with("HTTP/1.1 ") ? std::atoi(head.c_str() + 9) : 0;
    }

    testsupport::CloudProcess cloud;
    platform::CloudCredentials writer;
    std::string creative;
    std::string fql;  // a query of the social service
};

// Answers not taken are cut 2 s behind the least rate.
class CutAnswers : public UnreadAnswers {
protected:
    CutAnswers() : UnreadAnswers({"--least-rate-grace", "2", "--read-timeout", "300"}) {}
};

TEST_F(CutAnswers, AnAnswerItsClientNeverReadsIsResetAndNoRequestBehindItIsRead) {
    const auto reader = cloudtest::issueCredentials(cloud);
    platform::CloudDatabaseClient db(cloud.url("/"), "us-east-1", reader);
    struct Case {
        std::string name, marker;  // the item the request behind it would write
        cloudtest::RawConnection connection;
    };
    std::vector<Case> cases;
    // Each kind alone on its connection, and with a write sent behind it; each from an address
    // of its own.
    const auto all = kinds();
    for (size_t k = 0; k < 2 * all.size(); ++k) {
        const Kind& kind = all[k / 2];
        const bool alone = k % 2 == 0;
        const std::string marker = "behind-" + std::to_string(k);
        const std::string behind =
            alone ? std::string()
                  : signedCall(cloud, reader, "PutItem",
                               {{"TableName", kMatches}, {"Item", {{"id", {{"S", marker}}}, {"md5", {{"S", "0"}}}}}});
        cases.push_back({std::string(kind.name) + (alone ? ", alone" : ", a write behind it"), marker,
                         nonReader("127.0.0." + std::to_string(2 + k), kind.request(reader), behind)});
    }
    for (size_t k = 0; k < cases.size(); ++k) {
        Case& c = cases[k];
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.connection.hungUpWithin(300)) << "the answer is still held for a client that does not take it";
        EXPECT_TRUE(c.connection.wasReset()) << "closed, not reset: the system keeps what it was to send";
        EXPECT_EQ(cloudtest::serverSocketsTo(cloud.port(), "127.0.0." + std::to_string(2 + k)).count, 0)
            << "the cloud's side of the connection is still there";
        EXPECT_TRUE(db.call("GetItem", {{"TableName", kMatches}, {"Key", {{"HashKeyElement", {{"S", c.marker}}}, {"RangeKeyElement", {{"S", "0"}}}}}})
                        .value("Item", Json()).is_null())
            << "the write sent behind the answer was read and done";
    }
}

// Answers held far longer than the test, however slowly a busy machine runs it (the least rate's
// grace and the answer time of 300 s), one device's at most 2.5 MB, one address's at most 2.5 MB
// in the second.
class HeldAnswers : public UnreadAnswers {
protected:
    explicit HeldAnswers(const char* deviceBytes = "2500000", const char* addressBytes = "100000000")
        : UnreadAnswers({"--least-rate-grace", "300", "--read-timeout", "300", "--answer-time", "300",
                         "--device-answer-bytes", deviceBytes, "--address-answer-bytes", addressBytes}) {}

    // One request from `from`, its answer read.
    std::optional<cloudtest::RawAnswer> ask(const std::string& from, const std::string& request) {
        cloudtest::RawConnection c(cloud.port(), from);
        if (!c.send(request)) return std::nullopt;
        return c.answer(120);
    }
    // Holds a large answer (a BatchGetItem's, or the document's when no device is given) for a
    // client on `from` that never reads it, once its head has come (200).
    cloudtest::RawConnection hold(const std::string& from, const platform::CloudCredentials* device) {
        const auto& all = kinds();
        const std::string request = device ? all[2].request(*device) : all[3].request({});
        cloudtest::RawConnection c = nonReader(from, request);
        EXPECT_TRUE(testsupport::waitUntil([&] { return statusSeen(c) != 0 || c.hungUpWithin(0); }));
        EXPECT_EQ(statusSeen(c), 200) << c.peek(300);
        return c;
    }
};

class HeldAddressAnswers : public HeldAnswers {
protected:
    HeldAddressAnswers() : HeldAnswers("100000000", "2500000") {}
};

TEST_F(HeldAnswers, ADevicesAnswersNotYetTakenStayWithinItsBound) {
    const auto device = cloudtest::issueCredentials(cloud);
    const auto other = cloudtest::issueCredentials(cloud);
    // Three answers of about 1 MB reach the bound of 2.5 MB (a fourth is not made).
    std::vector<cloudtest::RawConnection> held;
    for (int i = 0; i < 3; ++i) held.push_back(hold("127.0.0.2", &device));
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        const auto refused = ask("127.0.0.2", kind.request(device));
        ASSERT_TRUE(refused);
        if (kind.signedByDevice) {
            EXPECT_EQ(refused->status, 400) << refused->body.substr(0, 300);
            EXPECT_NE(refused->body.find("ProvisionedThroughputExceededException"), std::string::npos) << refused->body.substr(0, 300);
            EXPECT_NE(refused->body.find("--device-answer-bytes"), std::string::npos) << refused->body.substr(0, 300);
        } else {
            EXPECT_EQ(refused->status, 200) << "a request no device signed counts against its address alone";
        }
        for (const std::string& from : {"127.0.0.2", "127.0.0.3"}) {
            const auto served = ask(from, kind.request(other));
            ASSERT_TRUE(served);
            EXPECT_EQ(served->status, 200) << "another device, from " << from << ": " << served->body.substr(0, 300);
        }
    }
    for (auto& c : held) EXPECT_FALSE(c.hungUpWithin(0)) << "a held answer was cut meanwhile";
    // Once its client lets go of one answer, the device is answered again.
    held.front().reset();
    EXPECT_TRUE(testsupport::waitUntil([&] {
        const auto again = ask("127.0.0.2", kinds()[0].request(device));
        return again && again->status == 200;
    }));
}

TEST_F(HeldAddressAnswers, AnAddresssAnswersNotYetTakenStayWithinItsBound) {
    // Three devices of one address, and a client of it that signs nothing, hold answers of about
    // 1 MB each; the address's bound of 2.5 MB is reached with the third.
    const platform::CloudCredentials devices[] = {cloudtest::issueCredentials(cloud), cloudtest::issueCredentials(cloud),
                                                  cloudtest::issueCredentials(cloud)};
    std::vector<cloudtest::RawConnection> held;
    held.push_back(hold("127.0.0.2", &devices[0]));
    held.push_back(hold("127.0.0.2", nullptr));
    held.push_back(hold("127.0.0.2", &devices[1]));
    std::vector<std::pair<std::string, std::string>> requests = {{"the configuration", kConfigRequest}};
    for (const Kind& kind : kinds()) requests.emplace_back(kind.name, kind.request(devices[2]));
    for (const auto& [name, request] : requests) {
        SCOPED_TRACE(name);
        const auto refused = ask("127.0.0.2", request);
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 503) << refused->body.substr(0, 300);
        EXPECT_NE(refused->body.find("--address-answer-bytes"), std::string::npos) << refused->body.substr(0, 300);
        const auto served = ask("127.0.0.3", request);
        ASSERT_TRUE(served);
        EXPECT_EQ(served->status, 200) << "from another address: " << served->body.substr(0, 300);
    }
    for (auto& c : held) EXPECT_FALSE(c.hungUpWithin(0)) << "a held answer was cut meanwhile";
    held.back().reset();
    EXPECT_TRUE(testsupport::waitUntil([&] {
        const auto again = ask("127.0.0.2", kConfigRequest);
        return again && again->status == 200;
    }));
}

TEST_F(HeldAddressAnswers, ADeviceUnderItsShareOfItsAddresssAnswersIsServed) {
    // Three devices of one address hold answers of about 1 MB each, past its bound of 2.5 MB: a
    // player's device there, holding none, is served every kind, as is a client that signs
    // nothing; a device of the crowd, above its share, is refused.
    const platform::CloudCredentials devices[] = {cloudtest::issueCredentials(cloud), cloudtest::issueCredentials(cloud),
                                                  cloudtest::issueCredentials(cloud)};
    const auto player = cloudtest::issueCredentials(cloud);
    std::vector<cloudtest::RawConnection> held;
    for (const auto& device : devices) held.push_back(hold("127.0.0.4", &device));
    std::vector<std::pair<std::string, std::string>> requests = {{"the configuration", kConfigRequest}};
    for (const Kind& kind : kinds()) requests.emplace_back(kind.name, kind.request(player));
    for (const auto& [name, request] : requests) {
        SCOPED_TRACE(name);
        const auto served = ask("127.0.0.4", request);
        ASSERT_TRUE(served);
        EXPECT_EQ(served->status, 200) << served->body.substr(0, 300);
    }
    const auto refused = ask("127.0.0.4", kinds()[0].request(devices[0]));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400) << refused->body.substr(0, 300);
    EXPECT_NE(refused->body.find("--address-answer-bytes"), std::string::npos) << refused->body.substr(0, 300);
    for (auto& c : held) EXPECT_FALSE(c.hungUpWithin(0)) << "a held answer was cut meanwhile";
}

}  // namespace unread_answers
