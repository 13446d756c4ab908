/*
 * Plays the client's part against a running cloud process: it builds the links a program would
 * open, lets the opener script answer them and sends the Graph requests. A sign-in goes from a new
 * PKCE pair through the link and the opener's answer to the exchange of the code for a token; a
 * dialog goes from a token to a ticket and then to a link. Nothing is kept between calls, so a
 * caller that builds its own link must hold on to the verifier until the exchange. Failed checks
 * are recorded as test failures, but the functions still return, so callers test the result
 * themselves.
 */
#include "social_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "platform/core/percent_encoding.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"
#include "platform/crypto/random_bytes.h"

namespace socialtest {

namespace {

// The first parameter follows "?" unless the address already has one, and the rest follow "&":
// "/x" with a=1 and b=2 becomes "/x?a=1&b=2". Names and values are encoded, so pass them raw.
std::string withQuery(std::string url, const std::vector<std::pair<std::string, std::string>>& parameters) {
    char separator = url.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [name, value] : parameters) {
        url += separator + platform::percentEncode(name) + "=" + platform::percentEncode(value);
        separator = '&';
    }
    return url;
}

}  // namespace

Pkce newPkce() {
    Pkce pkce;
    // 32 bytes become 43 characters of unpadded base64url, the shortest verifier that PKCE allows.
    pkce.verifier = platform::base64UrlEncode(*platform::secureRandomBytes(32));
    // The hash is taken over the verifier's text, not over the 32 random bytes, as the S256 method
    // requires.
    pkce.challenge = platform::base64UrlEncode(platform::sha256(pkce.verifier));
    return pkce;
}

std::string signInUrl(const testsupport::CloudProcess& cloud, const std::string& state, const std::string& challenge,
                      const std::vector<std::pair<std::string, std::string>>& more) {
    std::vector<std::pair<std::string, std::string>> parameters = {
        {"client_id", kAppId},   {"redirect_uri", "vantoro://authorize"}, {"response_type", "code"},
        {"state", state},        {"code_challenge", challenge},          {"code_challenge_method", "S256"}};
    for (const auto& entry : more) {
        const std::string& name = entry.first;
        const std::string& value = entry.second;
        // An entry in `more` replaces the default of the same name, otherwise it is added:
        // response_type "token" takes the place of "code", while scope is appended.
        const auto same = std::find_if(parameters.begin(), parameters.end(), [&](const auto& p) { return p.first == name; });
        if (same != parameters.end())
            same->second = value;
        else
            parameters.emplace_back(name, value);
    }
    return withQuery(cloud.url("/dialog/oauth"), parameters);
}

std::filesystem::path openerScript() {
    // Without the variable the script is looked for under the current directory, so the tests must
    // then run from the source root.
    const char* source = std::getenv("VANTORO_SOURCE_DIR");
    return std::filesystem::path(source ? source : ".") / "tests" / "support" / "social_opener.py";
}

testsupport::ProcessResult runOpener(const std::string& url, const std::map<std::string, std::string>& environment) {
    // Through env(1), so the variables reach the opener alone; started as the game starts it,
    // by its own first line (Debian's python3).
    std::vector<std::string> argv = {"/usr/bin/env"};
    // env reads name=value arguments up to the first one without "=" and runs that as the command,
    // so the variables must come before the script.
    for (const auto& [name, value] : environment) argv.push_back(name + "=" + value);
    argv.push_back(openerScript().string());
    argv.push_back(url);
    // The newlines at the end are cut off below, so the output can be read as a link as it stands.
    testsupport::ProcessResult result = testsupport::runCommand(argv);
    while (!result.output.empty() && result.output.back() == '\n') result.output.pop_back();
    return result;
}

std::map<std::string, std::string> linkParameters(const std::string& link) {
    std::map<std::string, std::string> out;
    const size_t question = link.find('?');
    if (question == std::string::npos) return out;
    httplib::Params params;
    httplib::detail::parse_query_text(link.substr(question + 1), params);
    // Params can hold a name more than once, but the map keeps one value for each, the last. A
    // link without a "?" gives an empty map.
    for (const auto& [name, value] : params) out[name] = value;
    return out;
}

Answer graph(const testsupport::CloudProcess& cloud, const std::string& method, const std::string& path,
             const httplib::Params& params) {
    httplib::Client client("127.0.0.1", cloud.port());
    const std::string target = "/graph/" + path;
    const std::vector<std::pair<std::string, std::string>> query(params.begin(), params.end());
    // GET and DELETE carry the parameters in the address, POST as a form body. Any method other
    // than GET and POST is sent as DELETE.
    httplib::Result result = method == "GET"    ? client.Get(target.c_str(), params, httplib::Headers{})
                             : method == "POST" ? client.Post(target.c_str(), params)
                                                : client.Delete(withQuery(target, query).c_str());
    Answer answer;
    // Without an answer there is nothing to read, so the failure is recorded and an Answer with
    // its defaults goes back.
    if (!result) {
        ADD_FAILURE() << method << " " << path << " got no answer";
        return answer;
    }
    answer.status = result->status;
    answer.body = result->body;
    answer.contentType = result->get_header_value("Content-Type");
    // A body that is not JSON, such as a picture or a page, leaves a default Json here; status and
    // body still hold what came.
    answer.json = platform::parseJson(result->body).value_or(platform::Json());
    return answer;
}

std::string signIn(const testsupport::CloudProcess& cloud, const std::string& account) {
    const Pkce pkce = newPkce();
    const auto opened = runOpener(signInUrl(cloud, "sign-in-state", pkce.challenge), {{"VANTORO_OPENER_ACCOUNT", account}});
    EXPECT_EQ(opened.exitCode, 0) << opened.output;
    auto link = linkParameters(opened.output);
    // The state must come back as sent, which ties the answer to this sign-in.
    EXPECT_EQ(link["state"], "sign-in-state") << opened.output;
    const Answer token = graph(cloud, "POST", "oauth/access_token",
                               {{"grant_type", "authorization_code"},
                                {"code", link["code"]},
                                {"redirect_uri", "vantoro://authorize"},
                                {"client_id", kAppId},
                                {"code_verifier", pkce.verifier}});
    EXPECT_EQ(token.status, 200) << token.body;
    return token.json.value("access_token", "");
}

// The ticket goes into a dialog's address in place of the access token, so the token stays out of
// the link that is opened.
std::string dialogTicket(const testsupport::CloudProcess& cloud, const std::string& token) {
    const Answer ticket = graph(cloud, "POST", "me/dialog_tickets", {{"access_token", token}});
    EXPECT_EQ(ticket.status, 200) << ticket.body;
    return ticket.json.value("ticket", "");
}

std::string dialogUrl(const testsupport::CloudProcess& cloud, const std::string& dialog, const std::string& ticket,
                      const std::string& state, const std::vector<std::pair<std::string, std::string>>& more) {
    std::vector<std::pair<std::string, std::string>> parameters = {
        {"ticket", ticket}, {"redirect_uri", "vantoro://dialog"}, {"state", state}};
    // Unlike in signInUrl, extra entries are only appended; one named ticket, redirect_uri or
    // state would appear twice.
    parameters.insert(parameters.end(), more.begin(), more.end());
    return withQuery(cloud.url("/dialog/" + dialog), parameters);
}

platform::Json socialList(testsupport::CloudProcess& cloud) {
    return platform::parseJson(cloud.command({"social", "list"})).value_or(platform::Json());
}

}  // namespace socialtest
