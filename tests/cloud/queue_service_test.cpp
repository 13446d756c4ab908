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

// The queue a device may receive from and delete in (the random-opponent exchange's).
const char* kExchange = "/000000000000/zirudov_iveriv_ovar_uru_vavi";
const char* kPushQueue = "vodirov_ovav_azedodazuzuzu_dede";

class Queues : public ::testing::Test {
protected:
    // No relay takes the push queue's messages.
    explicit Queues(std::vector<std::string> options = {"--no-push-relay"}) : cloud(std::move(options)) {}
    void SetUp() override {
        ASSERT_TRUE(cloud.running());
        credenciais = cloudtest::issueCredentials(cloud);
        sqs = std::make_unique<platform::CloudQueueClient>("us-east-1", credenciais);
        url = cloud.url(kExchange);
    }

    // botocore's client does `action` ("send BODY", "receive", "delete HANDLE") on the exchange queue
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
    for m in sqs.receive_message(QueueUrl=url, MaxNumberOfMessages=1).get('Messages', []):
        print(repr(m['Body']), m['ReceiptHandle'])
elif verb == 'senders':
    while True:
        got = sqs.receive_message(QueueUrl=url, AttributeNames=['SenderId']).get('Messages', [])
        if not got:
            break
        for m in got:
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
    const std::string corpo = R"({"fu": "100", "sn": "Zoë & <Ana>"} a+b=c%20)";
    EXPECT_FALSE(sqs->sendMessage(url, corpo).empty());
    const std::string recebido = botocore("receive");
    EXPECT_EQ(recebido.substr(0, recebido.find("' ") + 1), "'" + corpo + "'");
    const std::string recibo = recebido.substr(recebido.find("' ") + 2, recebido.find('\n') - recebido.find("' ") - 2);
    EXPECT_EQ(botocore("delete " + recibo), "deleted\n");
    EXPECT_EQ(cloud.command({"queue", "zirudov_iveriv_ovar_uru_vavi"}), "[]\n");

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
    const auto fila = platform::parseJson(cloud.command({"queue", "zirudov_iveriv_ovar_uru_vavi"}));
    ASSERT_TRUE(fila);
    ASSERT_EQ(fila->size(), 2u);
    EXPECT_EQ((*fila)[1]["ReceiveCount"], 2);
    EXPECT_EQ((*fila)[0]["Visible"], false);
    sqs->deleteMessage(url, outraVez->receiptHandle);
    sqs->deleteMessage(url, primeiro->receiptHandle);
    EXPECT_EQ(cloud.command({"queue", "zirudov_iveriv_ovar_uru_vavi"}), "[]\n");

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
    const auto fila = platform::parseJson(cloud.command({"queue", "zirudov_iveriv_ovar_uru_vavi"}));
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
    EXPECT_EQ(cloud.command({"queue", kPushQueue}), "[]\n") << "the other queue is empty";
}

