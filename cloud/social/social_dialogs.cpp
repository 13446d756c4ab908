/*
 * Serves the pages the game opens in a browser for sign-in, wall posts and app requests, and sends
 * each outcome back as a redirect to the game's own link. A request enters through handle(), which
 * finds its row in kPages and calls that row's handler; the handler first has readSignIn or
 * readDialog check the parameters, except that cancelDialog does its own checks. Those readers
 * write the refusal themselves and return nothing, so a handler that gets nothing must simply
 * return. No sign-in or dialog is remembered between pages: links and hidden fields carry its
 * parameters on, and each page checks them again. Accounts, posts and requests live in store_,
 * while codes and one-time tickets live in credentials_. A ticket is only looked up while a dialog
 * is being shown and is spent just before something is stored.
 */
#include "social_dialogs.h"

#include <algorithm>
#include <charconv>

#include "common/cloud_text.h"
#include "http/operation_parameters.h"
#include "platform/core/percent_encoding.h"

namespace cloud {

namespace {

// These limits count bytes, not characters. The refusals in feed and appRequests spell the numbers
// out in their text, so a changed limit needs its message changed too.
constexpr size_t kMaxMessageBytes = 1000;
constexpr size_t kMaxTextBytes = 4000;
constexpr size_t kMaxRecipients = 50;

// The permissions a sign-in may ask for (its scope, separated by commas): what every token of
// the service grants, the profile and the friends.
constexpr std::string_view kPermissions[] = {"public_profile", "user_friends"};

// The first permission of a scope that no token here grants; empty when there is none.
std::string unknownPermission(std::string_view scope) {
    // A scope without a further comma makes find return npos, which min turns into the end of the
    // text. For "public_profile,email" the first round takes bytes 0 to 13, start becomes 15, and
    // the second round takes "email", which is returned as unknown.
    for (std::size_t start = 0; start < scope.size();) {
        const std::size_t comma = std::min(scope.find(',', start), scope.size());
        const std::string_view permission = scope.substr(start, comma - start);
        // Empty items are skipped, so an empty scope or a trailing comma is accepted. Blanks are
        // not trimmed: " user_friends" counts as unknown.
        if (!permission.empty() &&
            std::find(std::begin(kPermissions), std::end(kPermissions), permission) == std::end(kPermissions))
            return std::string(permission);
        start = comma + 1;
    }
    return "";
}

// The state is echoed to the game in every answer that carries one, so it is held to 1 to 256
// characters that isUnreserved accepts.
bool isState(std::string_view text) {
    return !text.empty() && text.size() <= 256 &&
           std::all_of(text.begin(), text.end(), [](char c) { return platform::isUnreserved(c); });
}

bool isClientId(std::string_view text) {
    return !text.empty() && text.size() <= 20 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads a whole decimal id, or gives nothing. At most 18 characters are taken, so the largest
// value, 999999999999999999, fits in 64 bits. from_chars accepts a leading minus, so the result is
// a number and not yet a known user; callers look it up in the store.
std::optional<std::int64_t> userId(std::string_view text) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit and still reports success, so the
    // end must be compared as well: "12a" would otherwise read as 12.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The scheme must be in lower case, and no blank or control byte may follow. The cast keeps the
// bytes of UTF-8 text above 0x20; as negative chars they would be refused.
bool isWebAddress(std::string_view text) {
    return (text.starts_with("http://") || text.starts_with("https://")) &&
           std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; });
}

std::string param(const Request& request, const char* name) { return request.param(name); }

// Adds "?" without looking for one, so redirectUri must have neither query nor fragment.
// isGameLink ensures this for dialogs, and the comparison with kSignInRedirect does for sign-ins.
std::string answerLink(const std::string& redirectUri, const html::Parameters& parameters) {
    return redirectUri + "?" + html::query(parameters);
}

std::string pictureTag(std::int64_t id) {
    return "<img class=\"picture\" alt=\"\" src=\"/graph/" + std::to_string(id) + "/picture?type=square\">";
}

// Escapes href itself, so callers pass the plain address; escaping it before the call would do it
// twice and spoil the link.
std::string cancelLink(const std::string& href) {
    return "<a id=\"cancel\" href=\"" + markupEscaped(href) + "\">Cancel</a>";
}

}  // namespace

