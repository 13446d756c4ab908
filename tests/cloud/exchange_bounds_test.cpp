// vantoro-cloud's random-opponent exchange holds each device to what the game does there, so
// that no device fills the queue, hides it or drains it for the others: a message is one
// player's id (64 bytes at most), 48 of a device's messages wait at once, a receive takes one
// message and hides it at most 30 seconds, and a device receives 25 messages a day; past each,
// the queue's own errors (InvalidParameterValue, OverLimit), while the case beside each bound is
// taken and the other devices go on. Requests are signed as botocore signs them (the platform's
// signer), and botocore's own client asks what the prober asked.
#include <gtest/gtest.h>

#include "cloud_test_support.h"
#include "platform/cloud/cloud_signature.h"
#include "platform/cloud/queue_client.h"
#include "platform/net/http_client.h"

namespace {

using Parameters = std::vector<std::pair<std::string, std::string>>;

const char* kExchange = "/000000000000/zirudov_iveriv_ovar_uru_vavi";

struct Answer {
    int status = 0;
    std::string code;  // the error's, "" when answered
    int messages = 0;  // received
};

class ExchangeBounds : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cloud.running()); }

    // An action on the exchange, signed with `credentials`.
    Answer act(const platform::CloudCredentials& credentials, Parameters parameters) const {
        platform::CloudQueueClient sqs("us-east-1", credentials);
        platform::HttpRequest request = sqs.makeRequest(cloud.url(kExchange), std::move(parameters));
        platform::signCloudRequest(request, credentials, "us-east-1", "sqs", cloudtest::unixNow());
        const auto response = platform::HttpClient::shared().perform(request);
        Answer answer{response.status, "", 0};
        if (const size_t code = response.body.find("<Code>"); code != std::string::npos)
            answer.code = response.body.substr(code + 6, response.body.find("</Code>") - code - 6);
        for (size_t at = 0; (at = response.body.find("<Message>", at)) != std::string::npos; ++at) ++answer.messages;
        return answer;
    }
    Answer send(const platform::CloudCredentials& credentials, const std::string& body) const {
        return act(credentials, {{"Action", "SendMessage"}, {"MessageBody", body}});
    }
    Answer receive(const platform::CloudCredentials& credentials, Parameters more = {}) const {
        more.insert(more.begin(), {"Action", "ReceiveMessage"});
        return act(credentials, std::move(more));
    }

    testsupport::CloudProcess cloud{{"--no-push-relay"}};
};

TEST_F(ExchangeBounds, AMessageAndAReceiveAskNoMoreThanTheGameDoes) {
    const auto jogador = cloudtest::issueCredentials(cloud);
    const auto outro = cloudtest::issueCredentials(cloud);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(send(outro, "10000000000000" + std::to_string(i)).status, 200);
    struct Case {
        const char* nome;
        bool envio;
        std::string corpo;     // of a send
        Parameters parametros;  // of a receive
        int status;
        const char* codigo;
    } casos[] = {
        {"an id", true, "100000000000001", {}, 200, ""},
        {"64 bytes, the game's longest id", true, std::string(64, 'b'), {}, 200, ""},
        {"65 bytes", true, std::string(65, 'b'), {}, 400, "InvalidParameterValue"},
        {"256 KB", true, std::string(256 * 1024, 'b'), {}, 400, "InvalidParameterValue"},
        {"the game's receive", false, "", {{"MaxNumberOfMessages", "1"}}, 200, ""},
        {"two messages", false, "", {{"MaxNumberOfMessages", "2"}}, 400, "InvalidParameterValue"},
        {"ten messages", false, "", {{"MaxNumberOfMessages", "10"}}, 400, "InvalidParameterValue"},
        {"hidden 30 s", false, "", {{"VisibilityTimeout", "30"}}, 200, ""},
        {"hidden 0 s", false, "", {{"VisibilityTimeout", "0"}}, 200, ""},
        {"hidden 31 s", false, "", {{"VisibilityTimeout", "31"}}, 400, "InvalidParameterValue"},
        {"hidden 12 hours", false, "", {{"VisibilityTimeout", "43200"}}, 400, "InvalidParameterValue"},
        {"ten hidden 12 hours", false, "", {{"MaxNumberOfMessages", "10"}, {"VisibilityTimeout", "43200"}}, 400,
         "InvalidParameterValue"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const Answer answer = caso.envio ? send(jogador, caso.corpo) : receive(jogador, caso.parametros);
        EXPECT_EQ(answer.status, caso.status);
        EXPECT_EQ(answer.code, caso.codigo);
        if (!caso.envio && caso.status == 200) EXPECT_EQ(answer.messages, 1) << "one message, as the game asks";
    }

    // botocore asks as the prober did, and a third device still finds every message it did not hide.
    const auto botocore = cloudtest::debianPython(R"PY(
import sys, botocore.session
from botocore.exceptions import ClientError
endpoint, access, secret, token, url = sys.argv[1:6]
sqs = botocore.session.get_session().create_client('sqs', region_name='us-east-1', endpoint_url=endpoint,
    aws_access_key_id=access, aws_secret_access_key=secret, aws_session_token=token)
try:
    sqs.receive_message(QueueUrl=url, MaxNumberOfMessages=10, VisibilityTimeout=43200)
    print('received')
except ClientError as e:
    print(e.response['Error']['Code'], e.response['ResponseMetadata']['HTTPStatusCode'])
)PY",
                                                  {cloud.url(), jogador.accessKey, jogador.secretKey,
                                                   jogador.sessionToken, cloud.url(kExchange)});
    ASSERT_EQ(botocore.exitCode, 0) << botocore.output;
    EXPECT_EQ(botocore.output, "InvalidParameterValue 400\n");
    const auto terceiro = cloudtest::issueCredentials(cloud);
    EXPECT_EQ(receive(terceiro).messages, 1) << "the ids the refused receives would have hidden are there";
}

