// vantoro-cloud's message queues with two independent peers, botocore's queue client and the
// platform's: messages cross in both directions with their bodies intact, stay hidden for their
// visibility time-out, come back with a new receipt handle, are deleted by their latest receipt
// only; unknown queues and receipts are refused by name; every message keeps the device that sent
// it (SenderId); `vantoro-cloud queue NAME` prints them; a queue holds no more than its bound and
// keeps no message past its retention period.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "cloud_test_support.h"
#include "platform/cloud/cloud_errors.h"
#include "platform/cloud/queue_client.h"
#include "platform/data/json.h"
#include "support/python.h"

namespace {

const char* kPush = "/000000000000/vodirov_ovav_azedodazuzuzu_dede";

class Queues : public ::testing::Test {
protected:
    // The push queue as any queue: no relay takes its messages.
    explicit Queues(std::vector<std::string> options = {"--no-push-relay"}) : cloud(std::move(options)) {}
    void SetUp() override {
        ASSERT_TRUE(cloud.running());
        credenciais = cloudtest::issueCredentials(cloud);
        sqs = std::make_unique<platform::CloudQueueClient>("us-east-1", credenciais);
        url = cloud.url(kPush);
    }

    // botocore's client does `action` ("send BODY", "receive", "delete HANDLE") on the push queue
    // and prints what it got.
    std::string botocore(const std::string& action) {
        static const char* kScript = R"PY(
import sys, botocore.session
endpoint, access, secret, token, url, action = sys.argv[1:7]
sqs = botocore.session.get_session().create_client('sqs', region_name='us-east-1', endpoint_url=endpoint,
    aws_access_key_id=access, aws_secret_access_key=secret, aws_session_token=token)
verb, _, rest = action.partition(' ')
if verb == 'send':
    print(sqs.send_message(QueueUrl=url, MessageBody=rest)['MessageId'])
elif verb == 'receive':
    for m in sqs.receive_message(QueueUrl=url, MaxNumberOfMessages=10).get('Messages', []):
        print(repr(m['Body']), m['ReceiptHandle'])
elif verb == 'senders':
    for m in sqs.receive_message(QueueUrl=url, MaxNumberOfMessages=10, AttributeNames=['SenderId']).get('Messages', []):
        print(m['Body'], m.get('Attributes', {}).get('SenderId', '-'))
else:
    sqs.delete_message(QueueUrl=url, ReceiptHandle=rest)
    print('deleted')
)PY";
        auto r = cloudtest::debianPython(kScript, {cloud.url(), credenciais.accessKey, credenciais.secretKey,
                                                   credenciais.sessionToken, url, action});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return r.output;
    }

    static std::string falha(const std::function<void()>& chamada) {
        try {
            chamada();
        } catch (const platform::CloudServiceError& e) {
            return e.errorName();
        }
        return "nothing";
    }

    testsupport::CloudProcess cloud;
    platform::CloudCredentials credenciais;
    std::unique_ptr<platform::CloudQueueClient> sqs;
    std::string url;
};

TEST_F(Queues, MessagesCrossBetweenBotocoreAndOurClientIntact) {
    const std::string corpo = R"({"fu": "100", "sn": "Zoë & <Ana>", "fn": "You", "mt": "challenge"} a+b=c%20)";
    EXPECT_FALSE(sqs->sendMessage(url, corpo).empty());
    const std::string recebido = botocore("receive");
    EXPECT_EQ(recebido.substr(0, recebido.find("' ") + 1), "'" + corpo + "'");
    const std::string recibo = recebido.substr(recebido.find("' ") + 2, recebido.find('\n') - recebido.find("' ") - 2);
    EXPECT_EQ(botocore("delete " + recibo), "deleted\n");
    EXPECT_EQ(cloud.command({"queue", "vodirov_ovav_azedodazuzuzu_dede"}), "[]\n");

    botocore("send 12345 ☃");
    auto m = sqs->receiveMessage(url);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->body, "12345 ☃");
    sqs->deleteMessage(url, m->receiptHandle);
    EXPECT_FALSE(sqs->receiveMessage(url));
}

TEST_F(Queues, VisibilityTimeOutAndReceiptHandles) {
    sqs->sendMessage(url, "first");
    sqs->sendMessage(url, "second");
    auto primeiro = sqs->receiveMessage(url);
    ASSERT_TRUE(primeiro);
    EXPECT_EQ(primeiro->body, "first");
    auto segundo = sqs->receiveMessage(url, 0);  // hidden for no time at all
    ASSERT_TRUE(segundo);
    EXPECT_EQ(segundo->body, "second");
    auto outraVez = sqs->receiveMessage(url);
    ASSERT_TRUE(outraVez) << "the second came back at once";
    EXPECT_EQ(outraVez->body, "second");
    EXPECT_NE(outraVez->receiptHandle, segundo->receiptHandle);
    EXPECT_FALSE(sqs->receiveMessage(url)) << "the first is hidden for 30 seconds";

    sqs->deleteMessage(url, segundo->receiptHandle);  // an older receipt of ours: nothing happens
    const auto fila = platform::parseJson(cloud.command({"queue", "vodirov_ovav_azedodazuzuzu_dede"}));
    ASSERT_TRUE(fila);
    ASSERT_EQ(fila->size(), 2u);
    EXPECT_EQ((*fila)[1]["ReceiveCount"], 2);
    EXPECT_EQ((*fila)[0]["Visible"], false);
    sqs->deleteMessage(url, outraVez->receiptHandle);
    sqs->deleteMessage(url, primeiro->receiptHandle);
    EXPECT_EQ(cloud.command({"queue", "vodirov_ovav_azedodazuzuzu_dede"}), "[]\n");

    EXPECT_EQ(falha([&] { sqs->deleteMessage(url, "not-a-receipt"); }), "ReceiptHandleIsInvalid");
}