bool SocialDialogs::isGameLink(std::string_view uri) {
    constexpr std::string_view kScheme = "vantoro://";
    if (uri.size() < kScheme.size() || uri.size() > 200) return false;
    for (size_t i = 0; i < kScheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(uri[i])) != kScheme[i]) return false;
    // "?" and "#" are refused because answerLink appends its own query to this address. The cast
    // lets bytes from 0x80 up pass instead of comparing as negative numbers.
    return std::none_of(uri.begin(), uri.end(), [](char c) {
        return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '?' || c == '#' || c == '"' || c == '<' ||
               c == '>' || c == '\\';
    });
}

// response_type and code_challenge_method can be written as constants, since readSignIn lets no
// other value through. The scope is not carried on: it was checked when the sign-in opened, and
// the later pages do not take that parameter and would refuse it.
html::Parameters SocialDialogs::SignIn::parameters() const {
    return {{"client_id", clientId},         {"redirect_uri", redirectUri},
            {"response_type", "code"},       {"state", state},
            {"code_challenge", challenge},   {"code_challenge_method", "S256"}};
}

// The holder is left out on purpose: the next page finds it again from the ticket, so the browser
// never gets to name the user.
html::Parameters SocialDialogs::Dialog::parameters() const {
    return {{"redirect_uri", redirectUri}, {"state", state}, {"ticket", ticket}};
}

void SocialDialogs::registerRoutes(HttpServer& server) {
    // The inner lambda keeps `this` and the method's pointer for as long as the server holds the
    // route. This object must therefore outlive the server's routes, and the method must be a
    // string literal or live as long.
    const auto route = [this](const char* method) {
        return [this, method](const Request& request, Response& response) {
            handle(method, request.matches[1], request, response);
        };
    };
    server.get(R"(/dialog/(.*))", route("GET"));
    server.route("POST", R"(/dialog/(.*))", route("POST"));
}

// The pages, one row each: its path (its name), the methods that open it (another: no such
// page), the parameters it takes (of its query, or of its form, each once but the recipients of
// a request, "to", once for each friend ticked; anything else is refused, naming it: a sign-in or a dialog answers the game so,
// invalid_request or error 100, when its address back is the game's, any other page shows it)
// and what answers it. The pages after the first of a sign-in carry its parameters on.
const Operation<SocialDialogs::Handler> SocialDialogs::kPages[] = {
    {.name = "oauth",
     .method = "GET",
     .parameters = {"client_id", "redirect_uri", "response_type", "state", "code_challenge", "code_challenge_method",
                    "scope"},
     .handler = &SocialDialogs::openSignIn},
    {.name = "oauth/pick",
     .method = "GET",
     .parameters = {"client_id", "redirect_uri", "response_type", "state", "code_challenge", "code_challenge_method",
                    "user"},
     .handler = &SocialDialogs::pickAccount},
    {.name = "oauth/create",
     .method = "POST",
     .parameters = {"client_id", "redirect_uri", "response_type", "state", "code_challenge", "code_challenge_method",
                    "name"},
     .handler = &SocialDialogs::createAccount},
    {.name = "oauth/cancel",
     .method = "GET",
     .parameters = {"client_id", "redirect_uri", "response_type", "state", "code_challenge", "code_challenge_method"},
     .handler = &SocialDialogs::cancelSignIn},
    {.name = "feed",
     .method = "GET POST",
     .parameters = {"redirect_uri", "state", "ticket", "to", "name", "caption", "description", "picture", "link"},
     .handler = &SocialDialogs::feed},
    {.name = "apprequests",
     .method = "GET POST",
     .parameters = {"redirect_uri", "state", "ticket", "to", "message", "data", "filters", "frictionless"},
     .repeats = "to",
     .handler = &SocialDialogs::appRequests},
    {.name = "cancel", .method = "GET", .parameters = {"redirect_uri", "state", "ticket"}, .handler = &SocialDialogs::cancelDialog},
};

