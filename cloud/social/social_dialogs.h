// The social service's web pages under "/dialog/", opened by the game in the desktop's browser
// and answered back to the game through a vantoro:// link (RFC 8252's private-use scheme):
//
//   /dialog/oauth         sign-in: pick an account or create one; answers
//                         REDIRECT?code=C&state=S, a one-time code the game exchanges with its
//                         PKCE verifier (social_graph.h), or REDIRECT?error=access_denied&state=S
//   /dialog/feed          a wall post to the ticket holder's own or a friend's wall
//   /dialog/apprequests   app requests to named friends, or to friends picked on the page
//   /dialog/cancel        leaves a dialog: REDIRECT?state=S&result=cancelled
//
// Dialogs are opened with a one-time ticket (never the token) and answer
// REDIRECT?state=S&result=completed&post_id=... | &request=RID&to%5B0%5D=ID...,
// result=cancelled or result=error&error_code=N&error_message=TEXT. A redirect address must be
// a vantoro:// link (the sign-in's exactly "vantoro://authorize"): any other gets an error page
// and no redirect at all. Each page is one row of the table in social_dialogs.cpp: its path, the
// methods that open it, its parameters and what answers it. A page takes only its own
// parameters, each once (but a request's recipients, "to"): another, or one given twice, is
// refused naming it, answered to the game as invalid_request or result=error (the cancel page
// shows it); a sign-in's scope may ask for public_profile and
// user_friends, what every token grants (another: invalid_scope). Accounts are made at most ten
// at once, then about one every six seconds, a bound the addresses that make them share fairly:
// past it an address makes one only within its share, the bound divided among them (429 and
// the sign-in page again past that).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/fair_share.h"
#include "social_credentials.h"
#include "social_html.h"
#include "social_store.h"
#include "http/http_server.h"
#include "http/operation_parameters.h"


namespace cloud {

class SocialDialogs {
public:
    SocialDialogs(SocialStore& store, SocialCredentials& credentials) : store_(store), credentials_(credentials) {}

    void registerRoutes(HttpServer& server);
    // One request; `path` is what follows "/dialog/". Also the fuzz target's door.
    void handle(const std::string& method, const std::string& path, const Request& request,
                Response& response);

    // Whether `uri` may receive a dialog's answer: "vantoro://..." (the scheme in any case), at
    // most 200 characters, without query, fragment, blanks or control characters.
    static bool isGameLink(std::string_view uri);
    // The one address a sign-in answers to.
    static constexpr std::string_view kSignInRedirect = "vantoro://authorize";
    // The rows of its table of operations: each operation and the parameters it takes.
    static std::vector<Operation<>> operations();

private:
    struct SignIn {
        std::string clientId, redirectUri, state, challenge;
        html::Parameters parameters() const;
    };
    struct Dialog {
        std::string redirectUri, state, ticket;
        SocialCredentials::Holder holder;
        html::Parameters parameters() const;
    };

    // One request to a page: its method, its path (after "/dialog/") and the request.
    struct PageCall {
        const std::string& method;
        const std::string& path;
        const Request& request;
    };
    // The pages (social_dialogs.cpp), each named by its path after "/dialog/".
    using Handler = void (SocialDialogs::*)(const PageCall& call, Response& response);
    static const Operation<Handler> kPages[];
    // The refusal's words of what `request` carries that the page at `path` does not read as it
    // came (a parameter it does not take, one given twice, a body it does not take); empty when
    // it reads all.
    static std::string untakenOnPage(const Request& request, const std::string& path);
    // The same as a paragraph of a page that cannot answer the game (empty when there is none).
    static std::string problemOnPage(const Request& request, const std::string& path);

    void openSignIn(const PageCall& call, Response& response);
    void pickAccount(const PageCall& call, Response& response);
    void createAccount(const PageCall& call, Response& response);
    void cancelSignIn(const PageCall& call, Response& response);
    // A sign-in's parameters as the page at `path` takes them; nothing when they were refused.
    std::optional<SignIn> readSignIn(const Request& request, Response& response, const std::string& path);
    void signInPage(Response& response, const SignIn& signIn, int status, const std::string& problem);
    void signedIn(Response& response, const SignIn& signIn, const SocialUser& user);

    std::optional<Dialog> readDialog(const Request& request, Response& response, const std::string& path);
    static void fail(Response& response, const Dialog& dialog, int code, const std::string& message);
    void feed(const PageCall& call, Response& response);
    void appRequests(const PageCall& call, Response& response);
    void cancelDialog(const PageCall& call, Response& response);
    void requestPage(Response& response, const Dialog& dialog, const html::Parameters& fields,
                     const std::vector<SocialUser>& recipients, bool pick, const std::string& problem);

    SocialStore& store_;
    SocialCredentials& credentials_;
    // New accounts: ten at once, then about one every six seconds, shared fairly among the
    // client addresses that make them (fair_share.h).
    SharedRate accounts_{10, 1.0 / 6};
};

}  // namespace cloud