TEST_F(Queues, EveryMessageKeepsTheDeviceThatSentIt) {
    platform::CloudQueueClient outro("us-east-1", cloudtest::issueCredentials(cloud));
    sqs->sendMessage(url, "mine");
    outro.sendMessage(url, "theirs");
    sqs->sendMessage(url, "mine-again");
    std::map<std::string, std::string> remetentes;
    std::istringstream linhas(botocore("senders"));
    for (std::string corpo, remetente; linhas >> corpo >> remetente;) remetentes[corpo] = remetente;
    ASSERT_EQ(remetentes.size(), 3u) << "every message answered with its SenderId";
    EXPECT_TRUE(remetentes["mine"].starts_with("AIDA")) << remetentes["mine"];
    EXPECT_EQ(remetentes["mine"], remetentes["mine-again"]);
    EXPECT_NE(remetentes["mine"], remetentes["theirs"]);
    EXPECT_EQ(remetentes["mine"].find(credenciais.accessKey), std::string::npos);
    const auto fila = platform::parseJson(cloud.command({"queue", "vodirov_ovav_azedodazuzuzu_dede"}));
    ASSERT_TRUE(fila);
    EXPECT_EQ((*fila)[1].value("SenderId", platform::Json()), remetentes["theirs"]);
}

TEST_F(Queues, UnknownQueuesAndActionsAndBadMessagesAreRefused) {
    EXPECT_EQ(falha([&] { sqs->sendMessage(cloud.url("/000000000000/no_such_queue"), "x"); }),
              "AWS.SimpleQueueService.NonExistentQueue");
    EXPECT_EQ(falha([&] { sqs->sendMessage(cloud.url("/111111111111/vodirov_ovav_azedodazuzuzu_dede"), "x"); }),
              "AWS.SimpleQueueService.NonExistentQueue");
    EXPECT_EQ(falha([&] { sqs->sendMessage(url, ""); }), "MissingParameter");
    EXPECT_EQ(falha([&] { sqs->sendMessage(url, std::string("a\x01z")); }), "InvalidMessageContents");
    EXPECT_EQ(falha([&] { sqs->receiveMessage(url, 50000); }), "InvalidParameterValue");
    EXPECT_FALSE(sqs->receiveMessage(cloud.url("/000000000000/zirudov_iveriv_ovar_uru_vavi"))) << "the other queue is empty";
}

// A queue of at most 300,000 bytes (--queue-bytes) takes two messages of 100 KB and refuses a
// third (OverLimit) until one is deleted; a message sent five days ago (past the 4 days a message
// is kept) is gone, received or not.
class BoundedQueues : public Queues {
protected:
    BoundedQueues() : Queues({"--no-push-relay", "--queue-bytes", "300000"}) {}
};

TEST_F(BoundedQueues, AQueueHoldsItsBoundAndDropsMessagesPastTheirRetention) {
    const std::string corpo(100000, 'm');
    sqs->sendMessage(url, corpo);
    sqs->sendMessage(url, corpo);
    EXPECT_EQ(falha([&] { sqs->sendMessage(url, corpo); }), "OverLimit");
    EXPECT_FALSE(sqs->sendMessage(cloud.url("/000000000000/zirudov_iveriv_ovar_uru_vavi"), corpo).empty())
        << "each queue has a bound of its own";
    const auto recebida = sqs->receiveMessage(url);
    ASSERT_TRUE(recebida);
    sqs->deleteMessage(url, recebida->receiptHandle);
    EXPECT_FALSE(sqs->sendMessage(url, corpo).empty()) << "room again once one is deleted";

    const std::string outra = cloud.url("/000000000000/zirudov_iveriv_ovar_uru_vavi");
    const auto antigas = testsupport::runSqlite(
        (cloud.dataDir() / "cloud.sqlite").string(),
        "INSERT INTO queue_messages (queue, message_id, body, sent, visible_at, sender_id) VALUES "
        "('zirudov_iveriv_ovar_uru_vavi', 'old', 'five days old', strftime('%s', 'now') - 5 * 86400, "
        "strftime('%s', 'now') - 5 * 86400, NULL)");
    ASSERT_EQ(antigas.exitCode, 0) << antigas.output;
    const auto primeira = sqs->receiveMessage(outra, 0);
    ASSERT_TRUE(primeira);
    EXPECT_EQ(primeira->body, corpo) << "the old one is not received";
    const auto fila = platform::parseJson(cloud.command({"queue", "zirudov_iveriv_ovar_uru_vavi"}));
    ASSERT_TRUE(fila);
    EXPECT_EQ(fila->size(), 1u) << fila->dump().substr(0, 200);
}

}  // namespace
