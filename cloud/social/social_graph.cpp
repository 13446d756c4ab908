/*
 * Answers the HTTP requests under /graph/, driven by the table kOperations. registerRoutes() leads
 * them to handle(), which finds the row for the method and path, refuses parameters the row does
 * not take, checks the access token where the path needs one, and calls the row's handler with the
 * path, the request and the token's holder. Handlers take data from store_ and codes, tokens and
 * tickets from credentials_, then write one JSON answer, or a PNG for a picture. Errors go through
 * graphError() and so share one shape.
 */
#include "social_graph.h"

#include <algorithm>
#include <charconv>

#include "http/operation_parameters.h"
#include "platform/data/json.h"

namespace cloud {

namespace {

// A whole decimal number of 1 to 18 digits.
std::optional<std::int64_t> digits(std::string_view text) {
    // The length limit keeps the value within 64 bits, so from_chars() cannot run out of range
    // here.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars() stops at the first character it cannot use and still reports success, so the
    // end must be compared too: 12ab yields 12 with two characters left over, and is refused.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Every JSON answer, errors included, gets no-store, since some carry tokens, tickets or a user's
// own data that no cache should keep.
template <typename J>
void answerJson(Response& response, int status, const J& body) {
    response.status = status;
    response.setHeader("Cache-Control", "no-store");
    response.setContent(platform::writeJson(body), "application/json; charset=UTF-8");
}

// status is the HTTP status, while code and subcode are numbers in the body: an expired token is
// HTTP 400 with code 190 and subcode 463. A subcode of 0 means none and leaves the key out.
void graphError(Response& response, int status, const char* type, int code, const std::string& message,
                int subcode = 0) {
    platform::OrderedJson error = {{"message", message}, {"type", type}, {"code", code}};
    if (subcode) error["error_subcode"] = subcode;
    answerJson(response, status, platform::OrderedJson{{"error", error}});
}

void unsupported(Response& response, const std::string& method) {
    std::string verb = method;
    for (char& c : verb) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    graphError(response, 400, "GraphMethodException", 100, "Unsupported " + verb + " request.");
}

void badParameter(Response& response, const std::string& message) {
    graphError(response, 400, "OAuthException", 100, "(#100) " + message);
}

// Whether `request` carries what the operation `row` does not read as it came (then refused).
template <typename Handler>
bool refusedParameters(const Request& request, Response& response, const Operation<Handler>& row) {
    // On a refusal the answer is written here, so the caller must return without writing another.
    const auto why = refusedRequest(request, row);
    if (why) badParameter(response, *why);
    return why.has_value();
}

// The path of the rows a request to `path` is answered by.
std::string rowPath(const std::string& method, const std::string& path) {
    // Comes before the DELETE rule, so that a DELETE of this path keeps its name and handle()
    // answers it as unsupported without asking for a token.
    if (path == "oauth/access_token") return path;
    // 8 is the length of "/picture". 42/picture becomes ID/picture, while me/picture keeps its own
    // path because me is not a number.
    if (path.ends_with("/picture") && digits(std::string_view(path).substr(0, path.size() - 8))) return "ID/picture";
    // A request's id stands in the path of its DELETE.
    if (method == "DELETE") return "RID";
    return path;
}

}  // namespace

// The Graph's operations, one row each: its name, method and path (after "/graph/"; ID and RID
// stand for a user's and a request's id), the parameters it takes (of its query, or of its form
// body; anything else is refused, OAuthException 100 naming it, never ignored: an operation that
// takes no access_token needs none), the bounds of its route and what answers it.
const Operation<SocialGraph::Handler> SocialGraph::kOperations[] = {
    {.name = "GET me", .method = "GET", .path = "me", .parameters = {"access_token"}, .handler = &SocialGraph::me},
    {.name = "GET fql",
     .method = "GET",
     .path = "fql",
     .parameters = {"access_token", "q"},
     .handler = &SocialGraph::fql,
     .limits = {.aside = true}},
    {.name = "POST fql",
     .method = "POST",
     .path = "fql",
     .parameters = {"access_token", "q"},
     .textBody = "q",
     .handler = &SocialGraph::fql,
     .limits = {.aside = true}},
    {.name = "GET me/apprequests",
     .method = "GET",
     .path = "me/apprequests",
     .parameters = {"access_token", "limit"},
     .numbers = {"limit"},
     .handler = &SocialGraph::appRequests},
    {.name = "GET me/apprequestformerrecipients",
     .method = "GET",
     .path = "me/apprequestformerrecipients",
     .parameters = {"access_token"},
     .handler = &SocialGraph::formerRecipients},
    {.name = "POST me/dialog_tickets",
     .method = "POST",
     .path = "me/dialog_tickets",
     .parameters = {"access_token"},
     .handler = &SocialGraph::dialogTicket},
    {.name = "DELETE RID", .method = "DELETE", .path = "RID", .parameters = {"access_token"}, .handler = &SocialGraph::deleteRequest},
    {.name = "POST oauth/access_token",
     .method = "POST",
     .path = "oauth/access_token",
     .parameters = {"grant_type", "code", "client_id", "redirect_uri", "code_verifier"},
     .handler = &SocialGraph::exchangeCode},
    {.name = "GET ID/picture", .method = "GET", .path = "ID/picture", .parameters = {"type"}, .handler = &SocialGraph::picture},
};

void SocialGraph::registerRoutes(HttpServer& server) {
    // Each route owns a copy of its method, so it does not depend on the view passed in. It also
    // captures this, so the SocialGraph must outlive the routes. matches[1] is the path after
    // /graph/, which is why each pattern below has its group there.
    const auto route = [this](std::string_view asked) {
        return [this, method = std::string(asked)](const Request& request, Response& response) {
            handle(method, request.matches[1], request, response);
        };
    };
    // The operations that run aside (queries: however many come at once, the other requests find
    // a thread) have routes of their own.
    for (const auto& operation : kOperations)
        if (operation.limits.aside)
            server.route(std::string(operation.method), "/graph/(" + std::string(operation.path) + ")",
                         route(operation.method), operation.limits);
    // These patterns match /graph/fql as well. Both kinds of route end in handle(), which looks
    // the row up afresh, so they differ in their limits and not in the answer.
    server.get(R"(/graph/(.*))", route("GET"));
    server.route("POST", R"(/graph/(.*))", route("POST"));
    server.route("DELETE", R"(/graph/(.*))", route("DELETE"));
}

std::vector<Operation<>> SocialGraph::operations() { return described(kOperations); }

void SocialGraph::handle(const std::string& method, const std::string& path, const Request& request,
                         Response& response) {
    const std::string answeredAt = rowPath(method, path);
    const auto* operation = std::find_if(std::begin(kOperations), std::end(kOperations), [&](const auto& row) {
        return row.askedBy(method) && row.path == answeredAt;
    });
    // Null now means that no row fits. That answer waits until the token has been checked: an
    // unknown path without a token gets code 104, not "unsupported".
    if (operation == std::end(kOperations)) operation = nullptr;
    // A path whose operation takes no token (the code's exchange, a picture) asks for none,
    // whatever the method: another method there is unsupported.
    const bool needsToken = std::none_of(std::begin(kOperations), std::end(kOperations), [&](const auto& row) {
        return !takes(row.parameters, "access_token") && row.path == answeredAt;
    });
    // What the request carries is read before its token: a token given twice is refused as such.
    if (operation && refusedParameters(request, response, *operation)) return;
    // Keeps its default on a path that takes no token. exchangeCode() and picture(), which answer
    // those paths, do not read it.
    SocialCredentials::Holder holder;
    if (needsToken) {
        if (!request.hasParam("access_token"))
            return graphError(response, 400, "OAuthException", 104,
                              "An access token is required to request this resource.");
        const auto checked = credentials_.checkToken(request.param("access_token"));
        if (checked.check == SocialCredentials::Check::Invalid)
            return graphError(response, 400, "OAuthException", 190, "Invalid OAuth access token.", 467);
        if (checked.check == SocialCredentials::Check::Expired)
            return graphError(response, 400, "OAuthException", 190,
                              "Error validating access token: Session has expired.", 463);
        holder = checked.holder;
    }
    if (!operation) return unsupported(response, method);
    (this->*operation->handler)({path, request, holder}, response);
}

void SocialGraph::me(const Call& call, Response& response) {
    // A token can pass the check while the store has no such user. The caller then gets the same
    // answer as for an invalid token.
    const auto user = store_.user(call.holder.user);
    if (!user) return graphError(response, 400, "OAuthException", 190, "Invalid OAuth access token.", 467);
    answerJson(response, 200, platform::OrderedJson{{"id", std::to_string(user->id)}, {"name", user->name}});
}

void SocialGraph::formerRecipients(const Call& call, Response& response) {
    // Made an array from the start, so that having no recipients gives an empty list and not null.
    platform::OrderedJson data = platform::OrderedJson::array();
    for (std::int64_t id : store_.formerRecipients(call.holder.user))
        data.push_back({{"recipient_id", std::to_string(id)}});
    answerJson(response, 200, platform::OrderedJson{{"data", data}});
}

void SocialGraph::dialogTicket(const Call& call, Response& response) {
    const std::string ticket = credentials_.issueTicket(call.holder);
    // An empty ticket is taken as a failure to issue one and answered as a server error.
    if (ticket.empty()) return graphError(response, 500, "OAuthException", 2, "Service temporarily unavailable");
    answerJson(response, 200,
               platform::OrderedJson{{"ticket", ticket},
                                     {"expires_in", static_cast<int>(SocialCredentials::kTicketLifetime)}});
}

void SocialGraph::deleteRequest(const Call& call, Response& response) {
    // "RID" or "RID_UID"; only its recipient deletes a request, so UID must be the caller.
    const std::string& path = call.path;
    const std::int64_t me = call.holder.user;
    // 77_42 is read as request 77 for user 42, and a plain 77 as request 77 for the caller.
    const size_t underscore = path.find('_');
    const auto requestId = digits(std::string_view(path).substr(0, underscore));
    // Without an underscore the || stops before npos + 1, which would wrap to 0, is used. For 77_
    // digits() gives nothing, and an empty optional equals no id, so the request is refused.
    const bool forMe = underscore == std::string::npos || digits(std::string_view(path).substr(underscore + 1)) == me;
    // The store is asked last, once the path has passed. A malformed id, another user's id and a
    // request the store does not delete all get the same answer, so the reply does not tell them
    // apart.
    if (!requestId || !forMe || !store_.deleteRequest(me, *requestId)) return unsupported(response, "DELETE");
    answerJson(response, 200, platform::OrderedJson{{"success", true}});
}

void SocialGraph::exchangeCode(const Call& call, Response& response) {
    const Request& request = call.request;
    // Checked before redeemCode(), so a request with the wrong grant type never presents its code.
    if (request.param("grant_type") != "authorization_code")
        return badParameter(response, "grant_type must be authorization_code");
    const auto redeemed =
        credentials_.redeemCode(request.param("code"), request.param("client_id"),
                                request.param("redirect_uri"), request.param("code_verifier"));
    // redeemCode() gives a holder or the text of its refusal. The text goes out unchanged, without
    // the "(#100)" that badParameter() puts in front.
    if (const auto* refusal = std::get_if<std::string>(&redeemed))
        return graphError(response, 400, "OAuthException", 100, *refusal);
    const auto token = credentials_.issueToken(std::get<SocialCredentials::Holder>(redeemed));
    if (!token) return graphError(response, 500, "OAuthException", 2, "Service temporarily unavailable");
    answerJson(response, 200,
               platform::OrderedJson{{"access_token", token->text}, {"token_type", "bearer"}, {"expires_in", token->expiresIn}});
}

void SocialGraph::picture(const Call& call, Response& response) {
    const Request& request = call.request;
    // Dereferenced without a test because rowPath() leads here only after digits() has accepted
    // this same part of the path.
    const std::int64_t user = *digits(std::string_view(call.path).substr(0, call.path.size() - 8));
    if (request.hasParam("type") && request.param("type") != "square")
        return badParameter(response, "type must be square");
    const auto png = store_.picture(user);
    if (!png) return graphError(response, 404, "GraphMethodException", 100, "Unsupported get request.");
    // A picture may be cached for an hour, unlike the 404 above, which goes out with no-store.
    response.setHeader("Cache-Control", "max-age=3600");
    response.setContent(*png, "image/png");
}

void SocialGraph::fql(const Call& call, Response& response) {
    const Request& request = call.request;
    const std::int64_t me = call.holder.user;
    // A query too long for a request line (the server takes 8 KB) comes as a POST whose body is
    // the query's text.
    const bool inBody = request.method == "POST" && !request.hasParam("q") && request.mediaType() == "text/plain";
    if (!request.hasParam("q") && !inBody) return badParameter(response, "The parameter q is required");
    // Translation and Error own their strings, so the result does not depend on the query text
    // once this statement ends.
    const auto translated = fql::translate(inBody ? request.body : request.param("q"), me);
    if (const auto* error = std::get_if<fql::Error>(&translated))
        return graphError(response, 400, "OAuthException", error->code, error->message);
    const auto rows = store_.query(std::get<fql::Translation>(translated), base_ + "/graph");
    if (const auto* problem = std::get_if<SocialStore::QueryProblem>(&rows)) {
        // Too much work is put down to the query and gets 400, any other problem 500. Both carry
        // code 1, so a client must tell them apart by status or message.
        if (*problem == SocialStore::QueryProblem::tooMuchWork)
            return graphError(response, 400, "OAuthException", 1, "(#1) The query asks for more work than one query may do.");
        return graphError(response, 500, "OAuthException", 1, "An unknown error occurred");
    }
    answerJson(response, 200, platform::OrderedJson{{"data", std::get<platform::OrderedJson>(rows)}});
}

void SocialGraph::appRequests(const Call& call, Response& response) {
    const Request& request = call.request;
    const std::int64_t me = call.holder.user;
    std::int64_t limit = 25;
    if (request.hasParam("limit")) {
        const auto asked = digits(request.param("limit"));
        // A limit outside the range is refused, not clamped: 0 and 100001 both get the error. The
        // empty result is tested first because the other tests dereference it.
        if (!asked || *asked < 1 || *asked > 100000) return badParameter(response, "limit must be 1 to 100000");
        limit = *asked;
    }
    platform::OrderedJson data = platform::OrderedJson::array();
    for (const AppRequest& r : store_.requestsTo(me, limit)) {
        // The id joins request and recipient, such as 77_42 for request 77 to user 42, a form that
        // deleteRequest() accepts back.
        platform::OrderedJson item = {
            {"id", std::to_string(r.requestId) + "_" + std::to_string(r.to.id)},
            {"application", {{"id", r.appId}, {"name", "Vantoro"}}},
            {"from", {{"id", std::to_string(r.from.id)}, {"name", r.from.name}}},
            {"to", {{"id", std::to_string(r.to.id)}, {"name", r.to.name}}},
            {"message", r.message},
        };
        // A request without data has no such key, rather than a null one. created_time is added
        // afterwards so that it follows data.
        if (r.data) item["data"] = *r.data;
        item["created_time"] = socialTimeText(r.created);
        data.push_back(std::move(item));
    }
    answerJson(response, 200, platform::OrderedJson{{"data", data}});
}

}  // namespace cloud
