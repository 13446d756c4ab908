// Every service of vantoro-cloud takes each parameter once: a parameter given twice in the
// query, twice in the form or once in each, and a JSON body that gives a member twice (at its top
// or in any object inside it), is refused naming it, in the service's own shape, and nothing of
// it is written. The space comes from the services' own tables of operations: every operation
// that takes parameters x every parameter its row lists (a list's member as Name.1) x every place
// its requests carry them, and every object inside each JSON operation's request. Each operation
// has here a request it answers, sent once the refusals are over (the apprequests page keeps
// taking its recipients, "to", once for each friend ticked); each refused request is that one
// with one parameter or member given twice, the value the request had first (of a JSON body,
// last: JSON readers keep the last member), so a service that took one of the two values would
// answer it. Requests to the credential-checked services are signed as the game signs them.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

#include "ad_service.h"
#include "analytics_service.h"
#include "cloud_test_support.h"
#include "database_operation_table.h"
#include "platform/cloud/cloud_signature.h"
#include "platform/net/http_client.h"
#include "platform/net/url.h"
#include "push_relay_service.h"
#include "queue_service.h"
#include "short_link_service.h"
#include "social_dialogs.h"
#include "social_graph.h"
#include "social_test_support.h"
#include "token_vending_service.h"

// A namespace of its own: the test programs are built in batches of sources.
namespace repeated_parameters_test {

using platform::Json;
using Pairs = std::vector<std::pair<std::string, std::string>>;

const char* kExchange = "/000000000000/zirudov_iveriv_ovar_uru_vavi";
const char* kMatches = "revarid_uvar_ivazovod_arod";
const std::string kToken(64, 'c');
constexpr const char* kTwice = "more than once";

// A request before it is sent: its parameters in the query, in a form body or a JSON body (its
// text as sent, which may give a member twice), and the service it is signed for ("" unsigned).
struct Call {
    std::string method = "GET";
    std::string path;
    Pairs query, form;
    std::optional<std::string> json;
    Pairs headers;
    std::string signedFor;
};

// How one operation is asked: the request it answers, and that answer's status.
struct Asked {
    Call call;
    int answered = 200;
};

// A service: its name, its table's rows, how each operation (by its row's name) is asked, and
// the words of a refusal in its own shape (nothing when the answer is not one).
struct Service {
    const char* name;
    std::vector<cloud::OperationRow> rows;
    std::map<std::string, Asked> asked;
    std::function<std::optional<std::string>(const platform::HttpResponse&)> refusal;
};

// One request of the space: what it is, the name its refusal must give and the request.
struct Repeat {
    std::string what, named;
    Call call;
};

// The parameter a row's name stands for: a list's first member for "Name.N".
std::string sentName(std::string_view listed) {
    return listed.ends_with(".N") ? std::string(listed.substr(0, listed.size() - 1)) + "1" : std::string(listed);
}

// A value for a parameter the operation's request does not carry.
std::string sample(const std::string& name, const testsupport::CloudProcess& cloud) {
    static const std::map<std::string, std::string> kSamples = {
        {"QueueOwnerAWSAccountId", "000000000000"}, {"DelaySeconds", "0"}, {"MaxNumberOfMessages", "1"},
        {"VisibilityTimeout", "0"}, {"WaitTimeSeconds", "0"}, {"AttributeName.1", "All"},
        {"MessageAttributeName.1", "All"}, {"scope", "public_profile"}, {"picture", "https://example.org/p.png"},
        {"link", "https://example.org/"}, {"filters", "all"}};
    if (name == "QueueUrl") return cloud.url(kExchange);
    const auto known = kSamples.find(name);
    return known == kSamples.end() ? "1" : known->second;
}

// `base` with `name` given twice: in the query, in the form, or once in each (the query first).
// The first value is the request's own.
enum class Where { query, form, both };
Call givenTwice(Call base, const std::string& name, Where where, const testsupport::CloudProcess& cloud) {
    std::optional<std::string> own;
    for (Pairs* place : {&base.query, &base.form})
        std::erase_if(*place, [&](const auto& entry) {
            if (entry.first != name) return false;
            if (!own) own = entry.second;
            return true;
        });
    const std::string first = own.value_or(sample(name, cloud)), second = first + "0";
    (where == Where::form ? base.form : base.query).emplace_back(name, first);
    (where == Where::query ? base.query : base.form).emplace_back(name, second);
    return base;
}

// The text of `body` whose object at `pointer` gives its member `member` twice: first another
// value, then its own.
std::string withMemberTwice(const Json& body, const Json::json_pointer& pointer, const std::string& member) {
    constexpr const char* kMark = "@@the object given a member twice@@";
    Json marked = body;
    const Json object = body.at(pointer);
    marked[pointer] = kMark;
    std::string text = (pointer.empty() ? Json(kMark) : marked).dump();
    const std::string twice = "{" + Json(member).dump() + ":\"another\"," + object.dump().substr(1);
    return text.replace(text.find(Json(kMark).dump()), Json(kMark).dump().size(), twice);
}

// Every object inside `value` (`pointer` leads to it; `place` names it by the members leading to
// it, as the refusal does) with a member, in the body's order.
void objectsIn(const Json& value, const Json::json_pointer& pointer, const std::string& place,
               std::vector<std::pair<Json::json_pointer, std::string>>& found) {
    if (value.is_object()) {
        if (!value.empty()) found.emplace_back(pointer, place);
        for (const auto& [name, member] : value.items())
            objectsIn(member, pointer / name, place.empty() ? name : place + "." + name, found);
    } else if (value.is_array()) {
        for (size_t i = 0; i < value.size(); ++i) objectsIn(value[i], pointer / i, place, found);
    }
}

// The space of one operation: its row's parameters given twice in each place its request carries
// them, and, of a JSON body, every object in it giving its first member twice.
std::vector<Repeat> repeatsOf(const cloud::OperationRow& row, const Asked& asked, const testsupport::CloudProcess& cloud) {
    std::vector<Repeat> repeats;
    const Call& base = asked.call;
    if (base.json) {
        const Json body = *platform::parseJson(*base.json);
        for (std::string_view listed : row.parameters) {
            if (listed.empty()) continue;
            const std::string name(listed);
            Json top = body;
            if (!top.contains(name)) top[name] = sample(name, cloud);
            Call call = base;
            call.json = withMemberTwice(top, Json::json_pointer(), name);
            repeats.push_back({"the member " + name + " twice", name, call});
        }
        std::vector<std::pair<Json::json_pointer, std::string>> objects;
        objectsIn(body, Json::json_pointer(), "", objects);
        for (const auto& [pointer, place] : objects) {
            if (pointer.empty()) continue;
            const std::string first = body.at(pointer).begin().key();
            Call call = base;
            call.json = withMemberTwice(body, pointer, first);
            repeats.push_back({"the member " + first + " of " + place + " twice", place + "." + first, call});
        }
        return repeats;
    }
    const bool hasForm = base.method == "POST";
    for (std::string_view listed : row.parameters) {
        if (listed.empty() || listed == row.repeats) continue;
        const std::string name = sentName(listed);
        for (const auto& [where, words] : {std::pair{Where::query, "twice in the query"}, std::pair{Where::form, "twice in the form"},
                                           std::pair{Where::both, "in the query and in the form"}}) {
            if (where != Where::query && !hasForm) continue;
            repeats.push_back({name + " " + words, name, givenTwice(base, name, where, cloud)});
        }
    }
    return repeats;
}

class RepeatedParameters : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cloud.running());
        credenciais = cloudtest::issueCredentials(cloud);
    }

    platform::HttpResponse send(const Call& call) const {
        platform::HttpRequest r;
        r.method = call.method;
        r.url = cloud.url(call.path) + (call.query.empty() ? "" : "?" + platform::cloudQueryString(call.query));
        if (call.json) {
            r.headers.set("Content-Type", "application/json");
            r.body = *call.json;
        } else if (call.method == "POST") {
            r.headers.set("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
            r.body = platform::cloudQueryString(call.form);
        }
        for (const auto& [name, value] : call.headers) r.headers.set(name, value);
        if (!call.signedFor.empty())
            platform::signCloudRequest(r, credenciais, "us-east-1", call.signedFor, cloudtest::unixNow());
        return platform::HttpClient::shared().perform(r);
    }

    // Every row of every table of the store, as Python's sqlite3 reads them.
    std::string store() const {
        const auto dumped = testsupport::runPython(
            "import sqlite3, sys\n"
            "db = sqlite3.connect('file:' + sys.argv[1] + '?mode=ro', uri=True)\n"
            "db.text_factory = bytes\n"
            "for (table,) in db.execute(\"SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name\"):\n"
            "    print(table, [row for row in db.execute('SELECT * FROM \"%s\"' % table.decode())])\n",
            {(cloud.dataDir() / "cloud.sqlite").string()});
        EXPECT_EQ(dumped.exitCode, 0) << dumped.output;
        return dumped.output;
    }

    testsupport::CloudProcess cloud{{"--no-push-relay"}};
    platform::CloudCredentials credenciais;
};

