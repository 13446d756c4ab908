// The cloud clients against a busy service (a scripted server on 127.0.0.1): throttling answers
// and 5xx are tried again after a short pause, three times at most, before the failure reaches
// the caller; other refusals are not tried again.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>

#include "local_servers.h"
#include "platform/cloud/cloud_errors.h"
#include "platform/cloud/database_client.h"
#include "platform/cloud/queue_client.h"

namespace {

struct Answer {
    int status;
    std::string body;
};

// A service that answers its requests from a script, then with `depois`.
class Script {
public:
    Script(std::deque<Answer> script, Answer depois, const char* tipo)
        : script_(std::move(script)), depois_(std::move(depois)),
          server_([this, tipo](httplib::Server& s) {
              s.Post(".*", [this, tipo](const httplib::Request&, httplib::Response& r) {
                  std::lock_guard trava(lock_);
                  Answer a = depois_;
                  if (!script_.empty()) {
                      a = script_.front();
                      script_.pop_front();
                  }
                  r.status = a.status;
                  r.set_content(a.body, tipo);
              });
          }) {}
    std::string url(const std::string& p) const { return server_.url(p); }
    size_t pedidos() const { return server_.requests().size(); }

private:
    std::mutex lock_;
    std::deque<Answer> script_;
    Answer depois_;
    nettest::LocalHttpServer server_;
};

std::string erroJson(const char* nome) { return std::string(R"({"__type": "com.amazonaws.dynamodb.v20111205#)") + nome + "\"}"; }

std::string falhaDe(const std::function<void()>& f) {
    try {
        f();
    } catch (const platform::CloudServiceError& e) {
        return e.errorName();
    }
    return "nothing";
}

TEST(CloudRetries, BusyAnswersAreTriedAgainAFewTimesOtherRefusalsAreNot) {
    struct Case {
        const char* nome;
        std::deque<Answer> roteiro;
        std::string resultado;
        size_t pedidos;
    };
    const Answer ok{200, R"({"ConsumedCapacityUnits": 1})"};
    const Case casos[] = {
        {"two 5xx, then written", {{500, "{}"}, {503, "{}"}}, "nothing", 3},
        {"throttled, then written", {{400, erroJson("ProvisionedThroughputExceededException")}}, "nothing", 2},
        {"always failing", {{500, "{}"}, {500, "{}"}, {500, "{}"}, {500, "{}"}}, "InternalServerError", 4},
        {"a condition is not tried again", {{400, erroJson("ConditionalCheckFailedException")}}, "ConditionalCheckFailedException", 1},
        {"a bad request is not tried again", {{400, erroJson("ValidationException")}}, "ValidationException", 1},
    };
    for (const Case& caso : casos) {
        SCOPED_TRACE(caso.nome);
        Script servico(caso.roteiro, ok, "application/x-amz-json-1.0");
        platform::CloudDatabaseClient db(servico.url("/"), "us-east-1", {"AKID", "secret", "token"});
        EXPECT_EQ(falhaDe([&] { db.putItem("t", {{"id", platform::CloudAttributeValue::string("1")}}); }), caso.resultado);
        EXPECT_EQ(servico.pedidos(), caso.pedidos);
    }
}

TEST(CloudRetries, TheQueueClientWaitsOutThrottlingToo) {
    const std::string throttled =
        "<ErrorResponse><Error><Type>Sender</Type><Code>AWS.SimpleQueueService.RequestThrottled</Code>"
        "<Message>slow down</Message></Error></ErrorResponse>";
    const std::string enviado =
        "<SendMessageResponse><SendMessageResult><MD5OfMessageBody>c4ca4238a0b923820dcc509a6f75849b</MD5OfMessageBody>"
        "<MessageId>m1</MessageId></SendMessageResult></SendMessageResponse>";
    Script servico({{403, throttled}}, {200, enviado}, "text/xml");
    platform::CloudQueueClient sqs("us-east-1", {"AKID", "secret", "token"});
    EXPECT_EQ(sqs.sendMessage(servico.url("/000000000000/q"), "1"), "m1");
    EXPECT_EQ(servico.pedidos(), 2u);
}

}  // namespace
