// Every service of vantoro-cloud reads what a request carries one way, whole and once: a
// parameter given twice (in the query, in the form or once in each), a header an operation reads
// given twice, the header X-Amz-Target beside the queues' Action (both name the action), the text
// body of a query beside the query's q, a JSON body (or an upload's JSON line) that gives a member
// twice (at its top or in any object inside it), a list's member spelt with a zero-padded index
// or a suffix, a number that is not digits alone, a GET's body and a form-taking operation's body
// of another type are each refused naming what they give, in the service's own shape, and nothing
// of it is written; a form is read as one whatever the case of its media type and its parameters
// (charset). The spaces come from the services' own tables of operations: every operation x
// every parameter its row lists (a list's member as Name.1), every header it reads (its row's,
// its body's Content-Type and Content-Encoding, the signature's), every number it lists, every
// place its requests carry them, and every object inside each JSON body and upload line. Each
// operation has here a request it answers, sent once the refusals are over (the apprequests page
// keeps taking its recipients, "to", once for each friend ticked; a form-taking one sent with
// its media type in capitals and a charset); each refused request is that one with one thing
// changed, the value the request had first (of a JSON body, last: JSON readers keep the last
// member), so a service that took one of two values, or a part of one, would answer it. Requests
// to the credential-checked services are signed as the game signs them, and sent as written
// (headers in several lines, a GET with a body).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

#include "ads/ad_service.h"
#include "analytics/analytics_service.h"
#include "cloud_test_support.h"
#include "database/database_operation_table.h"
#include "files/file_service.h"
#include "platform/cloud/cloud_signature.h"
#include "platform/data/gzip.h"
#include "platform/net/url.h"
#include "push/push_relay_service.h"
#include "queues/queue_service.h"
#include "raw_http.h"
#include "short_links/short_link_service.h"
#include "common/signature_check.h"
#include "social/social_dialogs.h"
#include "social/social_graph.h"
#include "social_test_support.h"
#include "token_vending/token_vending_service.h"