// The words of a refusal that is a JSON object with a text member `member`.
std::optional<std::string> jsonMember(const platform::HttpResponse& answer, const char* member) {
    const auto json = platform::parseJson(answer.body);
    if (answer.status != 400 || !json || !json->is_object() || !json->contains(member) || !(*json)[member].is_string())
        return std::nullopt;
    return (*json)[member].get<std::string>();
}

std::optional<std::string> plainText(const platform::HttpResponse& answer) {
    if (answer.status != 400 || answer.body.empty() || answer.body.front() == '{' || answer.body.front() == '<') return std::nullopt;
    return answer.body;
}

// A page's answer to the game: the link back's parameters, when it is an error.
std::optional<std::string> answerToTheGame(const platform::HttpResponse& answer) {
    const std::string link = answer.headers.value("Location");
    if (answer.status != 302 || !link.starts_with("vantoro://")) return std::nullopt;
    auto parameters = socialtest::linkParameters(link);
    if (parameters.count("error") && parameters["error"] == "invalid_request") return parameters["error_description"];
    if (parameters["result"] == "error" && parameters["error_code"] == "100") return parameters["error_message"];
    return std::nullopt;
}

TEST_F(RepeatedParameters, EveryParameterOfEveryOperationGivenTwiceIsRefusedByNameAndNothingIsWritten) {
    // What the requests need: a device of the token-vending server, a queued message's receipt,
    // items of the match table, a signed-in player, her dialog tickets and a code of a sign-in,
    // an ad served.
    const cloudtest::Device aparelho = cloudtest::newDevice();
    ASSERT_EQ(cloudtest::registerDevice(cloud, aparelho).status, 200);
    const std::string pedidoDeCredenciais = cloudtest::tokenRequestPath(aparelho);
    const auto consultaDe = [](const std::string& pathAndQuery) {
        return platform::parseQuery(pathAndQuery.substr(pathAndQuery.find('?') + 1)).value_or(Pairs());
    };
    const auto chave = [](const std::string& id) {
        return Json{{"HashKeyElement", {{"S", id}}}, {"RangeKeyElement", {{"S", "M" + id}}}};
    };
    const auto item = [](const std::string& id) {
        return Json{{"id", {{"S", id}}}, {"md5", {{"S", "M" + id}}}, {"ltn", {{"N", "4"}}}, {"cna", {{"S", "Ana"}}}};
    };
    const auto banco = [&](const std::string& target, const Json& body) {
        return Call{.method = "POST",
                    .path = "/",
                    .json = body.dump(),
                    .headers = {{"X-Amz-Target", target}, {"Content-Type", "application/x-amz-json-1.0"}},
                    .signedFor = "dynamodb"};
    };
    for (const char* id : {"1_2", "3_4"})
        ASSERT_EQ(send(banco("DynamoDB_20111205.PutItem", {{"TableName", kMatches}, {"Item", item(id)}})).status, 200);
    const std::string acesso = socialtest::signIn(cloud, socialtest::kAlice);
    ASSERT_FALSE(acesso.empty());
    const std::string bilhete = socialtest::dialogTicket(cloud, acesso), outroBilhete = socialtest::dialogTicket(cloud, acesso),
                      terceiroBilhete = socialtest::dialogTicket(cloud, acesso);
    const socialtest::Pkce pkce = socialtest::newPkce(), outroPkce = socialtest::newPkce();
    const auto entrada = socialtest::runOpener(socialtest::signInUrl(cloud, "s2", outroPkce.challenge),
                                               {{"VANTORO_OPENER_ACCOUNT", socialtest::kAnna}});
    ASSERT_EQ(entrada.exitCode, 0) << entrada.output;
    const std::string codigo = socialtest::linkParameters(entrada.output)["code"];
    ASSERT_FALSE(codigo.empty()) << entrada.output;
    const auto anuncio = platform::parseJson(send({.path = "/ads/v1/ad", .query = {{"provider", "admob"}, {"kind", "interstitial"}}}).body);
    ASSERT_TRUE(anuncio && anuncio->value("fill", false));
    const Pairs entrando = {{"client_id", socialtest::kAppId}, {"redirect_uri", "vantoro://authorize"}, {"response_type", "code"},
                            {"state", "s1"}, {"code_challenge", pkce.challenge}, {"code_challenge_method", "S256"}};
    const auto mais = [](Pairs pairs, const Pairs& more) {
        pairs.insert(pairs.end(), more.begin(), more.end());
        return pairs;
    };
    const auto dialogo = [](const std::string& ticket) {
        return Pairs{{"ticket", ticket}, {"redirect_uri", "vantoro://dialog"}, {"state", "s"}};
    };
    const Json chaveAtual{{"id", {{"S", "1_2"}}}, {"md5", {{"S", "M1_2"}}}};

    const std::vector<Service> servicos = {
        {"the queues", cloud::QueueService::operations(),
         {{"GetQueueUrl",
           {{.method = "POST", .path = "/", .form = {{"Action", "GetQueueUrl"}, {"Version", "2012-11-05"},
                                                     {"QueueName", "zirudov_iveriv_ovar_uru_vavi"}}, .signedFor = "sqs"}}},
          {"SendMessage",
           {{.method = "POST", .path = kExchange, .form = {{"Action", "SendMessage"}, {"Version", "2012-11-05"}, {"MessageBody", "7"}},
             .signedFor = "sqs"}}},
          {"ReceiveMessage",
           {{.method = "POST", .path = kExchange, .form = {{"Action", "ReceiveMessage"}, {"Version", "2012-11-05"}}, .signedFor = "sqs"}}},
          {"DeleteMessage",
           {{.method = "POST", .path = kExchange, .form = {{"Action", "DeleteMessage"}, {"Version", "2012-11-05"},
                                                           {"ReceiptHandle", "1." + std::string(32, '0')}}, .signedFor = "sqs"}}}},
         [](const platform::HttpResponse& r) -> std::optional<std::string> {
             if (r.status != 400 || r.body.find("<Code>InvalidParameterValue</Code>") == std::string::npos) return std::nullopt;
             return r.body;
         }},
        {"the token-vending server", cloud::TokenVendingService::operations(),
         {{"/registerdevice", {{.path = "/registerdevice", .query = {{"uid", aparelho.uid}, {"key", aparelho.key}}}}},
          {"/gettoken", {{.path = "/gettoken", .query = consultaDe(pedidoDeCredenciais)}}}},
         plainText},
        {"the push relay", cloud::PushRelayService::operations(),
         {{"/push/v1/wait", {{.path = "/push/v1/wait", .query = {{"after", "0"}, {"wait", "0"}}, .headers = {{"X-Device-Token", kToken}},
                              .signedFor = "push"}}}},
         [](const platform::HttpResponse& r) { return jsonMember(r, "error"); }},
        {"the short links", cloud::ShortLinkService::operations(),
         {{"a shortening", {{.method = "POST", .path = "/", .json = Json{{"url", "vantoro://newgame?id=5&name=Eva"}}.dump()}, 201}}},
         [](const platform::HttpResponse& r) { return jsonMember(r, "error"); }},
        {"the analytics sink", cloud::AnalyticsService::operations(),
         {{"an attribution", {{.method = "POST", .path = "/fb_install/k", .form = {{"fb_attrib_first", "a"}, {"fb_attrib_first_date", "1"}}}}},
          {"a batch of events",
           {{.method = "POST", .path = "/analytics-service/v1/events",
             .json = Json{{"apiKey", "k"},
                          {"events", {{{"name", "start"}, {"session", "s"}, {"time", 1.5}, {"parameters", {{"level", 1}, {"world", 2}}}}}}}
                         .dump()}}}},
         plainText},
        {"the social service's Graph", cloud::SocialGraph::operations(),
         {{"GET me", {{.path = "/graph/me", .query = {{"access_token", acesso}}}}},
          {"GET fql", {{.path = "/graph/fql", .query = {{"access_token", acesso}, {"q", "SELECT uid FROM user WHERE uid = me()"}}}}},
          {"POST fql",
           {{.method = "POST", .path = "/graph/fql", .form = {{"access_token", acesso}, {"q", "SELECT uid FROM user WHERE uid = me()"}}}}},
          {"GET me/apprequests", {{.path = "/graph/me/apprequests", .query = {{"access_token", acesso}, {"limit", "5"}}}}},
          {"GET me/apprequestformerrecipients", {{.path = "/graph/me/apprequestformerrecipients", .query = {{"access_token", acesso}}}}},
          {"POST me/dialog_tickets", {{.method = "POST", .path = "/graph/me/dialog_tickets", .form = {{"access_token", acesso}}}}},
          // No request of that id: answered as a DELETE of nothing.
          {"DELETE RID", {{.method = "DELETE", .path = "/graph/999999", .query = {{"access_token", acesso}}}, 400}},
          {"POST oauth/access_token",
           {{.method = "POST", .path = "/graph/oauth/access_token",
             .form = {{"grant_type", "authorization_code"}, {"code", codigo}, {"redirect_uri", "vantoro://authorize"},
                      {"client_id", socialtest::kAppId}, {"code_verifier", outroPkce.verifier}}}}},
          {"GET ID/picture", {{.path = std::string("/graph/") + socialtest::kAnna + "/picture", .query = {{"type", "square"}}}}}},
         [](const platform::HttpResponse& r) -> std::optional<std::string> {
             const auto json = platform::parseJson(r.body);
             if (r.status != 400 || !json || !json->contains("error")) return std::nullopt;
             const Json& error = (*json)["error"];
             if (error.value("type", "") != "OAuthException" || error.value("code", 0) != 100) return std::nullopt;
             return error.value("message", "");
         }},
        {"the social service's pages", cloud::SocialDialogs::operations(),
         {{"oauth", {{.path = "/dialog/oauth", .query = entrando}}},
          {"oauth/pick", {{.path = "/dialog/oauth/pick", .query = mais(entrando, {{"user", socialtest::kAlice}})}, 302}},
          {"oauth/create", {{.method = "POST", .path = "/dialog/oauth/create", .form = mais(entrando, {{"name", "Rui Twice"}})}, 302}},
          {"oauth/cancel", {{.path = "/dialog/oauth/cancel", .query = entrando}, 302}},
          {"feed",
           {{.method = "POST", .path = "/dialog/feed", .form = mais(dialogo(bilhete), {{"to", socialtest::kAlice}, {"name", "Vantoro"}})},
            302}},
          {"apprequests",
           {{.method = "POST", .path = "/dialog/apprequests",
             .form = mais(dialogo(outroBilhete), {{"message", "Race me"}, {"to", socialtest::kAnna}, {"to", socialtest::kBen}})},
            302}},
          {"cancel", {{.path = "/dialog/cancel", .query = dialogo(terceiroBilhete)}, 302}}},
         [](const platform::HttpResponse& r) -> std::optional<std::string> {
             if (auto words = answerToTheGame(r)) return words;
             if (r.status == 400 && r.body.starts_with("<!DOCTYPE html>")) return r.body;
             return std::nullopt;
         }},
        {"the ad service", cloud::AdService::operations(),
         {{"an ad request", {{.path = "/ads/v1/ad", .query = {{"provider", "admob"}, {"kind", "banner"}, {"size", "320x50"}}}}},
          {"a report",
           {{.method = "POST", .path = "/ads/v1/reports", .json = Json{{"id", anuncio->value("id", "")}, {"event", "impression"}}.dump()},
            204}}},
         plainText},
    };

    // The database's operations, in each version that answers them.
    Service banco2011{"the database (2011-12-05)", {}, {}, [](const platform::HttpResponse& r) -> std::optional<std::string> {
                          const auto type = jsonMember(r, "__type");
                          if (!type || !type->ends_with("#ValidationException")) return std::nullopt;
                          return jsonMember(r, "message");
                      }};
    Service banco2012 = banco2011;
    banco2012.name = "the database (2012-08-10)";
    const std::map<std::string, Json> pedidos2011 = {
        {"PutItem",
         {{"TableName", kMatches}, {"Item", item("9_1")}, {"Expected", {{"ltn", {{"Exists", false}}}}}, {"ReturnValues", "ALL_OLD"}}},
        {"GetItem", {{"TableName", kMatches}, {"Key", chave("1_2")}, {"AttributesToGet", {"ltn"}}, {"ConsistentRead", true}}},
        {"UpdateItem",
         {{"TableName", kMatches},
          {"Key", chave("1_2")},
          {"AttributeUpdates", {{"ltn", {{"Value", {{"N", "5"}}}, {"Action", "PUT"}}}}},
          {"Expected", {{"ltn", {{"Value", {{"N", "4"}}}}}}},
          {"ReturnValues", "ALL_NEW"}}},
        {"DeleteItem",
         {{"TableName", kMatches}, {"Key", chave("3_4")}, {"Expected", {{"cna", {{"Value", {{"S", "Ana"}}}}}}}, {"ReturnValues", "ALL_OLD"}}},
        {"Query",
         {{"TableName", kMatches},
          {"HashKeyValue", {{"S", "1_2"}}},
          {"RangeKeyCondition", {{"AttributeValueList", {{{"S", "M1_2"}}}}, {"ComparisonOperator", "EQ"}}},
          {"AttributesToGet", {"ltn"}},
          {"Limit", 5},
          {"ConsistentRead", true},
          {"ScanIndexForward", true},
          {"ExclusiveStartKey", {{"HashKeyElement", {{"S", "1_2"}}}, {"RangeKeyElement", {{"S", "M1_1"}}}}}}},
        {"BatchGetItem", {{"RequestItems", {{kMatches, {{"Keys", {chave("1_2")}}, {"AttributesToGet", {"ltn"}}, {"ConsistentRead", true}}}}}}},
        {"DescribeTable", {{"TableName", kMatches}}},
        {"ListTables", {{"Limit", 5}, {"ExclusiveStartTableName", "a"}}},
    };
    const std::map<std::string, Json> pedidos2012 = {
        {"GetItem",
         {{"TableName", kMatches},
          {"Key", chaveAtual},
          {"ProjectionExpression", "#n, ltn"},
          {"ExpressionAttributeNames", {{"#n", "cna"}}},
          {"ConsistentRead", true},
          {"ReturnConsumedCapacity", "NONE"}}},
        {"DescribeTable", {{"TableName", kMatches}}},
        {"ListTables", {{"Limit", 5}}},
    };
    for (const cloud::db::DatabaseOperation* operacao : cloud::db::operations()) {
        const std::string nome(operacao->name);
        if (operacao->v2011.handler) {
            banco2011.rows.push_back({operacao->name, operacao->v2011.parameters, true});
            if (pedidos2011.count(nome)) banco2011.asked[nome] = {banco("DynamoDB_20111205." + nome, pedidos2011.at(nome))};
        }
        if (operacao->v2012.handler) {
            banco2012.rows.push_back({operacao->name, operacao->v2012.parameters, true});
            if (pedidos2012.count(nome)) banco2012.asked[nome] = {banco("DynamoDB_20120810." + nome, pedidos2012.at(nome))};
        }
    }
    std::vector<Service> todos = servicos;
    todos.push_back(banco2011);
    todos.push_back(banco2012);

    // Every request of the space is refused, naming what it gives twice, and changes nothing.
    const std::string antes = store();
    size_t tamanho = 0;
    for (const Service& servico : todos) {
        for (const cloud::OperationRow& row : servico.rows) {
            if (std::all_of(row.parameters.begin(), row.parameters.end(), [](std::string_view p) { return p.empty(); })) continue;
            const auto asked = servico.asked.find(std::string(row.name));
            ASSERT_NE(asked, servico.asked.end()) << servico.name << ": no request here for " << row.name;
            for (const Repeat& repeat : repeatsOf(row, asked->second, cloud)) {
                SCOPED_TRACE(std::string(servico.name) + ", " + std::string(row.name) + ": " + repeat.what);
                ++tamanho;
                const auto answer = send(repeat.call);
                const auto words = servico.refusal(answer);
                if (!words) {
                    ADD_FAILURE() << "not refused in the service's shape: " << answer.status << " " << answer.body
                                  << answer.headers.value("Location");
                    continue;
                }
                EXPECT_NE(words->find(repeat.named + " once; it was given " + kTwice), std::string::npos) << *words;
            }
        }
    }
    EXPECT_EQ(store(), antes) << "a refused request wrote";
    std::printf("%zu requests, each giving a parameter or member twice, were refused\n", tamanho);

    // Each operation's request without the repeat is answered.
    for (const Service& servico : todos)
        for (const auto& [nome, asked] : servico.asked) {
            SCOPED_TRACE(std::string(servico.name) + ", " + nome);
            const auto answer = send(asked.call);
            EXPECT_EQ(answer.status, asked.answered) << answer.body;
            EXPECT_EQ((answer.body + answer.headers.value("Location")).find(kTwice), std::string::npos);
            EXPECT_FALSE(answerToTheGame(answer)) << answer.headers.value("Location");
        }
}

}  // namespace repeated_parameters_test