std::vector<Operation<>> SocialDialogs::operations() { return described(kPages); }

// Gives plain text, not markup, so it can go into a redirect as it is but must be escaped for a
// page. A path without a row in kPages gives an empty text.
std::string SocialDialogs::untakenOnPage(const Request& request, const std::string& path) {
    const auto* page = rowNamed(kPages, path);
    const auto why = page ? refusedRequest(request, *page) : std::nullopt;
    return why ? "the page " + *why : std::string();
}

std::string SocialDialogs::problemOnPage(const Request& request, const std::string& path) {
    const std::string refused = untakenOnPage(request, path);
    return refused.empty() ? std::string() : "<p class=\"problem\">" + markupEscaped(refused) + ".</p>";
}

void SocialDialogs::handle(const std::string& method, const std::string& path, const Request& request,
                           Response& response) {
    // An unknown path and a method its row does not list get the same 404. Parameters are not
    // checked here; that is left to the handler, which knows whether the refusal can go to the
    // game or must be shown on a page.
    const auto* page = rowNamed(kPages, path);
    if (!page || !page->askedBy(method)) return html::page(response, 404, "Nothing here", "<p>This page does not exist.</p>");
    (this->*page->handler)({method, path, request}, response);
}

// ---- Sign-in ------------------------------------------------------------------------------

void SocialDialogs::openSignIn(const PageCall& call, Response& response) {
    if (const auto signIn = readSignIn(call.request, response, call.path)) signInPage(response, *signIn, 200, "");
}

void SocialDialogs::pickAccount(const PageCall& call, Response& response) {
    const auto signIn = readSignIn(call.request, response, call.path);
    if (!signIn) return;
    // An id that does not parse and one that no account has end in the same 400, with the account
    // list shown again so that the user can still pick.
    const auto id = userId(param(call.request, "user"));
    const auto user = id ? store_.user(*id) : std::nullopt;
    if (!user) return signInPage(response, *signIn, 400, "There is no such account.");
    signedIn(response, *signIn, *user);
}

void SocialDialogs::createAccount(const PageCall& call, Response& response) {
    const auto signIn = readSignIn(call.request, response, call.path);
    if (!signIn) return;
    // A name refused makes no account, and takes nothing from the accounts that may be made.
    if (const std::string refused = SocialStore::nameRefusal(param(call.request, "name")); !refused.empty())
        return signInPage(response, *signIn, 400, "Cannot create that account: " + refused + ".");
    // Takes one account from the share of the client's address. It stands after the name check, so
    // a mistyped name costs nothing, and before addUser, so the bound holds for each attempt to
    // store.
    if (!accounts_.takeIfFair(call.request.remoteAddress, 1))
        return signInPage(response, *signIn, 429, "Too many accounts were made just now; try again in a minute.");
    std::string problem;
    // addUser can still refuse a name that passed nameRefusal; its reason then comes back through
    // problem.
    const auto user = store_.addUser(param(call.request, "name"), 0, true, &problem);
    if (!user) return signInPage(response, *signIn, 400, "Cannot create that account: " + problem + ".");
    signedIn(response, *signIn, *user);
}

void SocialDialogs::cancelSignIn(const PageCall& call, Response& response) {
    // The parameters are checked as on the other sign-in pages, so a cancel link with a broken
    // state, for example, answers invalid_request and not access_denied.
    if (const auto signIn = readSignIn(call.request, response, call.path))
        html::redirect(response, answerLink(signIn->redirectUri, {{"error", "access_denied"},
                                                                  {"error_description", "The user denied the request."},
                                                                  {"state", signIn->state}}));
}

