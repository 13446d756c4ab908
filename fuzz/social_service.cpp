// vantoro-cloud's social service reading requests. The first byte picks the door:
//   0  the query language: the rest is a query, read for the first seeded user; one that is
//      accepted must run on SQLite;
//   1  the Graph interface: the rest in lines: method, path after "/graph/", query text, form
//      body;
//   2  the pages: the same lines for a path after "/dialog/".
// "{token}", "{ticket}", "{code}" and "{verifier}" stand for a live access token, dialog ticket,
// sign-in code and its verifier of that user. What must always hold: Graph answers are JSON
// (or a picture), nothing answers 500, and a page redirects only to a vantoro:// link. The
// store is a real SQLite file, seeded as a fresh cloud is, and put back after each input.
#include <string>

#include "cloud_service_support.h"
#include "fuzz_support.h"
#include "common/http_types.h"
#include "platform/data/json.h"
#include "social/social_service.h"

namespace {

constexpr std::int64_t kUser = cloud::SocialStore::kFirstUserId;
const std::string kVerifier(43, 'v');

struct Fixture {
    cloud::SocialService social{fuzz::cloudStore(), cloud::SocialCredentials::kDefaultTokenLifetime};
    std::string token;

    Fixture() {
        std::string error;
        if (!social.prepare(&error)) __builtin_trap();
        token = social.credentials().issueToken({kUser, "000000000000000"})->text;
        // What each input may change, and how it is put back.
        auto& db = fuzz::cloudStore().database();
        if (!db.exec("CREATE TEMP TABLE fuzz_players AS SELECT id, is_app_user FROM social_users;"
                     "CREATE TEMP TABLE fuzz_tokens AS SELECT * FROM social_tokens"))
            __builtin_trap();
    }

    void putBack() {
        if (!fuzz::cloudStore().database().exec(
                "DELETE FROM social_requests; DELETE FROM social_request_recipients; DELETE FROM social_posts;"
                "DELETE FROM social_codes; DELETE FROM social_tickets;"
                "DELETE FROM social_tokens WHERE token_hash NOT IN (SELECT token_hash FROM fuzz_tokens);"
                "DELETE FROM social_users WHERE id NOT IN (SELECT id FROM fuzz_players);"
                "UPDATE social_users SET is_app_user = (SELECT is_app_user FROM fuzz_players p WHERE p.id = social_users.id)"))
            __builtin_trap();
    }
};

Fixture& fixture() {
    static Fixture* made = new Fixture;
    return *made;
}

void replaceAll(std::string& text, std::string_view what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

// The request the server would hand its route: method, path, query and form parameters.
cloud::Request writtenRequest(std::string_view lines, std::string& method, std::string& path) {
    Fixture& f = fixture();
    std::string text(lines);
    replaceAll(text, "{token}", f.token);
    if (text.find("{ticket}") != std::string::npos)
        replaceAll(text, "{ticket}", f.social.credentials().issueTicket({kUser, "000000000000000"}));
    if (text.find("{code}") != std::string::npos)
        replaceAll(text, "{code}",
                   f.social.credentials().issueCode(kUser, "000000000000000", "vantoro://authorize",
                                                    cloud::SocialCredentials::challengeOf(kVerifier)));
    replaceAll(text, "{verifier}", kVerifier);
    std::string_view rest = text;
    method = std::string(fuzz::nextLine(rest));
    path = std::string(fuzz::nextLine(rest));
    cloud::Request request;
    request.method = method;
    request.headers.emplace("Host", "127.0.0.1:8080");
    cloud::parseQuery(std::string(fuzz::nextLine(rest)), request.params);
    request.body = std::string(rest);
    // A body the server read as a form said it was one.
    if (!request.body.empty()) request.headers.emplace("Content-Type", "application/x-www-form-urlencoded");
    cloud::parseQuery(request.body, request.params);
    return request;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Fixture& f = fixture();
    const std::string_view rest = fuzz::text(data + 1, size - 1);
    std::string method, path;
    cloud::Response response;
    switch (data[0] % 3) {
    case 0: {
        const auto translated = cloud::fql::translate(rest, kUser);
        if (const auto* query = std::get_if<cloud::fql::Translation>(&translated))
            if (const auto rows = f.social.data().query(*query, "http://127.0.0.1/graph");
                std::holds_alternative<cloud::SocialStore::QueryProblem>(rows) &&
                std::get<cloud::SocialStore::QueryProblem>(rows) == cloud::SocialStore::QueryProblem::failed)
                __builtin_trap();
        break;
    }
    case 1: {
        const cloud::Request request = writtenRequest(rest, method, path);
        f.social.graph().handle(method, path, request, response);
        if (response.status >= 500) __builtin_trap();
        if (response.header("Content-Type") != "image/png" && !platform::parseJson(response.body))
            __builtin_trap();
        break;
    }
    default: {
        const cloud::Request request = writtenRequest(rest, method, path);
        f.social.dialogs().handle(method, path, request, response);
        if (response.status >= 500) __builtin_trap();
        if (response.hasHeader("Location")) {
            const std::string location = response.header("Location");
            if (!cloud::SocialDialogs::isGameLink(location.substr(0, location.find('?')))) __builtin_trap();
        }
        break;
    }
    }
    f.putBack();
    return 0;
}
