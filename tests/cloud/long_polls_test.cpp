// vantoro-cloud's long polls of its queues (ReceiveMessage with WaitTimeSeconds), each sent on a
// connection of the test's own and signed as botocore signs (the platform's signer), or by
// botocore itself: WaitTimeSeconds 0 and the queues' own wait (none said: 0, as the game's
// client asks) are answered at once while a long poll is held; 1 waits its second; 21, -1 and
// a word are refused (InvalidParameterValue); a poll is answered as soon as a message is sent to
// its queue, not to another, or a hidden message shows again; a hundred polls at once are held
// on the server's few threads, and ten messages answer ten of them; messages go to the pollers
// that are there, not to those that hung up before (one or many); a receive whose client left
// before its answer leaves the message visible; stopping the cloud answers the polls it holds.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <set>
#include <vector>

#include "cloud_test_support.h"
#include "platform/cloud/cloud_signature.h"
#include "platform/cloud/queue_client.h"
#include "raw_http.h"

namespace {

using Parameters = std::vector<std::pair<std::string, std::string>>;

const char* kRandom = "/000000000000/zirudov_iveriv_ovar_uru_vavi";
const char* kPush = "/000000000000/vodirov_ovav_azedodazuzuzu_dede";

// The threads of a process (Threads in /proc/PID/status).
int threadsOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Threads:")) return std::atoi(line.c_str() + 8);
    return 0;
}

class LongPolls : public ::testing::Test {
protected:
    // The push queue as any queue; one device holds every poll of these tests, from one address.
    LongPolls() : cloud({"--no-push-relay", "--device-long-polls", "100", "--address-long-polls", "100"}) {}
    void SetUp() override {
        ASSERT_TRUE(cloud.running());
        credenciais = cloudtest::issueCredentials(cloud);
        sqs = std::make_unique<platform::CloudQueueClient>("us-east-1", credenciais);
    }

    // A ReceiveMessage of the queue at `path` with `parameters`, signed, as it goes over the wire.
    std::string receive(const char* path, Parameters parameters) const {
        parameters.insert(parameters.begin(), {"Action", "ReceiveMessage"});
        platform::HttpRequest request = sqs->makeRequest(cloud.url(path), std::move(parameters));
        platform::signCloudRequest(request, credenciais, "us-east-1", "sqs", cloudtest::unixNow());
        return cloudtest::rawRequest(request);
    }
    // A long poll of `seconds` on a connection of its own.
    cloudtest::RawConnection poll(const char* path, int seconds) {
        cloudtest::RawConnection c(cloud.port());
        EXPECT_TRUE(c.send(receive(path, {{"WaitTimeSeconds", std::to_string(seconds)}})));
        return c;
    }
    // The message of an answer to a ReceiveMessage (none for an empty one); a refusal fails.
    static std::optional<platform::CloudQueueMessage> received(const cloudtest::RawAnswer& answer) {
        platform::HttpResponse response;
        response.status = answer.status;
        response.body = answer.body;
        try {
            return platform::CloudQueueClient::readReceiveAnswer(response);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            return std::nullopt;
        }
    }
    // The message a poll on `c` is answered with (none for an empty answer; no answer fails).
    static std::optional<platform::CloudQueueMessage> answerOf(cloudtest::RawConnection& c) {
        const auto resposta = c.answer(60);
        if (!resposta) ADD_FAILURE() << "no answer";
        return resposta ? received(*resposta) : std::nullopt;
    }

    testsupport::CloudProcess cloud;
    platform::CloudCredentials credenciais;
    std::unique_ptr<platform::CloudQueueClient> sqs;
};