// Refuses in two ways. Until the client id and the address back have been checked, an error is
// only shown as a page; after that, each error is sent to the game as a redirect. In both cases
// the response is already written when nothing is returned.
std::optional<SocialDialogs::SignIn> SocialDialogs::readSignIn(const Request& request, Response& response,
                                                               const std::string& path) {
    SignIn signIn{param(request, "client_id"), param(request, "redirect_uri"), param(request, "state"),
                  param(request, "code_challenge")};
    // Without the game to answer, nothing is redirected: a wrong address could be anyone's.
    if (!isClientId(signIn.clientId) || signIn.redirectUri != kSignInRedirect) {
        html::page(response, 400, "This sign-in link is broken",
                   "<p>It must name the game (client_id) and lead back to it (redirect_uri vantoro://authorize).</p>" +
                       problemOnPage(request, path));
        return std::nullopt;
    }
    std::string problem;
    // Only the first problem found is reported, and parameters the page does not take come last in
    // this chain.
    if (!isState(signIn.state))
        problem = "state is missing or malformed";
    else if (param(request, "response_type") != "code")
        problem = "response_type must be code";
    else if (param(request, "code_challenge_method") != "S256" || !SocialCredentials::isChallenge(signIn.challenge))
        problem = "a code_challenge with code_challenge_method S256 is required";
    else
        problem = untakenOnPage(request, path);
    std::string error = "invalid_request";
    // The scope is looked at only when the rest is in order, because its refusal has an error name
    // of its own, invalid_scope.
    if (problem.empty()) {
        const std::string permission = unknownPermission(param(request, "scope"));
        if (permission.empty()) return signIn;
        error = "invalid_scope";
        problem = "no token here grants " + permission + " (a scope may ask for public_profile and user_friends)";
    }
    html::Parameters answer = {{"error", error}, {"error_description", problem}};
    // When the state itself was the problem it is not echoed, so the game gets this answer without
    // one.
    if (isState(signIn.state)) answer.emplace_back("state", signIn.state);
    html::redirect(response, answerLink(signIn.redirectUri, answer));
    return std::nullopt;
}

void SocialDialogs::signInPage(Response& response, const SignIn& signIn, int status,
                               const std::string& problem) {
    std::vector<SocialUser> users = store_.users();
    // Names are compared byte by byte, so "Zoe" comes before "adam". The stable sort leaves
    // accounts with equal names in the order the store gave them.
    std::stable_sort(users.begin(), users.end(), [](const SocialUser& a, const SocialUser& b) { return a.name < b.name; });
    const html::Parameters carried = signIn.parameters();
    std::string body;
    if (!problem.empty()) body += "<p class=\"problem\">" + markupEscaped(problem) + "</p>";
    body += "<p>Vantoro wants to know who you are and who your friends are. Pick your account:</p><ul>";
    for (const SocialUser& u : users) {
        // Each link gets its own copy of the sign-in's parameters, with just one user added. The
        // query is built first and escaped for the attribute after, since its separators are part
        // of the markup too.
        html::Parameters pick = carried;
        pick.emplace_back("user", std::to_string(u.id));
        body += "<li><a class=\"account\" data-user-id=\"" + std::to_string(u.id) + "\" href=\"/dialog/oauth/pick?" +
                markupEscaped(html::query(pick)) + "\">" + pictureTag(u.id) + markupEscaped(u.name) + "</a></li>";
    }
    // The maxlength only guides the browser; createAccount checks the name again on the server.
    body += "</ul><form id=\"create\" method=\"post\" action=\"/dialog/oauth/create\">" + html::hiddenFields(carried) +
            "<label>Or make a new account: <input name=\"name\" maxlength=\"64\" required></label> "
            "<button type=\"submit\">Create and sign in</button></form><p>" +
            cancelLink("/dialog/oauth/cancel?" + html::query(carried)) + "</p>";
    html::page(response, status, "Sign in to Vantoro", body);
}

