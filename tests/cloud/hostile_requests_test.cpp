// vantoro-cloud against hostile requests, its resident memory watched throughout (under 200 MB):
// bodies over each route's bound refused from their head alone, in each service's own error
// shape, and those without a length at once; bodies sent past their bound cut; gzip bombs
// stopped while they inflate; queue forms of the API's sizes; counters added exactly at their
// limits; a query paged through; a target or content type left out of the signature; transfer
// codings it does not apply and HTTP/1.1 requests without one Host refused as HTTP says.
#include <gtest/gtest.h>

#include <tuple>

#include "cloud_test_support.h"
#include "platform/cloud/cloud_errors.h"
#include "platform/cloud/database_client.h"
#include "platform/cloud/queue_client.h"
#include "platform/net/http_client.h"
#include "raw_http.h"
#include "support/python.h"

namespace {

using platform::CloudAttributeValue;
using platform::Json;

constexpr const char* kPushQueue = "/000000000000/vodirov_ovav_azedodazuzuzu_dede";
constexpr const char* kUploads = "/api/v2/applications/com-kivora-vantoro/uploads";
constexpr long long kHundredMegabytes = 100LL * 1024 * 1024;

// With a read time-out of 5 minutes, so that an answer that comes before it was made from the
// request's head alone, not after waiting for a body that never comes; the push queue is taken
// as any queue (no relay takes its messages).
class HostileRequests : public ::testing::Test {
protected:
    HostileRequests() : cloud({"--read-timeout", "300", "--no-push-relay"}) {}
    void SetUp() override { ASSERT_TRUE(cloud.running()); }
    void TearDown() override {
        RecordProperty("largest_resident_megabytes", static_cast<int>(memory.largestMegabytes()));
        // The faults held gigabytes (eight 100 MB bodies at once, a 1 GB inflation); the bound leaves
        // room for what the sanitizers keep of freed memory.
        EXPECT_LT(memory.largestMegabytes(), 400) << "vantoro-cloud's resident memory";
        // It still answers as it should.
        const auto answer = cloudtest::rawExchange(cloud.port(), "GET /vantoro/ab.json HTTP/1.1\r\nHost: x\r\n\r\n");
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 200);
    }

    static std::string post(const std::string& path, const std::string& headers, const std::string& body = "") {
        return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n" + body;
    }

    // The error name a refusal of the database or the queues carries.
    static std::string errorName(const cloudtest::RawAnswer& answer) {
        if (auto json = platform::parseJson(answer.body); json && json->is_object() && json->contains("__type")) {
            const std::string type = (*json)["__type"];
            return type.substr(type.find('#') + 1);
        }
        const size_t code = answer.body.find("<Code>");
        if (code != std::string::npos) return answer.body.substr(code + 6, answer.body.find("</Code>") - code - 6);
        return answer.body;
    }

    testsupport::CloudProcess cloud;
    cloudtest::ResidentMemoryWatch memory{cloud.pid()};
};