TEST_F(ExchangeBounds, NoDeviceFillsTheQueue) {
    const auto inundador = cloudtest::issueCredentials(cloud);
    int aceitas = 0;
    Answer recusa;
    for (int i = 0; i < 60 && recusa.status == 0; ++i) {
        const Answer answer = send(inundador, std::string(64, 'f'));
        if (answer.status == 200) ++aceitas;
        else recusa = answer;
    }
    EXPECT_EQ(aceitas, 48) << "four days of the game's puts";
    EXPECT_EQ(recusa.status, 403);
    EXPECT_EQ(recusa.code, "OverLimit");

    // Other devices put their ids as the game does; one takes the flood's message, which lets the
    // flood put one more.
    const auto outro = cloudtest::issueCredentials(cloud);
    platform::CloudQueueClient jogo("us-east-1", cloudtest::issueCredentials(cloud));
    EXPECT_EQ(send(outro, "100000000000002").status, 200);
    EXPECT_FALSE(jogo.sendMessage(cloud.url(kExchange), "b0f1e2d3-guest").empty());
    const auto recebida = jogo.receiveMessage(cloud.url(kExchange));
    ASSERT_TRUE(recebida);
    jogo.deleteMessage(cloud.url(kExchange), recebida->receiptHandle);
    EXPECT_EQ(send(inundador, std::string(64, 'f')).status, 200) << "one of its messages taken, one more waits";
    EXPECT_EQ(send(inundador, std::string(64, 'f')).code, "OverLimit");
    const auto fila = platform::parseJson(cloud.command({"queue", "zirudov_iveriv_ovar_uru_vavi"}));
    ASSERT_TRUE(fila);
    EXPECT_EQ(fila->size(), 50u) << "48 of the flood's, and the two others'";
}

TEST_F(ExchangeBounds, NoDeviceDrainsTheQueue) {
    const auto outro = cloudtest::issueCredentials(cloud);
    for (int i = 0; i < 30; ++i) ASSERT_EQ(send(outro, "1000000000000" + std::to_string(10 + i)).status, 200);
    // A device that takes ids without deleting them, each shown again at once: 25 a day, five
    // takes of five attempts.
    const auto drenador = cloudtest::issueCredentials(cloud);
    int recebidas = 0;
    Answer recusa;
    for (int i = 0; i < 40 && recusa.status == 0; ++i) {
        const Answer answer = receive(drenador, {{"VisibilityTimeout", "0"}});
        if (answer.status == 200) recebidas += answer.messages;
        else recusa = answer;
    }
    EXPECT_EQ(recebidas, 25);
    EXPECT_EQ(recusa.status, 403);
    EXPECT_EQ(recusa.code, "OverLimit");
    EXPECT_EQ(receive(drenador, {{"WaitTimeSeconds", "20"}}).code, "OverLimit") << "a long poll too, at once";

    // The game's client of another device still takes an opponent.
    platform::CloudQueueClient jogo("us-east-1", cloudtest::issueCredentials(cloud));
    const auto recebida = jogo.receiveMessage(cloud.url(kExchange));
    ASSERT_TRUE(recebida);
    jogo.deleteMessage(cloud.url(kExchange), recebida->receiptHandle);
    try {
        platform::CloudQueueClient("us-east-1", drenador).receiveMessage(cloud.url(kExchange));
        ADD_FAILURE() << "the drain received a 26th";
    } catch (const platform::CloudServiceError& e) {
        EXPECT_EQ(e.errorName(), "OverLimit");
    }
}

}  // namespace