void SocialDialogs::signedIn(Response& response, const SignIn& signIn, const SocialUser& user) {
    // Signing in to the game makes the account one of its players.
    store_.markAppUser(user.id);
    // The code is issued for this user together with the client id, the address and the challenge
    // of this sign-in. An empty code means none could be made, and the game is told so as
    // server_error.
    const std::string code = credentials_.issueCode(user.id, signIn.clientId, signIn.redirectUri, signIn.challenge);
    if (code.empty())
        return html::redirect(response, answerLink(signIn.redirectUri, {{"error", "server_error"},
                                                                         {"error_description", "no code could be made"},
                                                                         {"state", signIn.state}}));
    html::redirect(response, answerLink(signIn.redirectUri, {{"code", code}, {"state", signIn.state}}));
}

// ---- Dialogs ------------------------------------------------------------------------------

std::optional<SocialDialogs::Dialog> SocialDialogs::readDialog(const Request& request, Response& response,
                                                               const std::string& path) {
    Dialog dialog{param(request, "redirect_uri"), param(request, "state"), param(request, "ticket"), {}};
    if (!isGameLink(dialog.redirectUri)) {
        html::page(response, 400, "This link is broken",
                   "<p>It does not lead back to the game.</p>" + problemOnPage(request, path));
        return std::nullopt;
    }
    if (!isState(dialog.state)) {
        // fail() leaves out an empty state, so clearing it keeps the malformed text out of the
        // answer.
        dialog.state.clear();
        fail(response, dialog, 100, "state is missing or malformed");
        return std::nullopt;
    }
    if (const std::string refused = untakenOnPage(request, path); !refused.empty()) {
        fail(response, dialog, 100, refused);
        return std::nullopt;
    }
    // Looks the ticket up without spending it. The same ticket has to serve both the GET that
    // shows the page and the POST that confirms it.
    const auto holder = credentials_.ticket(dialog.ticket);
    if (!holder) {
        fail(response, dialog, 190, "The dialog's ticket has expired or was used.");
        return std::nullopt;
    }
    dialog.holder = *holder;
    return dialog;
}

// Needs a redirectUri that has passed isGameLink. The codes used here are 100 for a refused
// parameter, 190 for a ticket that no longer holds and 2 for a store that kept nothing. The ticket
// is not touched, so after an error 100 it can still be used.
void SocialDialogs::fail(Response& response, const Dialog& dialog, int code, const std::string& message) {
    html::Parameters answer;
    if (!dialog.state.empty()) answer.emplace_back("state", dialog.state);
    answer.insert(answer.end(), {{"result", "error"}, {"error_code", std::to_string(code)}, {"error_message", message}});
    html::redirect(response, answerLink(dialog.redirectUri, answer));
}

// Does not go through readDialog, because leaving must work even when the ticket has expired: the
// answer is "cancelled" either way.
void SocialDialogs::cancelDialog(const PageCall& call, Response& response) {
    const Request& request = call.request;
    const std::string redirectUri = param(request, "redirect_uri"), state = param(request, "state");
    if (!isGameLink(redirectUri))
        return html::page(response, 400, "This link is broken",
                          "<p>It does not lead back to the game.</p>" + problemOnPage(request, call.path));
    if (const std::string refused = untakenOnPage(request, call.path); !refused.empty())
        return html::page(response, 400, "This link is broken", "<p>" + markupEscaped(refused) + ".</p>");
    // Spending the ticket stops a dialog left open in another tab from being confirmed later. The
    // result is ignored, since a ticket already gone changes nothing here.
    if (request.hasParam("ticket")) credentials_.spendTicket(param(request, "ticket"));
    html::Parameters answer;
    // A malformed state is dropped rather than refused, so the game still learns that the dialog
    // was cancelled.
    if (isState(state)) answer.emplace_back("state", state);
    answer.emplace_back("result", "cancelled");
    html::redirect(response, answerLink(redirectUri, answer));
}

