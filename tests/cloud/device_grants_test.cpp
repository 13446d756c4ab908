// A device's credentials take on the database only what the game does there, and the look
// standard tools take (the grants of the operations' rows, cloud/database_operation_table.cpp).
// Requests signed as botocore signs them (Debian's python3-botocore), in both versions of the
// database's API: each operation the game sends to each of its two tables is answered;
// CreateTable, DeleteTable, UpdateTable, Scan, BatchWriteItem, the writes the game never makes
// to the player table, and every operation on another table (one an older cloud made and its
// store still holds, or one that is not there) are refused with AccessDeniedException naming
// the action and the table, and change nothing; ListTables lists the game's two tables only.
#include <gtest/gtest.h>

#include "cloud_test_support.h"
#include "platform/cloud/database_client.h"
#include "platform/data/json.h"

namespace {

using platform::Json;
using V = platform::CloudAttributeValue;

const std::string kPartidas = "revarid_uvar_ivazovod_arod";
const std::string kPerfis = "ravivev_uzuru_zuri";
const std::string kAntiga = "scores";  // made by a CreateTable of an older cloud: hash key "player"
const std::string kNenhuma = "nothing_here";
const char* kVersoes[] = {"20111205", "20120810"};

// Each case [version, operation, body] signed by botocore's signer and sent as it is; a line of
// JSON for each: the answer's status and body.
const char* kEnvia = R"PY(
import json, sys, urllib.error, urllib.request
from botocore.auth import SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials
endpoint, access, secret, token, cases = sys.argv[1:6]
for version, operation, body in json.loads(cases):
    data = json.dumps(body).encode()
    request = AWSRequest(method='POST', url=endpoint + '/', data=data, headers={
        'Content-Type': 'application/x-amz-json-1.0', 'X-Amz-Target': 'DynamoDB_%s.%s' % (version, operation)})
    SigV4Auth(Credentials(access, secret, token), 'dynamodb', 'us-east-1').add_auth(request)
    try:
        with urllib.request.urlopen(urllib.request.Request(request.url, data=data, headers=dict(request.headers),
                                                           method='POST')) as answer:
            status, body = answer.status, json.loads(answer.read())
    except urllib.error.HTTPError as e:
        status, body = e.code, json.loads(e.read())
    print(json.dumps({'status': status, 'body': body}))
)PY";

// A key of `table`'s item `hash` in the version's shape (the game's tables' range key is "M" + hash).
Json chaveEm(const std::string& versao, const std::string& table, const std::string& hash) {
    const bool antiga = table == kAntiga;
    if (versao == "20111205")
        return antiga ? Json{{"HashKeyElement", {{"S", hash}}}}
                      : Json{{"HashKeyElement", {{"S", hash}}}, {"RangeKeyElement", {{"S", "M" + hash}}}};
    return antiga ? Json{{"player", {{"S", hash}}}} : Json{{"id", {{"S", hash}}}, {"md5", {{"S", "M" + hash}}}};
}

// A body of `operation` on `table` in the version's shape, about its item `hash`: one the
// operation would apply, were it allowed.
Json corpoEm(const std::string& versao, const std::string& operation, const std::string& table, const std::string& hash) {
    const Json key = chaveEm(versao, table, hash);
    const bool antiga = table == kAntiga;
    const Json item = antiga ? Json{{"player", {{"S", hash}}}} : Json{{"id", {{"S", hash}}}, {"md5", {{"S", "M" + hash}}}};
    const Json vazao{{"ReadCapacityUnits", 1}, {"WriteCapacityUnits", 1}};
    if (operation == "GetItem" || operation == "DeleteItem") return {{"TableName", table}, {"Key", key}};
    if (operation == "PutItem") return {{"TableName", table}, {"Item", item}};
    if (operation == "UpdateItem")
        return {{"TableName", table}, {"Key", key}, {"AttributeUpdates", {{"n", {{"Value", {{"N", "1"}}}, {"Action", "ADD"}}}}}};
    if (operation == "Query" && versao == "20111205") return {{"TableName", table}, {"HashKeyValue", {{"S", hash}}}};
    if (operation == "Query")
        return {{"TableName", table},
                {"KeyConditions", {{antiga ? "player" : "id", {{"AttributeValueList", {{{"S", hash}}}}, {"ComparisonOperator", "EQ"}}}}}};
    if (operation == "BatchGetItem") return {{"RequestItems", {{table, {{"Keys", {key}}}}}}};
    if (operation == "BatchWriteItem") return {{"RequestItems", {{table, {{{"DeleteRequest", {{"Key", key}}}}}}}}};
    if (operation == "UpdateTable") return {{"TableName", table}, {"ProvisionedThroughput", vazao}};
    if (operation == "CreateTable" && versao == "20111205")
        return {{"TableName", table},
                {"KeySchema", {{"HashKeyElement", {{"AttributeName", "a"}, {"AttributeType", "S"}}}}},
                {"ProvisionedThroughput", vazao}};
    if (operation == "CreateTable")
        return {{"TableName", table},
                {"AttributeDefinitions", {{{"AttributeName", "a"}, {"AttributeType", "S"}}}},
                {"KeySchema", {{{"AttributeName", "a"}, {"KeyType", "HASH"}}}},
                {"ProvisionedThroughput", vazao}};
    if (operation == "ListTables") return Json::object();
    return {{"TableName", table}};  // DescribeTable, DeleteTable, Scan
}