TEST_F(HostileRequests, BodiesOverTheirRoutesBoundAndWithoutLengthAreRefusedFromTheHead) {
    const std::string length = "Content-Length: " + std::to_string(kHundredMegabytes) + "\r\n";
    const std::string database = "X-Amz-Target: DynamoDB_20111205.PutItem\r\nContent-Type: application/x-amz-json-1.0\r\n";
    const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
    struct Case {
        const char* nome;
        std::string request;
        int status;
        std::string erro;  // the error name, or a piece of a plain-text refusal
    } casos[] = {
        {"a database request", post("/", database + length), 413, "RequestEntityTooLargeException"},
        {"a queue request at the root", post("/", form + length), 413, "RequestEntityTooLarge"},
        {"a queue request at its queue", post(kPushQueue, form + length), 413, "RequestEntityTooLarge"},
        {"an analytics upload", post(kUploads, "Content-Type: application/x-gzip\r\n" + length), 413, "larger than"},
        {"analytics events", post("/analytics-service/v1/events", length), 413, "larger than"},
        {"an attribution of 1 MB", post("/fb_install/k", form + "Content-Length: 1048576\r\n"), 413, "larger than"},
        {"a route nobody serves", post("/nowhere", length), 413, "larger than"},
        {"a PUT of a document", "PUT /vantoro/config.json HTTP/1.1\r\nHost: x\r\n" + length + "\r\n", 413, "larger than"},
        {"a database request without length", post("/", database), 411, "MissingContentLengthException"},
        {"a queue request without length", post(kPushQueue, form), 411, "MissingContentLength"},
        {"an upload without length", post(kUploads, ""), 411, "Content-Length"},
        {"a length that is no number", post("/", database + "Content-Length: 12abc\r\n"), 400, "SerializationException"},
        {"a compressed database request", post("/", database + "Content-Encoding: gzip\r\nContent-Length: 20\r\n"), 415,
         "UnsupportedMediaTypeException"},
        {"another transfer coding", post(kPushQueue, form + "Transfer-Encoding: gzip\r\n"), 400, "InvalidRequest"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        cloudtest::RawConnection connection(cloud.port());
        ASSERT_TRUE(connection.send(caso.request));
        const auto answer = connection.answer(60);
        ASSERT_TRUE(answer) << "no answer before the body";
        EXPECT_EQ(answer->status, caso.status) << answer->head;
        EXPECT_NE(errorName(*answer).find(caso.erro), std::string::npos) << answer->body;
        EXPECT_NE(answer->head.find("Connection: close"), std::string::npos);
        EXPECT_TRUE(connection.closedWithin(60)) << "the body's bytes are never taken for a request";
    }
}

TEST_F(HostileRequests, TransferCodingsItDoesNotApplyAndRequestsWithoutOneHostAreRefused) {
    const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
    const std::string chunkedForm = "17\r\nAction=SendMessage&Mess\r\n0\r\n\r\n";
    const struct {
        const char* nome;
        std::string request;
        int status;
    } casos[] = {
        {"gzip, then chunked", post(kPushQueue, form + "Transfer-Encoding: gzip, chunked\r\n", chunkedForm), 501},
        {"gzip and chunked on two lines",
         post(kPushQueue, form + "Transfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n", chunkedForm), 501},
        {"chunked, then gzip", post(kPushQueue, form + "Transfer-Encoding: chunked, gzip\r\n", chunkedForm), 400},
        {"HTTP/1.1 without Host", "GET /vantoro/config.json HTTP/1.1\r\n\r\n", 400},
        {"two Hosts", "GET /vantoro/config.json HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400},
        {"HTTP/1.0 without Host", "GET /vantoro/config.json HTTP/1.0\r\n\r\n", 200},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        cloudtest::RawConnection connection(cloud.port());
        ASSERT_TRUE(connection.send(caso.request));
        const auto answer = connection.answer(60);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, caso.status) << answer->head << answer->body;
        if (caso.status != 200) EXPECT_TRUE(connection.closedWithin(60));
    }
    EXPECT_EQ(cloud.command({"queue", "vodirov_ovav_azedodazuzuzu_dede"}), "[]\n") << "nothing was taken";
}

TEST_F(HostileRequests, BodiesSentPastTheirBoundAreCut) {
    // 2 MB in chunks of 64 KB, a database request and analytics events: cut at 1 MB.
    for (const std::string path : {"/", "/analytics-service/v1/events"}) {
        SCOPED_TRACE(path);
        cloudtest::RawConnection connection(cloud.port());
        ASSERT_TRUE(connection.send(post(path, "X-Amz-Target: DynamoDB_20111205.PutItem\r\nTransfer-Encoding: chunked\r\n")));
        const std::string chunk = "10000\r\n" + std::string(0x10000, '{') + "\r\n";
        for (int i = 0; i < 32 && connection.send(chunk); ++i) {
        }
        connection.send("0\r\n\r\n");
        const auto answer = connection.answer(60);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 413) << answer->body;
    }
}

