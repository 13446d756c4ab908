/*
 * Turns game links into short codes kept in the short_links table and redirects browsers that
 * follow a code. A POST reaches handle, which checks the request, passes the body to shorten and
 * copies the resulting Answer into the response; a GET goes through the route of registerRoutes to
 * lookup. Whatever gets into the table has passed isGameLink first, and the redirect relies on
 * that, as it sends the stored text unchecked. prepare has to run before either path, since it
 * creates the table, and database work is done under the store's lock.
 */
#include "short_link_service.h"

#include "common/cloud_http.h"
#include "http/operation_parameters.h"
#include "platform/core/utf8.h"
#include "platform/crypto/random_bytes.h"
#include "platform/data/json.h"
#include "platform/data/statement.h"
#include "token_vending/token_vending_service.h"

namespace cloud {

namespace {

// Eight characters out of 62 give 62^8, about 218 trillion codes. The route in registerRoutes
// matches codes of 1 to 16 characters, so a greater length than 16 would make links that are never
// found.
constexpr size_t kCodeLength = 8;
// The 62 characters must agree with the % 62 in newCode and with the route's [A-Za-z0-9]; a
// character outside that class would give links the route does not match.
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Each random byte picks one character by its remainder: byte 200 gives 200 % 62 = 14, the letter
// O. Uniqueness is not checked here; shorten leaves that to the table's primary key.
std::string newCode() {
    const std::string bytes = platform::secureRandomBytes(kCodeLength).value_or(std::string(kCodeLength, '\0'));
    std::string code;
    for (unsigned char b : bytes) code.push_back(kAlphabet[b % 62]);
    return code;
}

ShortLinkService::Answer refusal(const std::string& message) {
    return {400, "", platform::Json{{"error", message}}.dump()};
}

// What the service's one operation, a shortening, takes: the members of its JSON body (its
// address takes no query). Anything else is refused, naming it. A short link followed is no
// operation of the service but a browser's redirect: whatever a mail program, a messenger or a
// feed added after the code (a slash, fbclid=..., utm_source=...) is left behind, as a short-link
// service does.
constexpr Operation<> kShortening = {.name = "a shortening", .parameters = {"url"}, .body = Body::json};

}  // namespace

// The UNIQUE on url gives a link one code at most, and the primary key gives a code one link.
// shorten counts on both when its insert is ignored.
bool ShortLinkService::prepare(std::string* error) {
    std::lock_guard lock(store_.lock());
    if (!store_.database().exec("CREATE TABLE IF NOT EXISTS short_links (code TEXT PRIMARY KEY, url TEXT NOT NULL UNIQUE, "
                                "created REAL NOT NULL)")) {
        *error = "cannot prepare the short-link table: " + store_.database().lastErrorMessage();
        return false;
    }
    return true;
}

// Decides what may be stored and later sent as a Location header. The checks go from cheap to
// costly, and each one narrows what the next has to handle.
bool ShortLinkService::isGameLink(const std::string& link) {
    if (link.size() > kLongestLink) return false;
    // Refuses spaces, control characters and non-ASCII bytes, so no line break can get into the
    // Location header. Where char is signed, a byte above 0x7f is negative and fails the first
    // comparison; where it is unsigned, it fails the second.
    for (char c : link)
        if (c < 0x21 || c > 0x7e) return false;
    std::string_view rest(link);
    if (!rest.starts_with("vantoro://") && !rest.starts_with("Vantoro://")) return false;
    // Both accepted spellings have the same ten characters, so one length serves for either.
    rest.remove_prefix(std::string_view("vantoro://").size());
    const size_t query = rest.find('?');
    if (query == std::string_view::npos || rest.find('#') != std::string_view::npos) return false;
    if (const std::string_view where = rest.substr(0, query); where != "newgame" && where != "newgame/") return false;
    // One player's id and name, the name one a player can read.
    int ids = 0, names = 0;
    bool hasId = false, readable = false;
    // Walks the query entry by entry. For "id=7&name=Ann" the first round takes "id=7" and leaves
    // "name=Ann", the second leaves nothing and ends the loop. Keys are compared as written,
    // without decoding, and entries with other keys are passed over.
    for (std::string_view entries = rest.substr(query + 1); !entries.empty();) {
        const size_t amp = entries.find('&');
        const std::string_view entry = entries.substr(0, amp);
        entries = amp == std::string_view::npos ? std::string_view() : entries.substr(amp + 1);
        const size_t eq = entry.find('=');
        // Splits at the first '=', so a value may contain more of them; an entry without one is
        // all key and has an empty value.
        const std::string_view key = entry.substr(0, eq), value = eq == std::string_view::npos ? "" : entry.substr(eq + 1);
        if (key == "id") {
            ++ids;
            hasId = !value.empty();
        }
        if (key == "name") {
            ++names;
            readable = platform::isShowableName(percentDecoded(value, false));
        }
    }
    // hasId and readable describe the last entry of their key, which is enough because the counts
    // must be exactly one: "id=7&id=8&name=Ann" fails with ids at 2.
    return ids == 1 && names == 1 && hasId && readable;
}

// Validates the whole body before it takes the store's lock, then reuses the link's code or makes
// one. A known link is answered with 201 just like a new one.
ShortLinkService::Answer ShortLinkService::shorten(const std::string& body) {
    const JsonBody read = readJsonBody(body, "short-link request");
    const auto& request = read.value;
    if (!request || !request->is_object() || !request->contains("url") || !(*request)["url"].is_string())
        return refusal("the body must be a JSON object with the text \"url\"");
    if (const auto why = refusedRepeat(read, kShortening.name)) return refusal(*why);
    if (const auto why = refusedMember(*request, kShortening)) return refusal(*why);
    const std::string link = (*request)["url"].get<std::string>();
    if (!isGameLink(link))
        return refusal("only game links (vantoro://newgame?id=...&name=...) with a name a player can read are shortened");
    // Held from the search to the insert, so that two threads posting the same new link cannot
    // both find it missing; the second finds the first one's code.
    std::lock_guard lock(store_.lock());
    platform::Database& db = store_.database();
    std::string code;
    auto known = db.prepare("SELECT code FROM short_links WHERE url = ?1");
    if (known.isValid() && known.bindText(1, link) && known.step() == platform::Statement::Step::Row) {
        code = known.columnText(0);
    } else {
        // INSERT OR IGNORE turns a code already in use into zero changed rows instead of an error,
        // so the loop tries another code, up to eight times. A real database error leaves the loop
        // at once. Either way an empty code afterwards means failure and a 500.
        for (int attempt = 0; attempt < 8 && code.empty(); ++attempt) {
            const std::string candidate = newCode();
            auto insert = db.prepare("INSERT OR IGNORE INTO short_links (code, url, created) VALUES (?1, ?2, ?3)");
            if (!insert.isValid() || !insert.bindText(1, candidate) || !insert.bindText(2, link) ||
                !insert.bindDouble(3, cloudNow()) || insert.step() != platform::Statement::Step::Done)
                break;
            if (db.changes() == 1) code = candidate;
        }
        if (code.empty()) return {500, "", platform::Json{{"error", "store failure"}}.dump()};
    }
    // base_ must have no slash at its end, and setBaseUrl must have been called by now, or the
    // link carries the default address.
    const std::string shortLink = base_ + "/s/" + code;
    return {201, shortLink, platform::Json{{"url", link}, {"short", shortLink}}.dump()};
}

std::vector<Operation<>> ShortLinkService::operations() { return {kShortening}; }

// A failed query gives the same empty string as an unknown code, so the route answers 404 to both.
// The comparison distinguishes upper and lower case.
std::string ShortLinkService::lookup(const std::string& code) {
    std::lock_guard lock(store_.lock());
    auto s = store_.database().prepare("SELECT url FROM short_links WHERE code = ?1");
    if (s.isValid() && s.bindText(1, code) && s.step() == platform::Statement::Step::Row) return s.columnText(0);
    return {};
}

// refusedRequest looks at the request first, and the body is parsed only if it finds nothing to
// refuse. Refusals have an empty location, so the header is set for successes alone.
void ShortLinkService::handle(const Request& request, Response& response) {
    const auto why = refusedRequest(request, kShortening);
    const Answer answer = why ? refusal(*why) : shorten(request.body);
    stampAnswer(response);
    response.status = answer.status;
    if (!answer.location.empty()) response.setHeader("Location", answer.location);
    response.setContent(answer.body, "application/json");
}

void ShortLinkService::refuse(const Request&, Response& response, int status,
                              const std::string& why) {
    stampAnswer(response);
    response.status = status;
    response.setContent(platform::Json{{"error", why}}.dump(), "application/json");
}

void ShortLinkService::registerRoutes(HttpServer& server) {
    // The code, and a slash after it if a browser, a messenger or a mail program put one there.
    server.get(R"(/s/([A-Za-z0-9]{1,16})/?)", [this](const Request& request, Response& response) {
        stampAnswer(response);
        // The handler captures this, so the service must live as long as the server can call the
        // route. matches[1] is the code without the optional slash.
        const std::string link = lookup(request.matches[1]);
        if (link.empty()) {
            response.status = 404;
            response.setContent("no such short link\n", "text/plain");
            return;
        }
        response.status = 302;
        response.setHeader("Location", link);
    });
}

}  // namespace cloud