TEST_F(LongPolls, WhatEachWaitTimeDoes) {
    auto longa = poll(kRandom, 20);
    EXPECT_FALSE(longa.answer(1)) << "a poll of 20 s is held";
    struct Case {
        const char* nome;
        Parameters parametros;
        int status;
    } casos[] = {
        {"0", {{"WaitTimeSeconds", "0"}}, 200},
        {"the queue's own wait", {}, 200},
        {"21", {{"WaitTimeSeconds", "21"}}, 400},
        {"-1", {{"WaitTimeSeconds", "-1"}}, 400},
        {"a word", {{"WaitTimeSeconds", "soon"}}, 400},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const auto resposta = cloudtest::rawExchange(cloud.port(), receive(kRandom, caso.parametros), 60);
        ASSERT_TRUE(resposta);
        EXPECT_EQ(resposta->status, caso.status) << resposta->body;
        if (caso.status == 200) EXPECT_FALSE(received(*resposta));
        if (caso.status == 400) {
            EXPECT_NE(resposta->body.find("InvalidParameterValue"), std::string::npos) << resposta->body;
            EXPECT_NE(resposta->body.find("WaitTimeSeconds"), std::string::npos) << resposta->body;
        }
    }
    EXPECT_FALSE(sqs->receiveMessage(cloud.url(kRandom))) << "the game's receive asks for no wait";
    EXPECT_FALSE(longa.answer(0.01)) << "none of them waited for the 20 s poll's time";

    const auto antes = std::chrono::steady_clock::now();
    const auto umSegundo = cloudtest::rawExchange(cloud.port(), receive(kRandom, {{"WaitTimeSeconds", "1"}}), 60);
    const double esperou = std::chrono::duration<double>(std::chrono::steady_clock::now() - antes).count();
    ASSERT_TRUE(umSegundo);
    EXPECT_EQ(umSegundo->status, 200);
    EXPECT_FALSE(received(*umSegundo));
    EXPECT_GE(esperou, 0.99) << "a poll of 1 s on an empty queue waits its second";
}

TEST_F(LongPolls, AMessageSentToItsQueueAnswersAPollAtOnceAndOneToAnotherQueueDoesNot) {
    auto longa = poll(kRandom, 20);
    EXPECT_FALSE(longa.answer(1)) << "held while the queue is empty";
    sqs->sendMessage(cloud.url(kPush), "to the other queue");
    EXPECT_FALSE(longa.answer(1)) << "a message to another queue leaves it waiting";
    sqs->sendMessage(cloud.url(kRandom), "12345");
    const auto resposta = longa.answer(60);
    ASSERT_TRUE(resposta);
    EXPECT_EQ(resposta->status, 200);
    const auto mensagem = received(*resposta);
    ASSERT_TRUE(mensagem) << "answered with the message, before its 20 s (empty then)";
    EXPECT_EQ(mensagem->body, "12345");
    sqs->deleteMessage(cloud.url(kRandom), mensagem->receiptHandle);

    // botocore's own long poll, held in a thread of its own until a message comes.
    const auto botocore = cloudtest::debianPython(R"PY(
import sys, threading, botocore.session
endpoint, access, secret, token, url = sys.argv[1:6]
sqs = botocore.session.get_session().create_client('sqs', region_name='us-east-1', endpoint_url=endpoint,
    aws_access_key_id=access, aws_secret_access_key=secret, aws_session_token=token)
got = {}
waiting = threading.Thread(target=lambda: got.update(sqs.receive_message(QueueUrl=url, WaitTimeSeconds=20)))
waiting.start()
waiting.join(1.5)
print('held' if waiting.is_alive() else 'answered at once')
sqs.send_message(QueueUrl=url, MessageBody='from botocore')
waiting.join(60)
print([m['Body'] for m in got.get('Messages', [])])
)PY",
                                                  {cloud.url(), credenciais.accessKey, credenciais.secretKey,
                                                   credenciais.sessionToken, cloud.url(kRandom)});
    ASSERT_EQ(botocore.exitCode, 0) << botocore.output;
    EXPECT_EQ(botocore.output, "held\n['from botocore']\n");
}

TEST_F(LongPolls, AHiddenMessageAnswersAPollWhenItShowsAgain) {
    sqs->sendMessage(cloud.url(kRandom), "seen once");
    ASSERT_TRUE(sqs->receiveMessage(cloud.url(kRandom), 2)) << "hidden for 2 s";
    auto longa = poll(kRandom, 20);
    const auto mensagem = answerOf(longa);
    ASSERT_TRUE(mensagem) << "answered once it shows again, not empty at the poll's end";
    EXPECT_EQ(mensagem->body, "seen once");
}