class DeviceGrants : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cloud.running());
        // The game's tables hold a match and a player; then the store is given, as an older
        // cloud's CreateTable left it, a table of its own with an item.
        platform::CloudDatabaseClient db(cloud.url("/"), "us-east-1", cloudtest::issueCredentials(cloud));
        db.putItem(kPartidas, {{"id", V::string("1_2")}, {"md5", V::string("M1_2")}, {"ltn", V::string("4")}});
        db.updateItem(kPerfis, {V::string("p1"), V::string("Mp1")}, {{"ops", {V::stringSet({"1_2"}), "ADD"}}});
        cloud.stop();
        const auto feita = cloudtest::debianPython(R"PY(
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("INSERT INTO database_tables (name, hash_name, hash_type, range_name, range_type, created, read_units, "
           "write_units) VALUES ('scores', 'player', 'S', NULL, NULL, 1700000000, 5, 5)")
db.execute("INSERT INTO database_items (table_name, hash, range, item) VALUES ('scores', 'ana', '', ?)",
           (json.dumps({'player': {'S': 'ana'}, 'points': {'N': '10'}}),))
db.commit()
)PY",
                                                   {(cloud.dataDir() / "cloud.sqlite").string()});
        ASSERT_EQ(feita.exitCode, 0) << feita.output;
        ASSERT_TRUE(cloud.start());
        credenciais = cloudtest::issueCredentials(cloud);
    }

    // The answers ({"status", "body"}) to the cases [version, operation, body], in order.
    std::vector<Json> envia(const Json& casos) {
        const auto r = cloudtest::debianPython(kEnvia, {cloud.url(), credenciais.accessKey, credenciais.secretKey,
                                                        credenciais.sessionToken, casos.dump()});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        std::vector<Json> respostas;
        for (size_t at = 0, fim; (fim = r.output.find('\n', at)) != std::string::npos; at = fim + 1)
            respostas.push_back(platform::parseJson(r.output.substr(at, fim - at)).value_or(Json()));
        EXPECT_EQ(respostas.size(), casos.size()) << r.output;
        respostas.resize(casos.size());
        return respostas;
    }

    Json tabelas() { return platform::parseJson(cloud.command({"tables"})).value_or(Json()); }

    testsupport::CloudProcess cloud;
    platform::CloudCredentials credenciais;
};