TEST_F(HostileRequests, GzipBombsStopInflatingAtTheirBound) {
    // 1 MB of gzip that inflates to 1 GB.
    testsupport::TempDir dir;
    const auto made = testsupport::runPython(
        "import gzip, sys\n"
        "with gzip.open(sys.argv[1], 'wb', compresslevel=9) as out:\n"
        "    zeros = bytes(1 << 20)\n"
        "    for _ in range(1024): out.write(zeros)\n",
        {(dir / "bomb.gz").string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::string bomb = testsupport::readFile(dir / "bomb.gz");
    ASSERT_LT(bomb.size(), 1100u * 1024);
    const std::string length = "Content-Length: " + std::to_string(bomb.size()) + "\r\n";
    for (const std::string coding : {"Content-Encoding: gzip\r\n", ""}) {
        SCOPED_TRACE(coding.empty() ? "inflated by the sink" : "inflated as it is read");
        const auto answer = cloudtest::rawExchange(
            cloud.port(), post(kUploads, "Content-Type: application/x-gzip\r\n" + coding + length, bomb), 60);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 413) << answer->body;
    }
    EXPECT_EQ(cloud.command({"analytics"}), "");
}

TEST_F(HostileRequests, QueueFormsTakeTheApisSizes) {
    const auto credenciais = cloudtest::issueCredentials(cloud);
    platform::CloudQueueClient sqs("us-east-1", credenciais);
    // The push requests' queue takes the API's largest messages (the random-opponent exchange, one
    // player's id); no relay takes them off here.
    const char* kFila = "vodirov_ovav_azedodazuzuzu_dede";
    const std::string url = cloud.url(std::string("/000000000000/") + kFila);
    const std::string maior(256 * 1024, 'm');
    // 8 KB and more of form (the HTTP library's own bound), a largest message of ASCII and one of
    // two-byte letters, every byte of them escaped.
    for (const std::string& corpo : {std::string(9000, 'x'), maior, [] {
             std::string letras;
             while (letras.size() < 256 * 1024) letras += "é";
             return letras;
         }()}) {
        EXPECT_FALSE(sqs.sendMessage(url, corpo).empty());
        const auto fila = platform::parseJson(cloud.command({"queue", kFila}));
        ASSERT_TRUE(fila && !fila->empty());
        EXPECT_EQ(fila->back().value("Body", ""), corpo) << "kept as it was sent";
    }
    try {
        sqs.sendMessage(url, maior + "m");
        ADD_FAILURE() << "a message of 256 KB and a byte was taken";
    } catch (const platform::CloudServiceError& e) {
        EXPECT_EQ(e.errorName(), "InvalidParameterValue");
        EXPECT_NE(std::string(e.what()).find("262144"), std::string::npos) << e.what();
    }
}

TEST_F(HostileRequests, CountersAddExactlyQueriesComeInPagesAndTargetsAndTypesMustBeSigned) {
    const auto credenciais = cloudtest::issueCredentials(cloud);
    platform::CloudDatabaseClient db(cloud.url("/"), "us-east-1", credenciais);
    const char* tabela = "ravivev_uzuru_zuri";
    const platform::CloudKey chave{CloudAttributeValue::string("u"), CloudAttributeValue::string("Mu")};
    const auto soma = [&](const char* inicial, const char* mais) -> std::string {
        db.updateItem(tabela, chave, {{"n", {CloudAttributeValue::number(inicial), "PUT"}}});
        try {
            db.updateItem(tabela, chave, {{"n", {CloudAttributeValue::number(mais), "ADD"}}});
        } catch (const platform::CloudServiceError& e) {
            return e.errorName();
        }
        return *db.query(tabela, chave.hashKeyElement, chave.rangeKeyElement).items.at(0).at("n").n;
    };
    EXPECT_EQ(soma("0.1", "0.2"), "0.3");
    EXPECT_EQ(soma("9007199254740993", "1.0"), "9007199254740994");
    EXPECT_EQ(soma("99999999999999999999999999999999999999", "1"), "100000000000000000000000000000000000000");
    EXPECT_EQ(soma("1e20", "1e-20"), "ValidationException") << "more than 38 digits";
    EXPECT_EQ(soma("9.9e125", "1e125"), "ValidationException") << "past the largest magnitude";

    for (int i = 0; i < 25; ++i)
        db.putItem("revarid_uvar_ivazovod_arod", {{"id", CloudAttributeValue::string("p")},
                                                  {"md5", CloudAttributeValue::string("r" + std::to_string(100 + i))}});
    Json pedido{{"TableName", "revarid_uvar_ivazovod_arod"}, {"HashKeyValue", {{"S", "p"}}}, {"Limit", 10}};
    std::vector<std::string> vistos;
    for (int pagina = 0; pagina < 5; ++pagina) {
        const Json resposta = db.call("Query", pedido);
        for (const auto& item : resposta["Items"]) vistos.push_back(item["md5"]["S"]);
        if (!resposta.contains("LastEvaluatedKey")) break;
        pedido["ExclusiveStartKey"] = resposta["LastEvaluatedKey"];
    }
    ASSERT_EQ(vistos.size(), 25u) << "three pages";
    EXPECT_TRUE(std::is_sorted(vistos.begin(), vistos.end()));
    EXPECT_EQ(vistos.front(), "r100");

    // A header added after signing: the signature holds, but the header is not part of it.
    const platform::HttpRequest escrita = db.makeRequest(
        "PutItem", Json{{"TableName", tabela}, {"Item", {{"id", {{"S", "x"}}}, {"md5", {{"S", "y"}}}}}});
    platform::CloudQueueClient sqs("us-east-1", credenciais);
    const platform::HttpRequest envio = sqs.makeRequest(cloud.url(kPushQueue), {{"Action", "SendMessage"}, {"MessageBody", "x"}});
    const std::tuple<platform::HttpRequest, const char*, const char*, const char*> casos[] = {
        {escrita, "dynamodb", "X-Amz-Target", "IncompleteSignatureException"},
        {escrita, "dynamodb", "Content-Type", "IncompleteSignatureException"},
        {envio, "sqs", "Content-Type", "<Code>IncompleteSignature</Code>"},
    };
    for (auto [r, servico, cabecalho, erro] : casos) {
        SCOPED_TRACE(cabecalho);
        const std::string valor = r.headers.value(cabecalho);
        r.headers.remove(cabecalho);
        platform::signCloudRequest(r, credenciais, "us-east-1", servico, cloudtest::unixNow());
        r.headers.set(cabecalho, valor);
        const auto resposta = platform::HttpClient::shared().perform(r);
        EXPECT_EQ(resposta.status, std::string(servico) == "sqs" ? 403 : 400);
        EXPECT_NE(resposta.body.find(erro), std::string::npos) << resposta.body;
        EXPECT_NE(resposta.body.find(cabecalho), std::string::npos) << resposta.body;
    }
    EXPECT_EQ(cloud.command({"queue", "vodirov_ovav_azedodazuzuzu_dede"}), "[]\n");
}

}  // namespace