// A namespace of its own: the test programs are built in batches of sources.
namespace repeated_parameters_test {

using platform::Json;
using Pairs = std::vector<std::pair<std::string, std::string>>;

const char* kExchange = "/000000000000/zirudov_iveriv_ovar_uru_vavi";
const char* kMatches = "revarid_uvar_ivazovod_arod";
const std::string kToken(64, 'c');
constexpr const char* kTwice = " once; it was given more than once";
constexpr const char* kFormType = "application/x-www-form-urlencoded; charset=utf-8";

// A request before it is sent: its parameters in the query, in a form body, a JSON body (its
// text as sent, which may give a member twice), an upload's JSON lines (sent gzipped) or a text
// body; its headers, those given a second time (with the value they have, after the others, and
// signed with them but for the signature's own), its body's media type when not the usual one,
// and the service it is signed for ("" unsigned).
struct Call {
    std::string method = "GET";
    std::string path;
    Pairs query, form;
    std::optional<std::string> json;
    std::optional<std::vector<std::string>> lines;
    std::optional<std::string> text;
    Pairs headers;
    std::vector<std::string> again;
    std::optional<std::string> type;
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
    std::vector<cloud::Operation<>> rows;
    std::map<std::string, Asked> asked;
    std::function<std::optional<std::string>(const platform::HttpResponse&)> refusal;
};

// One request of the space: what it is, the words its refusal must hold and the request.
struct Repeat {
    std::string what, said;
    Call call;
};

bool listed(const cloud::ParameterNames& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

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

// Where a request carries its parameters: the form of a POST, else the query.
Pairs& parametersOf(Call& call) { return call.method == "POST" ? call.form : call.query; }

// The value `call` gives `name`, or a sample.
std::string valueOf(const Call& call, const std::string& name, const testsupport::CloudProcess& cloud) {
    for (const Pairs* place : {&call.query, &call.form})
        for (const auto& [given, value] : *place)
            if (given == name) return value;
    return sample(name, cloud);
}

// `base` with `name` (and its value) taken out, then given as `value` where it carries its
// parameters.
Call withValue(Call base, const std::string& name, const std::string& value) {
    for (Pairs* place : {&base.query, &base.form}) std::erase_if(*place, [&](const auto& entry) { return entry.first == name; });
    parametersOf(base).emplace_back(name, value);
    return base;
}

// `base` with `name` given twice: in the query, in the form, or once in each (the query first).
// The first value is the request's own.
enum class Where { query, form, both };
Call givenTwice(Call base, const std::string& name, Where where, const testsupport::CloudProcess& cloud) {
    const std::string first = valueOf(base, name, cloud), second = first + "0";
    for (Pairs* place : {&base.query, &base.form}) std::erase_if(*place, [&](const auto& entry) { return entry.first == name; });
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

// Every object of `text` (a JSON body) giving its first member twice, each as `into` makes it a
// request.
void membersTwice(const std::string& text, const std::function<void(std::string what, std::string said, std::string twice)>& into) {
    const Json body = *platform::parseJson(text);
    std::vector<std::pair<Json::json_pointer, std::string>> objects;
    objectsIn(body, Json::json_pointer(), "", objects);
    for (const auto& [pointer, place] : objects) {
        const std::string first = body.at(pointer).begin().key();
        const std::string named = place.empty() ? first : place + "." + first;
        into("the member " + named + " twice", named + kTwice, withMemberTwice(body, pointer, first));
    }
}

// The space of one operation's parameters given twice: its row's parameters in each place its
// request carries them and, of a JSON body, every object in it giving its first member twice.
std::vector<Repeat> parametersTwice(const cloud::Operation<>& row, const Asked& asked, const testsupport::CloudProcess& cloud) {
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
            repeats.push_back({"the member " + name + " twice", name + kTwice, call});
        }
        membersTwice(*base.json, [&](std::string what, std::string said, std::string twice) {
            if (what.find('.') == std::string::npos) return;  // the top's, above
            Call call = base;
            call.json = std::move(twice);
            repeats.push_back({std::move(what), std::move(said), std::move(call)});
        });
        return repeats;
    }
    for (size_t line = 0; base.lines && line < base.lines->size(); ++line)
        membersTwice((*base.lines)[line], [&](std::string what, std::string said, std::string twice) {
            Call call = base;
            (*call.lines)[line] = std::move(twice);
            repeats.push_back({what + " in line " + std::to_string(line + 1), said, call});
        });
    const bool hasForm = base.method == "POST";
    for (std::string_view listed : row.parameters) {
        if (listed.empty() || listed == row.repeats) continue;
        const std::string name = sentName(listed);
        for (const auto& [where, words] : {std::pair{Where::query, "twice in the query"}, std::pair{Where::form, "twice in the form"},
                                           std::pair{Where::both, "in the query and in the form"}}) {
            if (where != Where::query && !hasForm) continue;
            repeats.push_back({name + " " + words, name + kTwice, givenTwice(base, name, where, cloud)});
        }
    }
    // A text body that stands for a parameter, beside that parameter in the query.
    if (!row.textBody.empty() && hasForm) {
        Call call = base;
        const std::string name(row.textBody);
        call.query = base.form;
        call.form.clear();
        call.text = valueOf(base, name, cloud);
        call.type = "text/plain; charset=utf-8";
        repeats.push_back({name + " in the query and as the text body", name + kTwice, call});
    }
    return repeats;
}

// The headers the operation of `asked` reads: its row's, its body's Content-Type and
// Content-Encoding when it carries one, and a signed request's signature's.
std::vector<std::string> headersRead(const cloud::Operation<>& row, const Asked& asked) {
    std::vector<std::string> headers;
    for (std::string_view header : row.headers)
        if (!header.empty()) headers.emplace_back(header);
    if (asked.call.method == "POST")
        for (const char* header : {"Content-Type", "Content-Encoding"}) headers.emplace_back(header);
    if (!asked.call.signedFor.empty())
        for (std::string_view header : cloud::kSignatureHeaders) headers.emplace_back(header);
    return headers;
}

// The space of one operation's headers given twice: each header it reads in two lines, the value
// it had (or a sample) in both.
std::vector<Repeat> headersTwice(const cloud::Operation<>& row, const Asked& asked) {
    std::vector<Repeat> repeats;
    for (const std::string& header : headersRead(row, asked)) {
        Call call = asked.call;
        const bool carried = std::any_of(call.headers.begin(), call.headers.end(), [&](const auto& h) { return h.first == header; });
        if (!carried && header == "Content-Encoding") call.headers.emplace_back(header, "identity");
        call.again.push_back(header);
        repeats.push_back({"the header " + header + " twice", "header " + header + kTwice, call});
    }
    return repeats;
}

// The space of one operation's lists: each list's member with a zero-padded index, or a suffix
// after its digits.
std::vector<Repeat> listSpellings(const cloud::Operation<>& row, const Asked& asked, const testsupport::CloudProcess& cloud) {
    std::vector<Repeat> repeats;
    for (std::string_view listed : row.parameters) {
        if (!listed.ends_with(".N")) continue;
        const std::string stem(listed.substr(0, listed.size() - 1));
        for (const std::string& spelt : {stem + "01", stem + "1.Junk", stem + "1.Value"}) {
            Call call = asked.call;
            parametersOf(call).emplace_back(spelt, sample(stem + "1", cloud));
            repeats.push_back({spelt, "no parameter " + spelt, call});
        }
    }
    return repeats;
}

// The space of one operation's numbers: each written in part, in hex, with an exponent, a sign or
// a space, about the value it had (or a sample).
std::vector<Repeat> numbersNotWhole(const cloud::Operation<>& row, const Asked& asked, const testsupport::CloudProcess& cloud) {
    std::vector<Repeat> repeats;
    for (std::string_view number : row.numbers) {
        if (number.empty()) continue;
        const std::string name(number), value = valueOf(asked.call, name, cloud);
        for (const std::string& written : {value + "abc", "0x" + value, value + "e0", "+" + value, "-" + value, " " + value,
                                          value + " ", "\t" + value}) {
            repeats.push_back({name + "=" + written, name + " as a whole number", withValue(asked.call, name, written)});
        }
    }
    return repeats;
}

// The space of one form-taking operation's media types: a form whose type is written in other
// cases and with parameters, read as a form (the form's first parameter given twice there is
// refused naming it), and a body of another type, refused.
std::vector<Repeat> formTypes(const cloud::Operation<>& row, const Asked& asked, const testsupport::CloudProcess& cloud) {
    std::vector<Repeat> repeats;
    const Call& base = asked.call;
    if (row.body != cloud::Body::form || base.method != "POST" || base.form.empty()) return repeats;
    const std::string first = base.form.front().first;
    for (const char* type : {"Application/X-WWW-Form-Urlencoded", "APPLICATION/X-WWW-FORM-URLENCODED; CHARSET=UTF-8",
                             "application/x-www-form-urlencoded ;charset=\"utf-8\"", "application/X-www-form-URLencoded"}) {
        Call call = givenTwice(base, first, Where::form, cloud);
        call.type = type;
        repeats.push_back({std::string("a form of type ") + type + " giving " + first + " twice", first + kTwice, call});
    }
    if (row.textBody.empty())
        for (const char* type : {"text/plain", "application/octet-stream"}) {
            Call call = base;
            call.type = type;
            repeats.push_back({std::string("a form sent as ") + type, std::string("not of type ") + type, call});
        }
    return repeats;
}

// The space of one GET: its request with a form body (its first parameter again, another value).
std::vector<Repeat> getBodies(const Asked& asked) {
    if (asked.call.method != "GET") return {};
    Call call = asked.call;
    call.form = call.query.empty() ? Pairs{{"x", "1"}} : Pairs{{call.query.front().first, call.query.front().second + "0"}};
    return {{"a form body", "takes no body", call}};
}

// A GET of the queues: the action asked in the query of a GET, as the queues take one.
Asked asGet(Asked asked) {
    asked.call.method = "GET";
    asked.call.query = asked.call.form;
    asked.call.form.clear();
    return asked;
}

class RepeatedParameters : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(cloud.running());
        credenciais = cloudtest::issueCredentials(cloud);
    }

    // `call` written as a client would write it, and sent on a connection of its own.
    platform::HttpResponse send(const Call& call) const {
        platform::HttpRequest r;
        r.method = call.method;
        const std::string target = call.path + (call.query.empty() ? "" : "?" + platform::cloudQueryString(call.query));
        r.url = cloud.url(target);
        std::string type;
        if (call.json) {
            type = "application/json";
            r.body = *call.json;
        } else if (call.lines) {
            std::string text;
            for (const std::string& line : *call.lines) text += line + "\n";
            r.body = platform::gzipCompress(text).value_or("");
            type = "application/x-gzip";
        } else if (call.text) {
            r.body = *call.text;
        } else if (call.method == "POST" || !call.form.empty()) {
            type = kFormType;
            r.body = platform::cloudQueryString(call.form);
        }
        if (call.type) type = *call.type;
        if (!type.empty()) r.headers.set("Content-Type", type);
        for (const auto& [name, value] : call.headers) r.headers.remove(name);
        for (const auto& [name, value] : call.headers) r.headers.add(name, value);
        const auto again = [&](bool signature) {
            for (const std::string& name : call.again)
                if (signature == std::any_of(std::begin(cloud::kSignatureHeaders), std::end(cloud::kSignatureHeaders),
                                             [&](std::string_view s) { return s == name; }))
                    r.headers.add(name, r.headers.value(name));
        };
        again(false);
        if (!call.signedFor.empty())
            platform::signCloudRequest(r, credenciais, "us-east-1", call.signedFor, cloudtest::unixNow());
        again(true);
        if (!r.headers.contains("Host")) r.headers.set("Host", "127.0.0.1:" + std::to_string(cloud.port()));
        std::string written = call.method + " " + target + " HTTP/1.1\r\n";
        for (const auto& [name, value] : r.headers.fields()) written += name + ": " + value + "\r\n";
        if (!r.body.empty() || call.method == "POST") written += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
        written += "Connection: close\r\n\r\n" + r.body;
        platform::HttpResponse answer;
        const auto raw = cloudtest::rawExchange(cloud.port(), written, 30);
        if (!raw) return answer;
        answer.status = raw->status;
        answer.body = raw->body;
        for (size_t at = raw->head.find("\r\n"); at != std::string::npos;) {
            const size_t end = raw->head.find("\r\n", at + 2);
            const std::string line = raw->head.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
            if (const size_t colon = line.find(": "); colon != std::string::npos)
                answer.headers.add(line.substr(0, colon), line.substr(colon + 2));
            at = end;
        }
        return answer;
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

TEST_F(RepeatedParameters, WhatEveryOperationReadsIsReadOnceAndWholeOrRefusedByNameAndNothingIsWritten) {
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
    const std::string pagina = anuncio->value("link", "").substr(cloud.url().size());
    ASSERT_TRUE(pagina.starts_with("/ads/v1/pages/")) << *anuncio;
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

    const std::map<std::string, Asked> filas = {
        {"GetQueueUrl",
         {{.method = "POST", .path = "/", .form = {{"Action", "GetQueueUrl"}, {"Version", "2012-11-05"},
                                                   {"QueueName", "zirudov_iveriv_ovar_uru_vavi"}}, .signedFor = "sqs"}}},
        {"SendMessage",
         {{.method = "POST", .path = kExchange, .form = {{"Action", "SendMessage"}, {"Version", "2012-11-05"}, {"MessageBody", "7"}},
           .signedFor = "sqs"}}},
        {"ReceiveMessage",
         {{.method = "POST", .path = kExchange, .form = {{"Action", "ReceiveMessage"}, {"Version", "2012-11-05"}}, .signedFor = "sqs"}}},
        {"DeleteMessage",
         {{.method = "POST", .path = kExchange, .form = {{"Action", "DeleteMessage"}, {"Version", "2012-11-05"},
                                                         {"ReceiptHandle", "1." + std::string(32, '0')}}, .signedFor = "sqs"}}}};
    const std::vector<Service> servicos = {
        {"the queues", cloud::QueueService::operations(), filas,
         [](const platform::HttpResponse& r) -> std::optional<std::string> {
             // Its own refusals, and the refusal of the JSON protocol (in that protocol's shape).
             if (r.status != 400 && r.status != 403) return std::nullopt;
             if (const auto json = platform::parseJson(r.body); json && json->is_object() && json->contains("message"))
                 return json->value("message", "");
             if (r.body.find("<ErrorResponse") == std::string::npos || r.body.find("<Code>AccessDenied<") != std::string::npos)
                 return std::nullopt;
             return r.body;
         }},
        {"the token-vending server", cloud::TokenVendingService::operations(),
         {{"/registerdevice", {{.path = "/registerdevice", .query = {{"uid", aparelho.uid}, {"key", aparelho.key}}}}},
          {"/gettoken", {{.path = "/gettoken", .query = consultaDe(pedidoDeCredenciais)}}}},
         plainText},
        {"the push relay", cloud::PushRelayService::operations(),
         {{"/push/v1/wait", {{.path = "/push/v1/wait", .query = {{"after", "0"}, {"wait", "0"}}, .headers = {{"X-Device-Token", kToken}},
                              .signedFor = "push"}}}},
         [](const platform::HttpResponse& r) -> std::optional<std::string> {
             // Its own refusals, and the signature's (403, "reason": "signature").
             platform::HttpResponse as400 = r;
             if (r.status == 403 && r.body.find("\"reason\":\"signature\"") != std::string::npos) as400.status = 400;
             return jsonMember(as400, "error");
         }},
        {"the short links", cloud::ShortLinkService::operations(),
         {{"a shortening", {{.method = "POST", .path = "/", .json = Json{{"url", "vantoro://newgame?id=5&name=Eva"}}.dump()}, 201}}},
         [](const platform::HttpResponse& r) { return jsonMember(r, "error"); }},
        {"the file server", cloud::FileService::operations(), {{"a document", {{.path = "/vantoro/config.json"}}}}, plainText},
        {"the analytics sink", cloud::AnalyticsService::operations(),
         {{"an upload",
           {{.method = "POST", .path = "/api/v2/applications/k/uploads",
             .lines = std::vector<std::string>{R"({"dt":"h","u":"U1","seq":1})", R"({"dt":"e","n":"start","p":{"w":1,"l":2}})"},
             .headers = {{"Content-Encoding", "gzip"}, {"x-install-id", "I1"}, {"x-upload-time", "1"},
                         {"x-client-version", "v1"}, {"ll-first-session", "true"}}}}},
          {"an attribution", {{.method = "POST", .path = "/fb_install/k", .form = {{"fb_attrib_first", "a"}, {"fb_attrib_first_date", "1"}}}}},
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
          {"a creative", {{.path = anuncio->value("creative", "")}}},
          {"a campaign's page", {{.path = pagina}}},
          {"a report",
           {{.method = "POST", .path = "/ads/v1/reports", .json = Json{{"id", anuncio->value("id", "")}, {"event", "impression"}}.dump()},
            204}}},
         plainText},
    };

    // The database's operations, in each version that answers them, read through its address.
    Service banco2011{"the database (2011-12-05)", {}, {}, [](const platform::HttpResponse& r) -> std::optional<std::string> {
                          const auto type = jsonMember(r, "__type");
                          if (!type || !(type->ends_with("#ValidationException") || type->ends_with("#IncompleteSignatureException")))
                              return std::nullopt;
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
    for (const auto* operacao : cloud::db::operations()) {
        const std::string nome(operacao->name);
        if (!operacao->handler) continue;
        if (operacao->version == cloud::db::nameOf(cloud::db::ApiVersion::v2011).date) {
            banco2011.rows.push_back(operacao->described());
            if (pedidos2011.count(nome)) banco2011.asked[nome] = {banco("DynamoDB_20111205." + nome, pedidos2011.at(nome))};
        }
        if (operacao->version == cloud::db::nameOf(cloud::db::ApiVersion::v2012).date) {
            banco2012.rows.push_back(operacao->described());
            if (pedidos2012.count(nome)) banco2012.asked[nome] = {banco("DynamoDB_20120810." + nome, pedidos2012.at(nome))};
        }
    }
    std::vector<Service> todos = servicos;
    todos.push_back(banco2011);
    todos.push_back(banco2012);
    // The queues take an action by GET too, its parameters in the query.
    Service filasPorGet = todos.front();
    filasPorGet.name = "the queues, by GET";
    for (auto& [nome, asked] : filasPorGet.asked) asked = asGet(asked);
    std::erase_if(filasPorGet.asked, [](const auto& entry) { return entry.second.call.path == "/"; });  // at a queue's address

    // Every request of every space is refused, naming what it gives, and changes nothing.
    using Space = std::function<std::vector<Repeat>(const cloud::Operation<>&, const Asked&)>;
    const std::vector<std::pair<const char*, Space>> espacos = {
        {"a parameter or member given twice", [&](const auto& row, const auto& asked) { return parametersTwice(row, asked, cloud); }},
        {"a header given twice", [](const auto& row, const auto& asked) { return headersTwice(row, asked); }},
        {"a list's member spelt otherwise", [&](const auto& row, const auto& asked) { return listSpellings(row, asked, cloud); }},
        {"a number not in digits alone", [&](const auto& row, const auto& asked) { return numbersNotWhole(row, asked, cloud); }},
        {"a form's media type", [&](const auto& row, const auto& asked) { return formTypes(row, asked, cloud); }},
        {"a GET with a body", [](const auto&, const auto& asked) { return getBodies(asked); }},
        {"the header naming the queues' action beside Action",
         [](const cloud::Operation<>& row, const Asked& asked) -> std::vector<Repeat> {
             if (!listed(row.parameters, "Action")) return {};
             Call call = asked.call;
             call.headers.emplace_back("X-Amz-Target", "AmazonSQS." + std::string(row.name));
             return {{"X-Amz-Target beside Action", "X-Amz-Target", call}};
         }},
    };
    const std::string antes = store();
    size_t tamanho = 0;
    for (const auto& [espaco, gerado] : espacos) {
        size_t nesteEspaco = 0;
        for (const Service& servico : todos) {
            for (const cloud::Operation<>& row : servico.rows) {
                const auto asked = servico.asked.find(std::string(row.name));
                ASSERT_NE(asked, servico.asked.end()) << servico.name << ": no request here for " << row.name;
                std::vector<Repeat> repeats = gerado(row, asked->second);
                if (std::string(servico.name) == todos.front().name && std::string(espaco) == "a GET with a body") {
                    if (const auto porGet = filasPorGet.asked.find(std::string(row.name)); porGet != filasPorGet.asked.end()) {
                        const std::vector<Repeat> more = gerado(row, porGet->second);
                        repeats.insert(repeats.end(), more.begin(), more.end());
                    }
                }
                for (const Repeat& repeat : repeats) {
                    SCOPED_TRACE(std::string(espaco) + ": " + servico.name + ", " + std::string(row.name) + ": " + repeat.what);
                    ++nesteEspaco;
                    const auto answer = send(repeat.call);
                    const auto words = servico.refusal(answer);
                    if (!words) {
                        ADD_FAILURE() << "not refused in the service's shape: " << answer.status << " " << answer.body
                                      << answer.headers.value("Location");
                        continue;
                    }
                    EXPECT_NE(words->find(repeat.said), std::string::npos) << *words;
                }
            }
        }
        std::printf("%s: %zu requests, each refused\n", espaco, nesteEspaco);
        tamanho += nesteEspaco;
    }
    EXPECT_EQ(store(), antes) << "a refused request wrote";
    std::printf("%zu requests in all were refused\n", tamanho);

    // Each operation's request as it is, is answered; a form's, with its media type in capitals
    // and a charset.
    for (const Service& servico : todos)
        for (const auto& [nome, asked] : servico.asked) {
            SCOPED_TRACE(std::string(servico.name) + ", " + nome);
            Call call = asked.call;
            if (call.method == "POST" && !call.form.empty()) call.type = "Application/X-WWW-Form-Urlencoded; Charset=UTF-8";
            const auto answer = send(call);
            EXPECT_EQ(answer.status, asked.answered) << answer.body;
            EXPECT_EQ((answer.body + answer.headers.value("Location")).find(kTwice), std::string::npos);
            EXPECT_FALSE(answerToTheGame(answer)) << answer.headers.value("Location");
        }

    // A header that is a list is read whole, whatever lines it comes in: a document's tags, the
    // second line naming the document's own.
    const auto documento = send({.path = "/vantoro/config.json"});
    ASSERT_EQ(documento.status, 200);
    const auto emDuasLinhas = send({.path = "/vantoro/config.json",
                                    .headers = {{"If-None-Match", "\"an older one\""},
                                                {"If-None-Match", documento.headers.value("ETag")}}});
    EXPECT_EQ(emDuasLinhas.status, 304) << emDuasLinhas.body;
}

}  // namespace repeated_parameters_test
