// What vantoro-cloud does not apply it refuses, naming it, in every service: for each operation
// of the queues, the token-vending server, the push relay, the shortening of links (a short link
// followed is a browser's redirect, whatever its query: push_relay_test.cpp), the file server, the
// analytics sink, the social service, the ad service and the database's address, the request
// with one parameter more than the operation takes is refused in the service's own shape (its
// answer or the link back to the game names the parameter), and the same request without it is
// answered; the queues apply DelaySeconds (a message is received only once its delay is over)
// and answer MessageAttributeNames with none (no message carries attributes, as a send with
// them is refused); the database refuses a batch of more than 100 keys or a key twice and empty
// ExpressionAttributeNames as the public service does. Requests of the credential-checked
// services are signed as botocore signs them, and botocore's own client asks the queues.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "cloud_test_support.h"
#include "platform/cloud/cloud_signature.h"
#include "platform/cloud/database_client.h"
#include "platform/cloud/queue_client.h"
#include "platform/data/gzip.h"
#include "platform/net/http_client.h"
#include "platform/net/url.h"
#include "social_test_support.h"

namespace {

using platform::Json;
using Parameters = std::vector<std::pair<std::string, std::string>>;

// The last path segment is the queue's name, which the GetQueueUrl row spells out again as its
// QueueName, so the two change together.
const char* kExchange = "/000000000000/zirudov_iveriv_ovar_uru_vavi";
// The table is addressed by a pair of strings, id as the hash key and md5 as the range key. Both
// key shapes of the database test rely on that.
const char* kJogos = "revarid_uvar_ivazovod_arod";

// Used for values put into a query by hand: the FQL text has spaces and an '=' of its own, which
// would otherwise break up the address around it.
std::string percent(const std::string& text) { return platform::cloudUriEncode(text); }

// The fixture builds requests without sending them, and perform sends them. get makes an address
// on the cloud under test, post adds a body to it, and queue and database add the signature last,
// once address, headers and body are final, because a change after signing would no longer match
// the signature. Rows can therefore hold a recipe for a request and run it twice, with and without
// the extra parameter.
class ServiceParameters : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test runs against a cloud
        // that did not start. Credentials come second because the running cloud is what issues
        // them.
        ASSERT_TRUE(cloud.running());
        credenciais = cloudtest::issueCredentials(cloud);
    }

    platform::HttpRequest get(const std::string& path) const {
        platform::HttpRequest r;
        r.url = cloud.url(path);
        return r;
    }
    platform::HttpRequest post(const std::string& path, const std::string& body, const std::string& type) const {
        platform::HttpRequest r = get(path);
        r.method = "POST";
        r.headers.set("Content-Type", type);
        r.body = body;
        return r;
    }
    // A queue action at `path` ("" for the service's root), signed; the client's Version unless
    // `parameters` give one of their own.
    platform::HttpRequest queue(const std::string& path, Parameters parameters) const {
        platform::CloudQueueClient sqs("us-east-1", credenciais);
        platform::HttpRequest r = sqs.makeRequest(cloud.url(path.empty() ? "/" : path), parameters);
        // makeRequest puts in the client's own Version. When a row brings one, the body is written
        // anew from the row's parameters alone, so the form carries a single Version, for example
        // 2008-01-01, and the refusal can only be about that one. This has to come before the
        // signing, which covers the body.
        if (std::any_of(parameters.begin(), parameters.end(), [](const auto& p) { return p.first == "Version"; }))
            r.body = platform::cloudQueryString(parameters);
        platform::signCloudRequest(r, credenciais, "us-east-1", "sqs", cloudtest::unixNow());
        return r;
    }
    // A database operation of `target` ("DynamoDB_20111205.ListTables"), its address's query
    // `query`, signed.
    platform::HttpRequest database(const std::string& target, const Json& body, const std::string& query = "") const {
        // The query is appended as it stands, so it must bring its own question mark, as
        // "?Bogus=1" does.
        platform::HttpRequest r = post("/" + query, body.dump(), "application/x-amz-json-1.0");
        // The target header names the operation, since each of them posts to the same root path.
        // It is set before signing so that the signature is made over the request as it is sent.
        r.headers.set("X-Amz-Target", target);
        platform::signCloudRequest(r, credenciais, "us-east-1", "dynamodb", cloudtest::unixNow());
        return r;
    }
    // Rows that expect 302 depend on the redirect being handed back unfollowed, as its status and
    // its Location are what they compare.
    static platform::HttpResponse perform(const platform::HttpRequest& request) {
        return platform::HttpClient::shared().perform(request);
    }

    // gtest builds a new fixture for each test, so each has a CloudProcess and credentials of its
    // own. It is declared before the credentials and so is constructed first and destroyed last.
    testsupport::CloudProcess cloud{{"--no-push-relay"}};
    platform::CloudCredentials credenciais;
};

