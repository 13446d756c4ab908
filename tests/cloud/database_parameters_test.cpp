// What vantoro-cloud's database does not apply it refuses, never ignores: for each operation of
// version 2011-12-05 (the game's, through the platform's client), a parameter the local cloud
// does not apply, at the top of the request or inside one of its parameters, and the value
// types it does not keep, are refused with ValidationException naming them, and nothing is
// written; of version 2012-08-10 (botocore's), GetItem applies AttributesToGet and a
// ProjectionExpression of names with its ExpressionAttributeNames, and refuses what it cannot
// apply; DescribeTable of a table other than the game's, missing or not, is refused naming the
// table in either version.
#include <gtest/gtest.h>

#include "cloud_test_support.h"
#include "platform/cloud/cloud_errors.h"
#include "platform/cloud/database_client.h"
#include "platform/cloud/cloud_signature.h"
#include "platform/data/json.h"
#include "platform/net/http_client.h"

namespace {

using platform::Json;
using V = platform::CloudAttributeValue;

const char* kTabelaDeJogos = "revarid_uvar_ivazovod_arod";

// Each test gets its own cloud process, device and credentials, and a store holding the single
// item 1_2. The tests count on exactly that: one item, with ltn 4, cna Ana and con Bia.
class DatabaseParameters : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use db
        // without checking it for null.
        ASSERT_TRUE(cloud.running());
        credenciais = cloudtest::issueCredentials(cloud);
        db = std::make_unique<platform::CloudDatabaseClient>(cloud.url("/"), "us-east-1", credenciais);
        // These five attributes are the full list that an unrestricted GetItem must return in the
        // botocore test, so adding one here changes what is expected there.
        db->putItem(kTabelaDeJogos, {{"id", V::string("1_2")}, {"md5", V::string("M1_2")}, {"ltn", V::number("4")},
                             {"cna", V::string("Ana")}, {"con", V::string("Bia")}});
    }

    // Members are destroyed in reverse order, so the client declared below goes away before the
    // process it talks to.
    testsupport::CloudProcess cloud;
    platform::CloudCredentials credenciais;
    // Held by pointer because the client needs the URL and credentials, which exist only once
    // SetUp has found the cloud running.
    std::unique_ptr<platform::CloudDatabaseClient> db;
};