// GET shows a preview and POST stores the post, both after the same checks. The POST needs them
// again because its hidden fields come from the browser and may differ from what the preview
// showed.
void SocialDialogs::feed(const PageCall& call, Response& response) {
    const std::string& method = call.method;
    const Request& request = call.request;
    const auto dialog = readDialog(request, response, call.path);
    if (!dialog) return;
    WallPost post;
    // The author and the app come from the ticket's holder, never from a parameter.
    post.author = dialog->holder.user;
    post.appId = dialog->holder.appId;
    post.name = param(request, "name");
    post.caption = param(request, "caption");
    post.description = param(request, "description");
    post.picture = param(request, "picture");
    post.link = param(request, "link");
    const auto wall = userId(param(request, "to"));
    const auto owner = wall ? store_.user(*wall) : std::nullopt;
    // owner is only set when wall has a value, so testing owner first is what allows *wall to be
    // read afterwards.
    if (!owner || (*wall != post.author && !store_.areFriends(post.author, *wall)))
        return fail(response, *dialog, 100, "to must be you or one of your friends");
    post.wall = *wall;
    if (post.name.empty() || post.name.size() > kMaxMessageBytes || post.caption.size() > kMaxTextBytes ||
        post.description.size() > kMaxTextBytes)
        return fail(response, *dialog, 100, "a post needs a name, and its texts have at most 4000 bytes");
    // Both addresses are optional: an empty one skips the check of its form.
    if ((!post.picture.empty() && !isWebAddress(post.picture)) || (!post.link.empty() && !isWebAddress(post.link)) ||
        post.picture.size() > kMaxTextBytes || post.link.size() > kMaxTextBytes)
        return fail(response, *dialog, 100, "picture and link must be http or https addresses");

    if (method == "POST") {
        // Spent after all checks, so a refused post leaves the ticket usable, and before addPost,
        // so a form sent twice stores one post: the second attempt fails here. If addPost then
        // fails, the ticket is gone and the game must open a new dialog.
        if (!credentials_.spendTicket(dialog->ticket))
            return fail(response, *dialog, 190, "The dialog's ticket has expired or was used.");
        const std::int64_t id = store_.addPost(post);
        if (id == 0) return fail(response, *dialog, 2, "The post could not be kept.");
        // The post's id joins author and post number: author 12 and post 34 give "12_34".
        return html::redirect(response, answerLink(dialog->redirectUri,
                                                   {{"state", dialog->state},
                                                    {"result", "completed"},
                                                    {"post_id", std::to_string(post.author) + "_" + std::to_string(id)}}));
    }
    html::Parameters fields = dialog->parameters();
    // Writes the parsed wall id, not the text received, so "007" is carried on as "7".
    fields.insert(fields.end(), {{"to", std::to_string(post.wall)}, {"name", post.name}});
    // Optional texts are carried only when they have content. The pairs refer to post's strings
    // without copying them, which works because post outlives the loop.
    for (const auto& [name, value] : {std::pair<const char*, const std::string&>{"caption", post.caption},
                                      {"description", post.description},
                                      {"picture", post.picture},
                                      {"link", post.link}})
        if (!value.empty()) fields.emplace_back(name, value);
    std::string body = "<p>Share this on " +
                       (post.wall == post.author ? std::string("your wall") : markupEscaped(owner->name) + "'s wall") +
                       ":</p><div class=\"post\">";
    if (!post.picture.empty()) body += "<img class=\"picture\" alt=\"\" src=\"" + markupEscaped(post.picture) + "\">";
    body += "<p><strong>" +
            (post.link.empty() ? markupEscaped(post.name)
                               : "<a href=\"" + markupEscaped(post.link) + "\">" + markupEscaped(post.name) + "</a>") +
            "</strong></p>";
    if (!post.caption.empty()) body += "<p>" + markupEscaped(post.caption) + "</p>";
    if (!post.description.empty()) body += "<p>" + markupEscaped(post.description) + "</p>";
    // The form carries all of the post's fields, but the cancel link gets only the dialog's own
    // parameters: the cancel page takes no others and would refuse them.
    body += "</div><form id=\"confirm\" method=\"post\" action=\"/dialog/feed\">" + html::hiddenFields(fields) +
            "<button type=\"submit\">Share</button>" + cancelLink("/dialog/cancel?" + html::query(dialog->parameters())) +
            "</form>";
    html::page(response, 200, "Post to a wall", body);
}