TEST_F(ServiceParameters, EveryOperationRefusesAParameterItDoesNotTakeByName) {
    // What the rows need: a device of the token-vending server, a device token of ours, a
    // signed-in player and his dialog tickets, an ad served.
    const cloudtest::Device aparelho = cloudtest::newDevice();
    // The /gettoken row asks for a token for this device. The /registerdevice row sends the same
    // uid and key again and expects 200, so registering a known device once more has to succeed.
    ASSERT_EQ(cloudtest::registerDevice(cloud, aparelho).status, 200);
    const std::string token(64, 'a');
    const std::string jogo = "vantoro://newgame?id=100000000000001&name=Ana";
    const std::string acesso = socialtest::signIn(cloud, socialtest::kAlice);
    ASSERT_FALSE(acesso.empty());
    // The wall post and app request pages share the first ticket, and the cancel has the second to
    // itself, so what a cancel does to its ticket cannot disturb the page rows, nor they it.
    const std::string bilhete = socialtest::dialogTicket(cloud, acesso);
    const std::string outroBilhete = socialtest::dialogTicket(cloud, acesso);
    const socialtest::Pkce pkce = socialtest::newPkce();
    const auto anuncio = platform::parseJson(perform(get("/ads/v1/ad?provider=admob&kind=interstitial")).body);
    // The parse result is tested before it is read, and an answer without an ad stops the test
    // here: the creative and report rows need a real creative path and ad id.
    ASSERT_TRUE(anuncio && anuncio->value("fill", false));
    const std::string criativo = anuncio->value("creative", "");
    // Two JSON objects, each ended by a newline. They are compressed once and sent unchanged by
    // both requests of the upload row, whose extra parameter goes into the address instead.
    const std::string batch =
        "{\"seq\":1,\"pa\":1368612000,\"dt\":\"h\",\"u\":\"batch-p\",\"attrs\":{\"dt\":\"a\"}}\n"
        "{\"dt\":\"s\",\"u\":\"s-1\",\"ct\":1368612000,\"nth\":1,\"dd\":\"1\",\"sl\":\"0\"}\n";
    const std::string upload = *platform::gzipCompress(batch);
    // The doubled braces make "events" an array holding one object, which the row that adds a
    // member to events[0] depends on. Rows change a copy, so this one stays as it is for the
    // accepted requests.
    const Json eventos{{"apiKey", "k"}, {"events", {{{"name", "start"}, {"session", "s"}, {"time", 1.5}}}}};

    struct Case {
        const char* nome;
        // A function and not a finished request, so that each request is built when its row runs:
        // a signature carries the time it was made, and the rows before it may take a while.
        std::function<platform::HttpRequest(bool mais)> pedido;  // `mais`: with the parameter
        // The second status is not a success in every row: the code's exchange expects 400 both
        // ways, and there only the name in the answer tells the two refusals apart.
        int recusa, aceita;                                      // the statuses with and without it
        // Rows that leave this out look for the made-up parameter. The others look for the real
        // parameter or value that is refused, such as "Policy" or "publish_actions".
        std::string nomeado = "Bogus";                           // what the refusal names
    };
    const auto comMais = [](bool mais, Parameters p) {
        // Goes in as the second entry, so the action still comes first: Action, Bogus, MessageBody
        // for a send. The list must hold at least one entry, or begin() + 1 would point past its
        // end.
        if (mais) p.insert(p.begin() + 1, {"Bogus", "1"});
        return p;
    };
    // Starts with an ampersand, so it fits only behind a query or form that already has a field.
    // Rows whose address has no query write "?Bogus=1" themselves.
    const auto consulta = [](bool mais) { return std::string(mais ? "&Bogus=1" : ""); };
    // The page of a dialog opened with `ticket` and `parameters`, with `mais` one parameter more.
    const auto dialogo = [&](const char* nome, const std::string& ticket, Parameters parametros) {
        // The name, ticket and parameters are captured by copy because the returned function runs
        // in the loop below, long after this call's own arguments are gone. Only what belongs to
        // the test or the fixture is held by reference.
        return [&, nome, ticket, parametros](bool mais) {
            Parameters p = parametros;
            if (mais) p.emplace_back("Bogus", "1");
            platform::HttpRequest r;
            r.url = socialtest::dialogUrl(cloud, nome, ticket, "s", p);
            return r;
        };
    };
    // A receive on the exchange, with `mais` these parameters besides.
    const auto recebeCom = [&](Parameters alem) {
        // The extra parameters are copied into the function for the same reason as in dialogo.
        // Without `mais` it is a bare ReceiveMessage, so one plain request serves as the
        // counterpart of several refusals.
        return [&, alem](bool mais) {
            Parameters p{{"Action", "ReceiveMessage"}};
            if (mais) p.insert(p.end(), alem.begin(), alem.end());
            return queue(kExchange, p);
        };
    };
    // The functions refer to the test's locals and to the fixture, so the table must not outlive
    // this test body.
    const std::vector<Case> casos = {
        // The queues (the extra parameter inside the form, after the action).
        {"SendMessage", [&](bool m) { return queue(kExchange, comMais(m, {{"Action", "SendMessage"}, {"MessageBody", "1"}})); }, 400, 200},
        {"ReceiveMessage", [&](bool m) { return queue(kExchange, comMais(m, {{"Action", "ReceiveMessage"}})); }, 400, 200},
        {"DeleteMessage",
         [&](bool m) {
             // The handle is put together here and not taken from a receive, so the accepted
             // request also shows that deleting by a handle this test never received is answered
             // with 200.
             return queue(kExchange, comMais(m, {{"Action", "DeleteMessage"}, {"ReceiptHandle", "1." + std::string(32, '0')}}));
         },
         400, 200},
        {"GetQueueUrl",
         [&](bool m) { return queue("", comMais(m, {{"Action", "GetQueueUrl"}, {"QueueName", "zirudov_iveriv_ovar_uru_vavi"}})); },
         400, 200},
        {"SendMessage with message attributes",
         [&](bool m) {
             Parameters p{{"Action", "SendMessage"}, {"MessageBody", "1"}};
             // One attribute takes three fields, its name, type and value under the same index.
             // The row looks for "MessageAttribute.1." with its closing dot, so the refusal must
             // quote an indexed field.
             if (m) p.insert(p.end(), {{"MessageAttribute.1.Name", "who"}, {"MessageAttribute.1.Value.DataType", "String"},
                                       {"MessageAttribute.1.Value.StringValue", "me"}});
             return queue(kExchange, p);
         },
         400, 200, "MessageAttribute.1."},
        {"ReceiveMessage with an attempt id", recebeCom({{"ReceiveRequestAttemptId", "x"}}), 400, 200, "ReceiveRequestAttemptId"},
        {"another version of the API", recebeCom({{"Version", "2008-01-01"}}), 400, 200, "2008-01-01"},
        {"an attribute that is not kept",
         [&](bool m) { return queue(kExchange, {{"Action", "ReceiveMessage"}, {"AttributeName.1", m ? "Policy" : "SenderId"}}); },
         400, 200, "Policy"},
        {"a QueueUrl of another queue",
         [&](bool m) {
             // The parameter is accepted when it gives the address the request is sent to, and
             // refused when it names a different queue from the path.
             return queue(kExchange, {{"Action", "ReceiveMessage"},
                                      {"QueueUrl", cloud.url(m ? "/000000000000/vodirov_ovav_azedodazuzuzu_dede" : kExchange)}});
         },
         400, 200, "QueueUrl"},
        // The token-vending server.
        {"/registerdevice",
         [&](bool m) { return get("/registerdevice?uid=" + aparelho.uid + "&key=" + aparelho.key + consulta(m)); }, 400, 200},
        {"/gettoken", [&](bool m) { return get(cloudtest::tokenRequestPath(aparelho) + consulta(m)); }, 400, 200},
        // The push relay's wait, signed.
        {"/push/v1/wait",
         [&](bool m) {
             platform::HttpRequest r = cloudtest::pushWait(cloud, token, 0, 0, std::nullopt);
             // The address must be complete before the signing below, as the query is part of what
             // is signed. Added afterwards, the parameter could be refused for a bad signature
             // instead of by its name.
             r.url += consulta(m);
             platform::signCloudRequest(r, credenciais, "us-east-1", "push", cloudtest::unixNow());
             return r;
         },
         400, 200},
        // The short links.
        {"a shortening's body",
         [&](bool m) {
             Json pedido{{"url", jogo}};
             // The body and the address of a shortening are checked by separate rows, because a
             // parameter can slip in through either one while the other is in order.
             if (m) pedido["Bogus"] = 1;
             return post("/", pedido.dump(), "application/json");
         },
         400, 201},
        {"a shortening's address",
         [&](bool m) { return post(m ? "/?Bogus=1" : "/", Json{{"url", jogo}}.dump(), "application/json"); }, 400, 201},
        // The file server.
        {"a document", [&](bool m) { return get(std::string("/vantoro/config.json") + (m ? "?Bogus=1" : "")); }, 400, 200},
        // The analytics sink.
        {"an upload",
         [&](bool m) {
             platform::HttpRequest r = post(std::string("/api/v2/applications/k/uploads") + (m ? "?Bogus=1" : ""), upload,
                                            "application/x-gzip");
             r.headers.set("x-install-id", "install-p");
             return r;
         },
         400, 200},
        {"an attribution",
         [&](bool m) {
             return post("/fb_install/k", std::string("fb_attrib_first=a&fb_attrib_first_date=1") + consulta(m),
                         "application/x-www-form-urlencoded");
         },
         400, 200},
        {"a batch of events",
         [&](bool m) {
             // Works on a copy, as the same events are sent again without the extra member. This
             // row puts it beside "events", the next one inside an event, so both levels have to
             // be checked by the service.
             Json b = eventos;
             if (m) b["Bogus"] = 1;
             return post("/analytics-service/v1/events", b.dump(), "application/json");
         },
         400, 200},
        {"an event",
         [&](bool m) {
             Json b = eventos;
             if (m) b["events"][0]["Bogus"] = 1;
             return post("/analytics-service/v1/events", b.dump(), "application/json");
         },
         400, 200},
        {"the events' address",
         [&](bool m) {
             return post(std::string("/analytics-service/v1/events") + (m ? "?Bogus=1" : ""), eventos.dump(), "application/json");
         },
         400, 200},
        // The social service's Graph (refused as OAuthException 100) and its pages (a sign-in or a
        // dialog answers the game, naming the parameter in the link back).
        {"GET me", [&](bool m) { return get("/graph/me?access_token=" + percent(acesso) + consulta(m)); }, 400, 200},
        {"fql",
         [&](bool m) {
             return get("/graph/fql?access_token=" + percent(acesso) + "&q=" + percent("SELECT uid FROM user WHERE uid = me()") +
                        consulta(m));
         },
         400, 200},
        {"me/apprequests", [&](bool m) { return get("/graph/me/apprequests?access_token=" + percent(acesso) + consulta(m)); }, 400, 200},
        {"a picture", [&](bool m) { return get(std::string("/graph/") + socialtest::kAnna + "/picture?type=square" + consulta(m)); }, 400, 200},
        {"a code's exchange",
         [&](bool m) {
             // The code is not a real one, so the exchange fails with 400 even without the extra
             // parameter. What the row proves is that the first answer names Bogus and the second
             // does not.
             return post("/graph/oauth/access_token",
                         "grant_type=authorization_code&code=nothing&redirect_uri=vantoro%3A%2F%2Fauthorize&client_id=" +
                             std::string(socialtest::kAppId) + "&code_verifier=" + pkce.verifier + consulta(m),
                         "application/x-www-form-urlencoded");
         },
         400, 400},
        {"the sign-in page",
         [&](bool m) {
             Parameters mais{{"scope", ""}};
             if (m) mais.emplace_back("Bogus", "1");
             platform::HttpRequest r;
             // With the extra parameter the page answers 302 and the name stands in the Location.
             // Without it the sign-in page itself comes back with 200.
             r.url = socialtest::signInUrl(cloud, "s1", pkce.challenge, mais);
             return r;
         },
         302, 200},
        {"a sign-in's permissions",
         [&](bool m) {
             platform::HttpRequest r;
             // The scope is present both times. Replacing user_friends by publish_actions is the
             // only difference, so the refusal has to name the permission.
             r.url = socialtest::signInUrl(cloud, "s1", pkce.challenge,
                                           {{"scope", m ? "public_profile,publish_actions" : "public_profile,user_friends"}});
             return r;
         },
         302, 200, "publish_actions"},
        {"a wall post's page", dialogo("feed", bilhete, {{"to", socialtest::kAlice}, {"name", "Vantoro"}}), 302, 200},
        {"an app request's page", dialogo("apprequests", bilhete, {{"message", "Play with me"}}), 302, 200},
        {"a dialog's cancel", dialogo("cancel", outroBilhete, {}), 400, 302},
        // The ad service.
        {"an ad request", [&](bool m) { return get("/ads/v1/ad?provider=admob&kind=banner&size=320x50" + consulta(m)); }, 400, 200},
        {"a creative", [&](bool m) { return get(criativo + (m ? "?Bogus=1" : "")); }, 400, 200},
        {"a report",
         [&](bool m) {
             // Both requests report the same ad, the one fetched at the start, so the refused
             // report must leave it open to the accepted one that follows.
             Json r{{"id", anuncio->value("id", "")}, {"event", "impression"}};
             if (m) r["Bogus"] = 1;
             return post("/ads/v1/reports", r.dump(), "application/json");
         },
         400, 204},
        // The database's address (an operation's parameters are its body's members).
        {"the database's address",
         [&](bool m) { return database("DynamoDB_20111205.ListTables", Json::object(), m ? "?Bogus=1" : ""); }, 400, 200},
    };
    // The refused request goes first and the accepted one repeats it with the same device, ticket
    // or ad. The second status thus shows that the extra parameter alone caused the refusal, and
    // that the refusal did not use up what the request relies on.
    for (const Case& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const auto recusada = perform(caso.pedido(true));
        EXPECT_EQ(recusada.status, caso.recusa) << recusada.body;
        // Some services name the parameter in the body, others in a redirect to the game. Both are
        // joined so that one search serves every row, and the Location is decoded first because
        // the name sits inside an encoded link.
        const std::string onde = recusada.body + " " + platform::percentDecode(recusada.headers.value("Location")).value_or("");
        EXPECT_NE(onde.find(caso.nomeado), std::string::npos) << "the refusal names " << caso.nomeado << ": " << onde;
        const auto aceita = perform(caso.pedido(false));
        EXPECT_EQ(aceita.status, caso.aceita) << aceita.body;
        // If the ordinary answer held the name as well, finding it in the refusal would prove
        // nothing. The Location is searched undecoded here, which suffices as the names consist of
        // letters, digits, dots, hyphens and underscores, characters that need no encoding.
        EXPECT_EQ((aceita.body + aceita.headers.value("Location")).find(caso.nomeado), std::string::npos)
            << aceita.body;
    }
}