// Each case is one request with a single thing the cloud does not apply. The call must throw and
// its message must contain the expected word; after the loop the stored data is read to prove that
// no refused request had an effect.
TEST_F(DatabaseParameters, WhatTheOlderVersionDoesNotApplyIsRefusedByName) {
    // This version names key parts by position, not by attribute. The key is that of the stored
    // item, so an update or delete that slipped through would hit something real.
    const Json chave{{"HashKeyElement", {{"S", "1_2"}}}, {"RangeKeyElement", {{"S", "M1_2"}}}};
    // No item 9_9 is stored, so a put that slipped through would show up as a second item.
    const Json novo{{"id", {{"S", "9_9"}}}, {"md5", {{"S", "M9_9"}}}};
    // The expected word is usually the offending parameter or type, but not in every case: an
    // extra key element is answered with "key", and a GT range condition with "EQ", the comparison
    // the message has to mention.
    struct Case {
        const char* operacao;
        Json pedido;
        const char* nomeado;  // what the refusal names
    } casos[] = {
        {"PutItem", {{"TableName", kTabelaDeJogos}, {"Item", novo}, {"ConditionExpression", "attribute_not_exists(id)"}}, "ConditionExpression"},
        {"PutItem", {{"TableName", kTabelaDeJogos}, {"Item", novo}, {"ReturnConsumedCapacity", "TOTAL"}}, "ReturnConsumedCapacity"},
        {"PutItem",
         {{"TableName", kTabelaDeJogos}, {"Item", novo}, {"Expected", {{"ltn", {{"Value", {{"N", "1"}}}, {"ComparisonOperator", "GT"}}}}}},
         "ComparisonOperator"},
        {"PutItem", {{"TableName", kTabelaDeJogos}, {"Item", {{"id", {{"S", "9_9"}}}, {"md5", {{"S", "M9_9"}}}, {"n", {{"NS", {"1"}}}}}}}, "NS"},
        {"PutItem", {{"TableName", kTabelaDeJogos}, {"Item", {{"id", {{"S", "9_9"}}}, {"md5", {{"S", "M9_9"}}}, {"b", {{"B", "AAAA"}}}}}}, "B"},
        {"PutItem", {{"TableName", kTabelaDeJogos}, {"Item", {{"id", {{"S", "9_9"}}}, {"md5", {{"S", "M9_9"}}}, {"b", {{"BS", {"AA=="}}}}}}}, "BS"},
        {"GetItem", {{"TableName", kTabelaDeJogos}, {"Key", chave}, {"ProjectionExpression", "cna"}}, "ProjectionExpression"},
        {"GetItem", {{"TableName", kTabelaDeJogos}, {"Key", {{"HashKeyElement", {{"S", "1_2"}}}, {"RangeKeyElement", {{"S", "M1_2"}}}, {"Extra", {{"S", "x"}}}}}}, "key"},
        {"UpdateItem", {{"TableName", kTabelaDeJogos}, {"Key", chave}, {"UpdateExpression", "SET ltn = :v"}}, "UpdateExpression"},
        {"UpdateItem",
         {{"TableName", kTabelaDeJogos}, {"Key", chave}, {"AttributeUpdates", {{"ltn", {{"Value", {{"N", "5"}}}, {"Action", "PUT"}, {"Exists", true}}}}}},
         "Exists"},
        {"DeleteItem", {{"TableName", kTabelaDeJogos}, {"Key", chave}, {"ConditionExpression", "ltn = :v"}}, "ConditionExpression"},
        {"Query", {{"TableName", kTabelaDeJogos}, {"HashKeyValue", {{"S", "1_2"}}}, {"IndexName", "by_name"}}, "IndexName"},
        {"Query", {{"TableName", kTabelaDeJogos}, {"HashKeyValue", {{"S", "1_2"}}}, {"Select", "COUNT"}}, "Select"},
        {"Query", {{"TableName", kTabelaDeJogos}, {"HashKeyValue", {{"S", "1_2"}}}, {"QueryFilter", Json::object()}}, "QueryFilter"},
        {"Query",
         {{"TableName", kTabelaDeJogos},
          {"HashKeyValue", {{"S", "1_2"}}},
          {"RangeKeyCondition", {{"AttributeValueList", {{{"S", "M"}}}}, {"ComparisonOperator", "GT"}}}},
         "EQ"},
        {"Query",
         {{"TableName", kTabelaDeJogos},
          {"HashKeyValue", {{"S", "1_2"}}},
          {"RangeKeyCondition", {{"AttributeValueList", {{{"S", "M1_2"}}}}, {"ComparisonOperator", "EQ"}, {"Extra", 1}}}},
         "Extra"},
        {"Query", {{"TableName", kTabelaDeJogos}, {"HashKeyValue", {{"S", "1_2"}}}, {"Count", true}, {"AttributesToGet", {"ltn"}}}, "AttributesToGet"},
        {"BatchGetItem", {{"RequestItems", {{kTabelaDeJogos, {{"Keys", {chave}}}}}}, {"ReturnConsumedCapacity", "TOTAL"}}, "ReturnConsumedCapacity"},
        {"BatchGetItem", {{"RequestItems", {{kTabelaDeJogos, {{"Keys", {chave}}, {"ProjectionExpression", "ltn"}}}}}}, "ProjectionExpression"},
        {"DescribeTable", {{"TableName", kTabelaDeJogos}, {"Verbose", true}}, "Verbose"},
        {"ListTables", {{"Limit", 5}, {"Prefix", "r"}}, "Prefix"},
    };
    for (const auto& caso : casos) {
        // All cases share the assertions below, so the trace is what tells which request failed.
        SCOPED_TRACE(std::string(caso.operacao) + " " + caso.pedido.dump());
        try {
            // The raw call takes an operation name and a JSON request, which lets a case send
            // parameters that putItem and its like have no argument for.
            db->call(caso.operacao, caso.pedido);
            ADD_FAILURE() << "applied as if it were not there";
        } catch (const platform::CloudServiceError& e) {
            EXPECT_EQ(e.errorName(), "ValidationException");
            EXPECT_EQ(e.status(), 400);
            EXPECT_NE(std::string(e.what()).find(caso.nomeado), std::string::npos) << e.what();
        }
    }
    // The check reads the store through the command line tool instead of the operations under
    // test.
    auto tabelas = platform::parseJson(cloud.command({"tables"}));
    ASSERT_TRUE(tabelas);
    // A put let through would make this 2, and the DeleteItem case, had its condition been
    // ignored, 0. It is fatal because the next line reads element 0.
    ASSERT_EQ((*tabelas)[kTabelaDeJogos].size(), 1u) << "nothing refused was written: " << tabelas->dump();
    // The UpdateItem case with "Exists" would have set this to 5. The extra parentheses keep the
    // macro from splitting the braces at the comma.
    EXPECT_EQ((*tabelas)[kTabelaDeJogos][0]["ltn"], (Json{{"N", "4"}})) << "nor changed";
    // Without "Prefix" the same operation succeeds, so its refusal above was due to the parameter.
    EXPECT_EQ(db->call("ListTables", Json::object())["TableNames"].size(), 2u);
}

// The refusal is AccessDeniedException, not a not-found error; the last line of the botocore
// script expects the same from the newer version.
TEST_F(DatabaseParameters, AMissingTableIsNamed) {
    try {
        db->call("DescribeTable", {{"TableName", "nothing_here"}});
        ADD_FAILURE();
    } catch (const platform::CloudServiceError& e) {
        EXPECT_EQ(e.errorName(), "AccessDeniedException");
        EXPECT_NE(std::string(e.what()).find("nothing_here"), std::string::npos) << e.what();
    }
}