TEST_F(LongPolls, AHundredPollsAtOnceHoldNoThreadEachAndTenMessagesAnswerTen) {
    const int antes = threadsOf(cloud.pid());
    std::vector<cloudtest::RawConnection> esperas;
    for (int i = 0; i < 100; ++i) esperas.push_back(poll(kRandom, 20));
    const auto configuracao =
        cloudtest::rawExchange(cloud.port(), "GET /vantoro/config.json HTTP/1.1\r\nHost: x\r\n\r\n", 60);
    ASSERT_TRUE(configuracao) << "served beside the polls";
    EXPECT_EQ(configuracao->status, 200);
    EXPECT_LT(threadsOf(cloud.pid()) - antes, 10) << "threads before the polls: " << antes;

    for (int i = 0; i < 10; ++i) sqs->sendMessage(cloud.url(kRandom), "m" + std::to_string(i));
    std::set<std::string> corpos;
    std::vector<bool> respondida(esperas.size(), false);
    testsupport::waitUntil([&] {
        for (size_t i = 0; i < esperas.size(); ++i)
            if (!respondida[i])
                if (const auto resposta = esperas[i].answer(0.001)) {
                    respondida[i] = true;
                    if (const auto m = received(*resposta)) corpos.insert(m->body);
                }
        return corpos.size() >= 10 || std::count(respondida.begin(), respondida.end(), false) == 0;
    });
    EXPECT_EQ(corpos.size(), 10u) << "each message answered a poll of its own";
    for (size_t i = 0; i < esperas.size(); ++i)
        if (!respondida[i] && esperas[i].answer(0.001)) respondida[i] = true;
    EXPECT_EQ(std::count(respondida.begin(), respondida.end(), true), 10) << "and no other poll was answered";
}

TEST_F(LongPolls, MessagesGoToPollersThatAreThereNotToThoseThatHungUp) {
    for (const int hungUp : {1, 10}) {
        SCOPED_TRACE(std::to_string(hungUp) + " hung up");
        std::vector<cloudtest::RawConnection> gone;
        for (int i = 0; i < hungUp; ++i) gone.push_back(poll(kRandom, 20));
        EXPECT_FALSE(gone.back().answer(1)) << "held";
        std::vector<cloudtest::RawConnection> there;
        for (int i = 0; i < 2; ++i) there.push_back(poll(kRandom, 20));
        EXPECT_FALSE(there.back().answer(1)) << "held";
        gone.clear();  // the first pollers hang up

        // Two messages: one for each poller that is there (without its 20 s running out).
        sqs->sendMessage(cloud.url(kRandom), "m0");
        sqs->sendMessage(cloud.url(kRandom), "m1");
        std::set<std::string> corpos;
        for (auto& poller : there) {
            if (const auto mensagem = answerOf(poller)) {
                corpos.insert(mensagem->body);
                sqs->deleteMessage(cloud.url(kRandom), mensagem->receiptHandle);
            }
        }
        EXPECT_EQ(corpos, (std::set<std::string>{"m0", "m1"}));
        EXPECT_EQ(cloud.command({"queue", "zirudov_iveriv_ovar_uru_vavi"}), "[]\n") << "none hidden for a poller gone";
    }
}

TEST_F(LongPolls, AReceiveWhoseClientLeftBeforeItsAnswerLeavesItsMessageVisible) {
    sqs->sendMessage(cloud.url(kRandom), "for a client that stays");
    // The client sends its receive and hangs up before the cloud (stopped meanwhile) reads it.
    ASSERT_EQ(::kill(cloud.pid(), SIGSTOP), 0);
    {
        cloudtest::RawConnection leaving(cloud.port());
        EXPECT_TRUE(leaving.send(receive(kRandom, {})));
    }
    ASSERT_EQ(::kill(cloud.pid(), SIGCONT), 0);
    // Received (it counts the receive), its answer not written: visible again at once, so a poll
    // of 20 s gets it (a message hidden for its 30 s of visibility time would come after).
    const auto receivedOnce = [&] {
        const auto fila = platform::parseJson(cloud.command({"queue", "zirudov_iveriv_ovar_uru_vavi"}), "queue");
        return fila && fila->size() == 1 && (*fila)[0]["ReceiveCount"] == 1;
    };
    ASSERT_TRUE(testsupport::waitUntil(receivedOnce));
    auto stays = poll(kRandom, 20);
    const auto mensagem = answerOf(stays);
    ASSERT_TRUE(mensagem) << "hidden";
    EXPECT_EQ(mensagem->body, "for a client that stays");
}

TEST_F(LongPolls, StoppingTheCloudAnswersItsPolls) {
    auto longa = poll(kRandom, 20);
    EXPECT_FALSE(longa.answer(1));
    cloud.stop();
    const auto resposta = longa.answer(60);
    ASSERT_TRUE(resposta) << "answered as the cloud stops";
    EXPECT_EQ(resposta->status, 200);
    EXPECT_FALSE(received(*resposta));
}

}  // namespace