TEST_F(ServiceParameters, TheQueuesApplyADelayAndAnswerMessageAttributesWithNone) {
    // botocore sends a delayed message, and one with attributes; it asks for all attributes.
    const auto botocore = cloudtest::debianPython(R"PY(
import sys, time, botocore.session
from botocore.exceptions import ClientError
endpoint, access, secret, token, url = sys.argv[1:6]
sqs = botocore.session.get_session().create_client('sqs', region_name='us-east-1', endpoint_url=endpoint,
    aws_access_key_id=access, aws_secret_access_key=secret, aws_session_token=token)
try:
    sqs.send_message(QueueUrl=url, MessageBody='with', MessageAttributes={'who': {'DataType': 'String', 'StringValue': 'me'}})
    print('sent with attributes')
except ClientError as e:
    print(e.response['Error']['Code'], 'MessageAttribute' in e.response['Error']['Message'])
sent = time.time()
sqs.send_message(QueueUrl=url, MessageBody='later', DelaySeconds=3)
print(len(sqs.receive_message(QueueUrl=url, MessageAttributeNames=['All']).get('Messages', [])))
got = sqs.receive_message(QueueUrl=url, WaitTimeSeconds=20, MessageAttributeNames=['All']).get('Messages', [])
print([m['Body'] for m in got], [m.get('MessageAttributes') for m in got], time.time() - sent >= 2.9)
)PY",
                                                  {cloud.url(), credenciais.accessKey, credenciais.secretKey,
                                                   credenciais.sessionToken, cloud.url(kExchange)});
    // Checked before the text, so that a script that broke off shows its own error output rather
    // than a mere difference in lines.
    ASSERT_EQ(botocore.exitCode, 0) << botocore.output;
    // The lines in order: the error code and whether its message mentions MessageAttribute, the
    // count of the early receive, then the delayed message. None stands there because the message
    // has no MessageAttributes entry at all, not an empty one.
    EXPECT_EQ(botocore.output,
              "InvalidParameterValue True\n"
              "0\n"
              "['later'] [None] True\n")
        << "refused, then received only after its delay, without attributes";
    // The public service allows a delay of up to 900 seconds, so 901 is the first value beyond the
    // limit.
    const auto demais = perform(queue(kExchange, {{"Action", "SendMessage"}, {"MessageBody", "1"}, {"DelaySeconds", "901"}}));
    EXPECT_EQ(demais.status, 400);
    EXPECT_NE(demais.body.find("DelaySeconds"), std::string::npos) << demais.body;
}