TEST_F(DatabaseParameters, BotocoresGetItemIsAppliedOrRefusedByName) {
    // The script prints one line per question, either the sorted attribute names or "code |
    // message", and the checks below go by line position, so a new print shifts the indexes. The
    // arguments must stay in the order in which the script unpacks sys.argv[1:6].
    const auto resultado = cloudtest::debianPython(R"PY(
import sys, botocore.session
from botocore.exceptions import ClientError
endpoint, access, secret, token, table = sys.argv[1:6]
db = botocore.session.get_session().create_client('dynamodb', region_name='us-east-1', endpoint_url=endpoint,
    aws_access_key_id=access, aws_secret_access_key=secret, aws_session_token=token)
key = {'id': {'S': '1_2'}, 'md5': {'S': 'M1_2'}}
def shown(**asked):
    try:
        return sorted(db.get_item(TableName=table, Key=key, **asked)['Item'])
    except ClientError as e:
        return e.response['Error']['Code'] + ' | ' + e.response['Error']['Message']
print(shown())
print(shown(AttributesToGet=['ltn']))
print(shown(ProjectionExpression='#n, ltn', ExpressionAttributeNames={'#n': 'cna'}))
print(shown(ProjectionExpression=' con '))
print(shown(ProjectionExpression='cna.first'))
print(shown(ProjectionExpression='#n'))
print(shown(ProjectionExpression='cna', ExpressionAttributeNames={'#x': 'con'}))
print(shown(ProjectionExpression='cna', AttributesToGet=['con']))
try:
    db.describe_table(TableName='nothing_here')
except ClientError as e:
    print(e.response['Error']['Code'], 'nothing_here' in e.response['Error']['Message'])
)PY",
                                                   {cloud.url(), credenciais.accessKey, credenciais.secretKey,
                                                    credenciais.sessionToken, kTabelaDeJogos});
    ASSERT_EQ(resultado.exitCode, 0) << resultado.output;
    std::vector<std::string> linhas;
    // Splits at newlines and drops whatever follows the last one: "a\nb\n" gives a and b.
    for (size_t at = 0, fim; (fim = resultado.output.find('\n', at)) != std::string::npos; at = fim + 1)
        linhas.push_back(resultado.output.substr(at, fim - at));
    // Fatal because indexes 0 to 8 are read below. If describe_table succeeded, the script would
    // print nothing for it and only eight lines would arrive.
    ASSERT_EQ(linhas.size(), 9u) << resultado.output;
    EXPECT_EQ(linhas[0], "['cna', 'con', 'id', 'ltn', 'md5']");
    EXPECT_EQ(linhas[1], "['ltn']");
    // The placeholder #n stands for cna, and the space after the comma does not count.
    EXPECT_EQ(linhas[2], "['cna', 'ltn']");
    EXPECT_EQ(linhas[3], "['con']");
    // The four refusals are a path into an attribute, a placeholder without a definition, a
    // definition that no expression uses, and the old and new ways of choosing attributes in one
    // request.
    for (int i = 4; i < 8; ++i) EXPECT_TRUE(linhas[i].starts_with("ValidationException | ")) << linhas[i];
    EXPECT_NE(linhas[4].find("cna.first"), std::string::npos) << linhas[4];
    EXPECT_NE(linhas[5].find("#n"), std::string::npos) << linhas[5];
    EXPECT_NE(linhas[6].find("#x"), std::string::npos) << linhas[6];
    EXPECT_NE(linhas[7].find("AttributesToGet"), std::string::npos) << linhas[7];
    EXPECT_EQ(linhas[8], "AccessDeniedException True");

    // A parameter the version does not define, sent as botocore would if it did.
    platform::HttpRequest pedido;
    // Built by hand because botocore checks parameters before sending and would reject "Select"
    // for GetItem itself, so the cloud would never see it.
    pedido.url = cloud.url("/");
    pedido.method = "POST";
    pedido.headers.set("Content-Type", "application/x-amz-json-1.0");
    // The target header carries both the version and the operation, so this is what selects the
    // newer rules.
    pedido.headers.set("X-Amz-Target", "DynamoDB_20120810.GetItem");
    // The table and key are valid and name the stored item, which leaves "Select" as the reason
    // for a refusal.
    pedido.body = Json{{"TableName", kTabelaDeJogos},
                       {"Key", {{"id", {{"S", "1_2"}}}, {"md5", {{"S", "M1_2"}}}}},
                       {"Select", "ALL_ATTRIBUTES"}}
                      .dump();
    // The signature includes a hash of the body, so the request is signed only once the body is
    // complete.
    platform::signCloudRequest(pedido, credenciais, "us-east-1", "dynamodb", cloudtest::unixNow());
    const auto resposta = platform::HttpClient::shared().perform(pedido);
    EXPECT_EQ(resposta.status, 400);
    const auto erro = platform::parseJson(resposta.body);
    // Fatal because value() below throws on anything but an object.
    ASSERT_TRUE(erro && erro->is_object()) << resposta.body;
    // The type arrives with a prefix before the "#", so only its end is compared. A missing field
    // falls back to an empty string and fails the check without throwing.
    EXPECT_TRUE(erro->value("__type", "").ends_with("#ValidationException")) << resposta.body;
    EXPECT_NE(erro->value("message", "").find("Select"), std::string::npos) << resposta.body;
}

}  // namespace