TEST_F(DeviceGrants, ADeviceTakesOnTheDatabaseOnlyWhatTheGameDoes) {
    // Refused: the operation, the table it names (and the refusal names), the hash key of the
    // item it is about, and the error.
    struct Refusal {
        std::string operation, table, hash, error;
    };
    std::vector<Refusal> recusas;
    for (const char* o : {"CreateTable", "DeleteTable", "UpdateTable", "Scan", "BatchWriteItem"})
        for (const std::string& t : {kPartidas, kPerfis}) recusas.push_back({o, t, "1_2", "AccessDeniedException"});
    recusas.push_back({"CreateTable", "novas", "a", "AccessDeniedException"});
    for (const char* o : {"PutItem", "DeleteItem"}) recusas.push_back({o, kPerfis, "p1", "AccessDeniedException"});
    for (const char* o : {"GetItem", "PutItem", "UpdateItem", "DeleteItem", "Query", "BatchGetItem", "DescribeTable",
                          "Scan", "DeleteTable", "BatchWriteItem"}) {
        recusas.push_back({o, kAntiga, "ana", "AccessDeniedException"});
        recusas.push_back({o, kNenhuma, "ana", "AccessDeniedException"});
    }
    Json casos = Json::array();
    std::vector<std::pair<const Refusal*, std::string>> esperados;  // the refusal, and its version
    for (const char* versao : kVersoes)
        for (const Refusal& r : recusas) {
            casos.push_back({versao, r.operation, corpoEm(versao, r.operation, r.table, r.hash)});
            esperados.emplace_back(&r, versao);
        }
    // A batch read that names a table of the game and another is refused as a whole.
    const Refusal misturada{"BatchGetItem", kAntiga, "ana", "AccessDeniedException"};
    Json ambas = corpoEm("20111205", "BatchGetItem", kPartidas, "1_2");
    ambas["RequestItems"][kAntiga] = {{"Keys", {chaveEm("20111205", kAntiga, "ana")}}};
    casos.push_back({"20111205", "BatchGetItem", ambas});
    esperados.emplace_back(&misturada, "20111205");
    // What the game does in its version, and names that are no operation, are not answered in
    // version 2012-08-10 (UnknownOperationException), and change nothing either.
    std::vector<Refusal> desconhecidas;
    for (const char* o : {"PutItem", "UpdateItem", "DeleteItem", "Query", "BatchGetItem"})
        desconhecidas.push_back({o, kPartidas, "1_2", "UnknownOperationException"});
    for (const char* o : {"UpdateItem", "Query", "BatchGetItem"})
        desconhecidas.push_back({o, kPerfis, "p1", "UnknownOperationException"});
    for (const Refusal& r : desconhecidas) {
        casos.push_back({"20120810", r.operation, corpoEm("20120810", r.operation, r.table, r.hash)});
        esperados.emplace_back(&r, "20120810");
    }
    const Refusal inventada{"Frobnicate", kPartidas, "1_2", "UnknownOperationException"};
    for (const char* versao : kVersoes) {
        casos.push_back({versao, "Frobnicate", corpoEm(versao, "DescribeTable", kPartidas, "1_2")});
        esperados.emplace_back(&inventada, versao);
    }

    const Json antes = tabelas();
    ASSERT_EQ(antes.size(), 3u) << antes.dump();
    const auto respostas = envia(casos);
    for (size_t i = 0; i < casos.size(); ++i) {
        const auto& [r, versao] = esperados[i];
        SCOPED_TRACE(versao + " " + r->operation + " on " + r->table);
        EXPECT_EQ(respostas[i].value("status", 0), 400) << respostas[i].dump();
        const Json body = respostas[i].value("body", Json::object());
        const std::string tipo = body.value("__type", "");
        const std::string mensagem = body.value("message", "");
        if (r->error == "AccessDeniedException") {
            EXPECT_EQ(tipo, "com.amazon.coral.service#AccessDeniedException") << body.dump();
            EXPECT_NE(mensagem.find("dynamodb:" + r->operation + " on resource: arn:aws:dynamodb:us-east-1:000000000000:table/" +
                                    r->table),
                      std::string::npos)
                << mensagem;
        } else {
            EXPECT_TRUE(tipo.ends_with("#" + r->error)) << body.dump();
        }
    }
    EXPECT_EQ(tabelas(), antes) << "nothing refused was written, made or deleted";

    // Answered: each operation the game sends to each of its tables, and the look of standard
    // tools, in both versions where the version answers it.
    struct Allowed {
        const char* versao;
        std::string operation, table, hash;
    } permitidas[] = {
        {"20111205", "PutItem", kPartidas, "3_4"},        {"20111205", "GetItem", kPartidas, "1_2"},
        {"20111205", "UpdateItem", kPartidas, "1_2"},     {"20111205", "Query", kPartidas, "1_2"},
        {"20111205", "BatchGetItem", kPartidas, "1_2"},   {"20111205", "DescribeTable", kPartidas, ""},
        {"20111205", "DeleteItem", kPartidas, "3_4"},     {"20111205", "UpdateItem", kPerfis, "p1"},
        {"20111205", "GetItem", kPerfis, "p1"},     {"20111205", "Query", kPerfis, "p1"},
        {"20111205", "BatchGetItem", kPerfis, "p1"}, {"20111205", "DescribeTable", kPerfis, ""},
        {"20111205", "ListTables", "", ""},            {"20120810", "GetItem", kPartidas, "1_2"},
        {"20120810", "GetItem", kPerfis, "p1"},     {"20120810", "DescribeTable", kPartidas, ""},
        {"20120810", "DescribeTable", kPerfis, ""}, {"20120810", "ListTables", "", ""},
    };
    casos = Json::array();
    for (const Allowed& a : permitidas) casos.push_back({a.versao, a.operation, corpoEm(a.versao, a.operation, a.table, a.hash)});
    // The game reads matches and players in one batch.
    Json ambas2011 = corpoEm("20111205", "BatchGetItem", kPartidas, "1_2");
    ambas2011["RequestItems"][kPerfis] = {{"Keys", {chaveEm("20111205", kPerfis, "p1")}}};
    casos.push_back({"20111205", "BatchGetItem", ambas2011});
    const auto feitas = envia(casos);
    for (size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(casos[i].dump());
        EXPECT_EQ(feitas[i].value("status", 0), 200) << feitas[i].dump();
    }
    const Json soAsDoJogo = Json::array({kPerfis, kPartidas});
    EXPECT_EQ(feitas[12]["body"]["TableNames"], soAsDoJogo) << "the older table is not listed";
    EXPECT_EQ(feitas[17]["body"]["TableNames"], soAsDoJogo);
    EXPECT_EQ(feitas.back()["body"]["Responses"].size(), 2u) << feitas.back().dump();

    const Json depois = tabelas();
    EXPECT_EQ(depois[kAntiga], antes[kAntiga]);
    ASSERT_EQ(depois[kPartidas].size(), 1u) << "3_4 put and deleted: " << depois.dump();
    EXPECT_EQ(depois[kPartidas][0]["n"], (Json{{"N", "1"}}));
    EXPECT_EQ(depois[kPerfis][0]["n"], (Json{{"N", "1"}}));
}

}  // namespace