TEST_F(ServiceParameters, TheDatabaseRefusesBatchesAndNamesThePublicServiceRefuses) {
    // Puts in the one item that the rows address as present, under the key that chave(0) and
    // chaveAtual both spell out.
    platform::CloudDatabaseClient(cloud.url("/"), "us-east-1", credenciais)
        .putItem(kJogos, {{"id", platform::CloudAttributeValue::string("1_2")},
                          {"md5", platform::CloudAttributeValue::string("M1_2")},
                          {"cna", platform::CloudAttributeValue::string("Ana")}});
    const auto chave = [](int i) {
        // The key in the form of the 2011 operations. Index 0 is the stored item, 1_2 with M1_2;
        // any other gives a key under which this test stores nothing, for example k5 with Mk5.
        return Json{{"HashKeyElement", {{"S", i == 0 ? "1_2" : "k" + std::to_string(i)}}},
                    {"RangeKeyElement", {{"S", i == 0 ? "M1_2" : "Mk" + std::to_string(i)}}}};
    };
    const auto lote = [&](int chaves, bool repetida) {
        Json lista = Json::array();
        // With `repetida` the last key is replaced by the first, and the count stays the same:
        // lote(3, true) gives 1_2, k1, 1_2. A repeat needs at least two keys, since with one the
        // last is also the first.
        for (int i = 0; i < chaves; ++i) lista.push_back(chave(repetida && i == chaves - 1 ? 0 : i));
        return Json{{"RequestItems", {{kJogos, {{"Keys", lista}}}}}};
    };
    // The same stored item in the form of the 2012 operations, whose keys go by attribute name. A
    // row's key must fit the version in its target.
    const Json chaveAtual{{"id", {{"S", "1_2"}}}, {"md5", {{"S", "M1_2"}}}};
    // The batch rows stand on both sides of the limit: 100 keys are answered although only one of
    // them has an item, and 101 are refused. The row with names for a projection likewise shows
    // that ExpressionAttributeNames is accepted when filled and used, so the two rows after it are
    // refused for its being empty.
    struct Case {
        const char* nome;
        std::string alvo;
        Json corpo;
        int status;
        const char* palavras;  // of the refusal
    } casos[] = {
        {"100 keys", "DynamoDB_20111205.BatchGetItem", lote(100, false), 200, ""},
        {"101 keys", "DynamoDB_20111205.BatchGetItem", lote(101, false), 400, "Too many items requested"},
        {"a key twice", "DynamoDB_20111205.BatchGetItem", lote(3, true), 400, "contains duplicates"},
        {"a key twice of 101", "DynamoDB_20111205.BatchGetItem", lote(101, true), 400, ""},
        {"names for a projection", "DynamoDB_20120810.GetItem",
         {{"TableName", kJogos}, {"Key", chaveAtual}, {"ProjectionExpression", "#n"}, {"ExpressionAttributeNames", {{"#n", "cna"}}}},
         200, ""},
        {"no names for a projection", "DynamoDB_20120810.GetItem",
         {{"TableName", kJogos}, {"Key", chaveAtual}, {"ProjectionExpression", "cna"}, {"ExpressionAttributeNames", Json::object()}},
         400, "ExpressionAttributeNames must not be empty"},
        {"empty names without a projection", "DynamoDB_20120810.GetItem",
         {{"TableName", kJogos}, {"Key", chaveAtual}, {"ExpressionAttributeNames", Json::object()}}, 400,
         "ExpressionAttributeNames must not be empty"},
        // An attribute to get named twice, by every operation that takes a list of them, of an
        // item that is there and of one that is not.
        {"an attribute to get twice", "DynamoDB_20111205.GetItem",
         {{"TableName", kJogos}, {"Key", chave(0)}, {"AttributesToGet", {"cna", "cna"}}}, 400, "Duplicate value"},
        {"an attribute to get twice of no item", "DynamoDB_20111205.GetItem",
         {{"TableName", kJogos}, {"Key", chave(1)}, {"AttributesToGet", {"id", "cna", "id"}}}, 400, "Duplicate value"},
        {"an attribute to get twice, current", "DynamoDB_20120810.GetItem",
         {{"TableName", kJogos}, {"Key", chaveAtual}, {"AttributesToGet", {"cna", "cna"}}}, 400, "Duplicate value"},
        {"an attribute to get twice in a query", "DynamoDB_20111205.Query",
         {{"TableName", kJogos}, {"HashKeyValue", {{"S", "1_2"}}}, {"AttributesToGet", {"md5", "md5"}}}, 400,
         "Duplicate value"},
        {"an attribute to get twice in a batch", "DynamoDB_20111205.BatchGetItem",
         {{"RequestItems", {{kJogos, {{"Keys", Json::array({chave(0)})}, {"AttributesToGet", {"md5", "md5"}}}}}}}, 400,
         "Duplicate value"},
        {"attributes to get once each", "DynamoDB_20111205.BatchGetItem",
         {{"RequestItems", {{kJogos, {{"Keys", Json::array({chave(0)})}, {"AttributesToGet", {"md5", "cna"}}}}}}}, 200, ""},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        const auto resposta = perform(database(caso.alvo, caso.corpo));
        EXPECT_EQ(resposta.status, caso.status) << resposta.body;
        // The words are looked for only in refusals. An accepted row is judged by its status
        // alone, and the items in its answer are not compared.
        if (caso.status == 400) {
            EXPECT_NE(resposta.body.find("ValidationException"), std::string::npos) << resposta.body;
            EXPECT_NE(resposta.body.find(caso.palavras), std::string::npos) << resposta.body;
        }
    }
}

}  // namespace