// A device's credentials may only send to the push queue (the relay inside the cloud takes from
// it), and on the random-opponent exchange take what the game takes there: botocore's client
// tries every action on both, and another device's nudges stay on the queue, untouched.
TEST_F(Queues, ADeviceMayOnlySendPushesAndTakeWhatTheExchangeTakes) {
    platform::CloudQueueClient remetente("us-east-1", cloudtest::issueCredentials(cloud));
    const std::string push = cloud.url(std::string("/000000000000/") + kPushQueue);
    for (int i = 0; i < 20; ++i) remetente.sendMessage(push, R"({"fu": "p-vitima", "sn": "Ana", "mt": "nudge"})");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(falha([&] { sqs->receiveMessage(push); }), "AccessDenied");

    const auto r = cloudtest::debianPython(R"PY(
import sys, botocore.session
from botocore.exceptions import ClientError
endpoint, access, secret, token = sys.argv[1:5]
sqs = botocore.session.get_session().create_client('sqs', region_name='us-east-1', endpoint_url=endpoint,
    aws_access_key_id=access, aws_secret_access_key=secret, aws_session_token=token)
def outcome(call):
    try:
        call()
        return 'ok'
    except ClientError as e:
        return '%s/%d' % (e.response['Error']['Code'], e.response['ResponseMetadata']['HTTPStatusCode'])
handle = '1.' + '0' * 32
for name in ('vodirov_ovav_azedodazuzuzu_dede', 'zirudov_iveriv_ovar_uru_vavi'):
    url = sqs.get_queue_url(QueueName=name)['QueueUrl']
    calls = [
        lambda: sqs.send_message(QueueUrl=url, MessageBody='12345'),
        lambda: sqs.receive_message(QueueUrl=url, MaxNumberOfMessages=1, AttributeNames=['All']),
        lambda: sqs.delete_message(QueueUrl=url, ReceiptHandle=handle),
        lambda: sqs.delete_message_batch(QueueUrl=url, Entries=[{'Id': '1', 'ReceiptHandle': handle}]),
        lambda: sqs.change_message_visibility(QueueUrl=url, ReceiptHandle=handle, VisibilityTimeout=0),
        lambda: sqs.change_message_visibility_batch(QueueUrl=url, Entries=[
            {'Id': '1', 'ReceiptHandle': handle, 'VisibilityTimeout': 0}]),
        lambda: sqs.purge_queue(QueueUrl=url),
        lambda: sqs.get_queue_attributes(QueueUrl=url, AttributeNames=['All']),
        lambda: sqs.set_queue_attributes(QueueUrl=url, Attributes={'VisibilityTimeout': '0'}),
        lambda: sqs.send_message_batch(QueueUrl=url, Entries=[{'Id': '1', 'MessageBody': 'x'}]),
        lambda: sqs.delete_queue(QueueUrl=url),
    ]
    print(' '.join(outcome(call) for call in calls))
)PY",
                                           {cloud.url(), credenciais.accessKey, credenciais.secretKey,
                                            credenciais.sessionToken});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::string negadas;
    for (int i = 0; i < 8; ++i) negadas += " AccessDenied/403";
    EXPECT_EQ(r.output, "ok AccessDenied/403 AccessDenied/403" + negadas + "\n" + "ok ok ok" + negadas + "\n");

    const auto fila = platform::parseJson(cloud.command({"queue", kPushQueue}));
    ASSERT_TRUE(fila);
    ASSERT_EQ(fila->size(), 21u) << "the nudges and botocore's message";
    for (const auto& mensagem : *fila) EXPECT_EQ(mensagem["ReceiveCount"], 0);
}

// A queue of at most 300 bytes (--queue-bytes) takes two messages of 64 bytes (each counts 64
// bytes more) and refuses a third (OverLimit) until one is deleted; a message sent five days ago
// (past the 4 days a message is kept) is gone, received or not.
class BoundedQueues : public Queues {
protected:
    BoundedQueues() : Queues({"--no-push-relay", "--queue-bytes", "300"}) {}
};

TEST_F(BoundedQueues, AQueueHoldsItsBoundAndDropsMessagesPastTheirRetention) {
    const std::string corpo(64, 'm');
    sqs->sendMessage(url, corpo);
    sqs->sendMessage(url, corpo);
    EXPECT_EQ(falha([&] { sqs->sendMessage(url, corpo); }), "OverLimit");
    EXPECT_FALSE(sqs->sendMessage(cloud.url(std::string("/000000000000/") + kPushQueue), corpo).empty())
        << "each queue has a bound of its own";
    const auto recebida = sqs->receiveMessage(url);
    ASSERT_TRUE(recebida);
    sqs->deleteMessage(url, recebida->receiptHandle);
    EXPECT_FALSE(sqs->sendMessage(url, corpo).empty()) << "room again once one is deleted";

    const auto antigas = testsupport::runSqlite(
        (cloud.dataDir() / "cloud.sqlite").string(),
        "INSERT INTO queue_messages (queue, message_id, body, sent, visible_at, sender_id) VALUES "
        "('zirudov_iveriv_ovar_uru_vavi', 'old', 'five days old', strftime('%s', 'now') - 5 * 86400, "
        "strftime('%s', 'now') - 5 * 86400, NULL)");
    ASSERT_EQ(antigas.exitCode, 0) << antigas.output;
    const auto primeira = sqs->receiveMessage(url, 0);
    ASSERT_TRUE(primeira);
    EXPECT_EQ(primeira->body, corpo) << "the old one is not received";
    const auto fila = platform::parseJson(cloud.command({"queue", "zirudov_iveriv_ovar_uru_vavi"}));
    ASSERT_TRUE(fila);
    EXPECT_EQ(fila->size(), 2u) << "the two sent, not the old one: " << fila->dump().substr(0, 200);
}

}  // namespace
