// The cloud clients against a busy service (a scripted server on 127.0.0.1): throttling answers
// and 5xx are tried again after a short pause, three times at most, before the failure reaches
// the caller; other refusals are not tried again. A page that names no error of the service's
// (a proxy's or gateway's own, of any status) is told by its status alone.
#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <future>

#include "local_servers.h"
#include "platform/cloud/cloud_calls.h"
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
        {"always failing", {{500, "{}"}, {500, "{}"}, {500, "{}"}, {500, "{}"}}, platform::kUnnamedCloudError, 4},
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

// Every status a service or what stands before it may fail with (400-599), answered with a page
// that names no error of the service (a gateway's HTML page, plain text, nothing): the database's
// and the queues' clients each tell it as the status alone ("HTTP 502"), never with an error name
// the answer did not give, after the tries a status that means "try later" is given.
TEST(CloudRetries, APageThatNamesNoErrorIsToldByItsStatusAlone) {
    struct Page {
        const char* what;
        const char* body;
        const char* type;
    };
    const Page kPages[] = {{"a gateway's HTML page", "<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html"},
                           {"plain text", "upstream connect error", "text/plain"},
                           {"an empty body", "", "text/plain"}};
    for (const Page& page : kPages) {
        SCOPED_TRACE(page.what);
        // The status of each answer is the one its path names: /status/503/...
        nettest::LocalHttpServer server([&page](httplib::Server& s) {
            s.set_keep_alive_max_count(1);
            s.Post(R"(/status/(\d+)/.*)", [&page](const httplib::Request& q, httplib::Response& r) {
                r.status = std::stoi(q.matches[1]);
                r.set_content(page.body, page.type);
            });
        });
        std::vector<std::future<std::vector<std::string>>> told;
        for (int status = 400; status <= 599; ++status)
            told.push_back(std::async(std::launch::async, [&server, status] {
                std::vector<std::string> faults;
                const std::string expected = "HTTP " + std::to_string(status);
                const auto check = [&](const char* client, const std::function<void()>& call) {
                    try {
                        call();
                        faults.push_back(expected + ": the " + client + " took it for an answer");
                    } catch (const platform::CloudServiceError& e) {
                        const std::string said = platform::describeCloudFailure(e).answer;
                        if (said != expected || e.status() != status || e.namedByService())
                            faults.push_back(expected + ": the " + client + " told \"" + said + "\" (" + e.what() + ")");
                    } catch (const std::exception& e) {
                        faults.push_back(expected + ": the " + client + " failed otherwise: " + e.what());
                    }
                };
                const std::string base = "/status/" + std::to_string(status) + "/";
                platform::CloudDatabaseClient db(server.url(base), "us-east-1", {"AKID", "secret", "token"});
                check("database client", [&] { db.putItem("t", {{"id", platform::CloudAttributeValue::string("1")}}); });
                platform::CloudQueueClient sqs("us-east-1", {"AKID", "secret", "token"});
                check("queue client", [&] { sqs.sendMessage(server.url(base + "000000000000/q"), "1"); });
                return faults;
            }));
        size_t cases = 0;
        for (auto& each : told) {
            for (const std::string& fault : each.get()) ADD_FAILURE() << fault;
            cases += 2;
        }
        std::printf("%s: %zu statuses x 2 clients\n", page.what, cases / 2);
    }
}

}  // namespace
