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
// a vantoro:// link: any other gets an error page and no redirect at all.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "social_credentials.h"
#include "social_html.h"
#include "social_store.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace cloud {

class SocialDialogs {
public:
    SocialDialogs(SocialStore& store, SocialCredentials& credentials) : store_(store), credentials_(credentials) {}

    void registerRoutes(httplib::Server& server);
    // One request; `path` is what follows "/dialog/". Also the fuzz target's door.
    void handle(const std::string& method, const std::string& path, const httplib::Request& request,
                httplib::Response& response);

    // Whether `uri` may receive an answer: "vantoro://..." (the scheme in any case), at most 200
    // characters, without query, fragment, blanks or control characters.
    static bool isGameLink(std::string_view uri);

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

    std::optional<SignIn> readSignIn(const httplib::Request& request, httplib::Response& response);
    void signInPage(httplib::Response& response, const SignIn& signIn, int status, const std::string& problem);
    void signedIn(httplib::Response& response, const SignIn& signIn, const SocialUser& user);

    std::optional<Dialog> readDialog(const httplib::Request& request, httplib::Response& response);
    static void fail(httplib::Response& response, const Dialog& dialog, int code, const std::string& message);
    void feed(const std::string& method, const httplib::Request& request, httplib::Response& response);
    void appRequests(const std::string& method, const httplib::Request& request, httplib::Response& response);
    void requestPage(httplib::Response& response, const Dialog& dialog, const html::Parameters& fields,
                     const std::vector<SocialUser>& recipients, bool pick, const std::string& problem);

    SocialStore& store_;
    SocialCredentials& credentials_;
};

}  // namespace cloud