// Leads to one of three ends: a page to pick friends when none are named, a page to confirm the
// named ones, or the sending itself. A POST with recipients sends, and so does a GET that
// qualifies as frictionless.
void SocialDialogs::appRequests(const PageCall& call, Response& response) {
    const std::string& method = call.method;
    const Request& request = call.request;
    const auto dialog = readDialog(request, response, call.path);
    if (!dialog) return;
    const std::string message = param(request, "message"), data = param(request, "data");
    // Without the parameter the filter is "all", but one given empty is refused below.
    const std::string filters = request.hasParam("filters") ? param(request, "filters") : "all";
    if (message.empty() || message.size() > kMaxMessageBytes || data.size() > kMaxTextBytes)
        return fail(response, *dialog, 100, "a request needs a message of at most 1000 bytes");
    if (filters != "all" && filters != "app_users" && filters != "app_non_users")
        return fail(response, *dialog, 100, "filters must be all, app_users or app_non_users");

    // The recipients named: "to" given once with ids separated by commas, or once per id.
    std::vector<std::int64_t> named;
    for (size_t i = 0, n = request.paramCount("to"); i < n; ++i) {
        const std::string list = request.param("to", i);
        // The "<=" makes an empty list or a trailing comma an error. For "7," the second round
        // starts at 2, the size, and reads an empty item, which userId refuses. After a last item
        // that is a valid id, start is size + 1 and the loop ends.
        for (size_t start = 0; start <= list.size();) {
            const size_t comma = std::min(list.find(',', start), list.size());
            const auto id = userId(std::string_view(list).substr(start, comma - start));
            if (!id) return fail(response, *dialog, 100, "to must list user ids separated by commas");
            // Repeated ids are dropped and the first order is kept: "7,9" followed by another "7"
            // gives 7 and 9. The limit below therefore counts distinct friends.
            if (std::find(named.begin(), named.end(), *id) == named.end()) named.push_back(*id);
            start = comma + 1;
        }
    }
    if (named.size() > kMaxRecipients) return fail(response, *dialog, 100, "at most 50 recipients at once");
    std::vector<SocialUser> recipients;
    for (std::int64_t id : named) {
        const auto user = store_.user(id);
        // Checked for each id on GET and POST alike, since a form can name ids that the page never
        // offered.
        if (!user || !store_.areFriends(dialog->holder.user, id))
            return fail(response, *dialog, 100, "every recipient must be one of your friends");
        recipients.push_back(*user);
    }

    html::Parameters fields = dialog->parameters();
    fields.emplace_back("message", message);
    // Whether data was given is kept apart from its being empty, here and in the call to
    // sendRequests, which gets nullopt only when the parameter was absent.
    if (request.hasParam("data")) fields.emplace_back("data", data);
    // A lambda, so the friends are only fetched when a page to pick them is shown. For "app_users"
    // the comparison keeps friends whose isAppUser is true, for "app_non_users" those where it is
    // false.
    const auto offered = [&] {
        std::vector<SocialUser> out;
        for (const SocialUser& f : store_.friendsOf(dialog->holder.user))
            if (filters == "all" || f.isAppUser == (filters == "app_users")) out.push_back(f);
        return out;
    };
    const auto formers = store_.formerRecipients(dialog->holder.user);
    // Skips the confirmation page only if every named friend is among the former recipients; a
    // single new one brings the page back. The test for empty recipients is needed because all_of
    // is true for an empty list.
    const bool frictionless = method == "GET" && param(request, "frictionless") == "1" && !recipients.empty() &&
                              std::all_of(named.begin(), named.end(), [&](std::int64_t id) {
                                  return std::find(formers.begin(), formers.end(), id) != formers.end();
                              });
    if (method == "GET" && !frictionless) {
        if (named.empty()) {
            // The filter travels with the form so that a POST without any friend ticked can offer
            // the same list again.
            fields.emplace_back("filters", filters);
            return requestPage(response, *dialog, fields, offered(), true, "");
        }
        // Joins the ids into a single hidden "to", such as "7,9", which the loop above splits
        // again when the form comes back.
        std::string list;
        for (std::int64_t id : named) list += (list.empty() ? "" : ",") + std::to_string(id);
        fields.emplace_back("to", list);
        return requestPage(response, *dialog, fields, recipients, false, "");
    }
    // Only a POST gets here with no recipients, since a frictionless GET must have some. The
    // ticket is still unspent, so the page shown again can be sent.
    if (recipients.empty()) {
        fields.emplace_back("filters", filters);
        return requestPage(response, *dialog, fields, offered(), true, "Pick at least one friend.");
    }
    // As in feed, the ticket is spent after the last check and before storing, so sending the form
    // twice makes one request.
    if (!credentials_.spendTicket(dialog->ticket))
        return fail(response, *dialog, 190, "The dialog's ticket has expired or was used.");
    const std::int64_t requestId =
        store_.sendRequests(dialog->holder.user, dialog->holder.appId, named, message,
                            request.hasParam("data") ? std::optional<std::string>(data) : std::nullopt);
    if (requestId == 0) return fail(response, *dialog, 2, "The request could not be kept.");
    html::Parameters answer = {{"state", dialog->state}, {"result", "completed"}, {"request", std::to_string(requestId)}};
    // Numbers the recipients in the order they were named: 7 and 9 become to[0]=7 and to[1]=9.
    for (size_t i = 0; i < named.size(); ++i) answer.emplace_back("to[" + std::to_string(i) + "]", std::to_string(named[i]));
    html::redirect(response, answerLink(dialog->redirectUri, answer));
}

// With pick, recipients are offered as checkboxes; without it they are only displayed, and the ids
// that get sent are those in the "to" of fields. A problem turns the status from 200 to 400.
void SocialDialogs::requestPage(Response& response, const Dialog& dialog, const html::Parameters& fields,
                                const std::vector<SocialUser>& recipients, bool pick, const std::string& problem) {
    std::string message;
    for (const auto& [name, value] : fields)
        if (name == "message") message = value;
    std::string body;
    if (!problem.empty()) body += "<p class=\"problem\">" + markupEscaped(problem) + "</p>";
    body += "<div class=\"post\"><p>" + markupEscaped(message) + "</p></div>";
    const std::string cancel = cancelLink("/dialog/cancel?" + html::query(dialog.parameters()));
    // With nobody to offer, the form is left out, as it could never be sent with a recipient; the
    // cancel link remains as the way back to the game.
    if (pick && recipients.empty()) {
        body += "<p>None of your friends can be invited here.</p><p>" + cancel + "</p>";
        return html::page(response, problem.empty() ? 200 : 400, "Send a request", body);
    }
    body += "<form id=\"confirm\" method=\"post\" action=\"/dialog/apprequests\">" + html::hiddenFields(fields);
    body += pick ? "<p>Send it to:</p><ul>" : "<p>It goes to:</p><ul>";
    for (const SocialUser& u : recipients) {
        body += "<li><label class=\"friend\">";
        // All boxes share the name "to", so the browser sends one "to" for each friend ticked.
        // This is why the apprequests row lets that parameter repeat.
        if (pick) body += "<input type=\"checkbox\" name=\"to\" value=\"" + std::to_string(u.id) + "\">";
        body += pictureTag(u.id) + markupEscaped(u.name) + "</label></li>";
    }
    body += "</ul><button type=\"submit\">Send</button>" + cancel + "</form>";
    html::page(response, problem.empty() ? 200 : 400, "Send a request", body);
}

}  // namespace cloud
