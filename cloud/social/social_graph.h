// The social service's programming interface under "/graph/", which the game's social client
// speaks to:
//
//   GET    /graph/me                              {"id", "name"} of the token's user
//   GET    /graph/fql?q=QUERY                     {"data": [rows]} (social_fql.h); a query too
//                                                 long for a URL: POST, its text the body (text/plain)
//   GET    /graph/me/apprequests?limit=N          the requests to the token's user, newest first
//   DELETE /graph/RID_UID  or  /graph/RID          deletes a request to the token's user
//   GET    /graph/me/apprequestformerrecipients   {"data": [{"recipient_id"}]}
//   POST   /graph/me/dialog_tickets               {"ticket", "expires_in"}: one dialog page
//   POST   /graph/oauth/access_token              a sign-in code and its PKCE verifier -> token
//   GET    /graph/ID/picture?type=square          the user's square PNG (no token needed)
//
// Every request but the last two carries access_token (query, or form body); each takes only the
// parameters named, each once: another, or one given twice, is refused (OAuthException 100,
// naming it). Each operation is one
// row of the table in social_graph.cpp: its method and path, its parameters (an operation that
// takes no access_token needs none) and what answers it. Failures answer
// 400 (404 for a picture of nobody) with {"error": {"message", "type", "code"[, "error_subcode"]}}.
#pragma once
#include <string>
#include <vector>

#include "http/http_server.h"
#include "http/operation_parameters.h"
#include "social_credentials.h"
#include "social_store.h"

namespace cloud {

class SocialGraph {
public:
    SocialGraph(SocialStore& store, SocialCredentials& credentials) : store_(store), credentials_(credentials) {}

    void registerRoutes(HttpServer& server);
    // The server's own address, "http://127.0.0.1:PORT", for the picture links it answers.
    void setBaseUrl(std::string base) { base_ = std::move(base); }
    // The rows of its table of operations: each operation and the parameters it takes.
    static std::vector<Operation<>> operations();
    // One request; `path` is what follows "/graph/". Also the fuzz target's door.
    void handle(const std::string& method, const std::string& path, const Request& request,
                Response& response);

private:
    // One request to an operation: its path (after "/graph/"), the request, and the user whose
    // access token it carries (0 for the operations that need none).
    struct Call {
        const std::string& path;
        const Request& request;
        SocialCredentials::Holder holder;
    };
    // The Graph's operations (social_graph.cpp), each named "METHOD PATH".
    using Handler = void (SocialGraph::*)(const Call& call, Response& response);
    static const Operation<Handler> kOperations[];

    void exchangeCode(const Call& call, Response& response);
    void picture(const Call& call, Response& response);
    void me(const Call& call, Response& response);
    void fql(const Call& call, Response& response);
    void appRequests(const Call& call, Response& response);
    void formerRecipients(const Call& call, Response& response);
    void dialogTicket(const Call& call, Response& response);
    void deleteRequest(const Call& call, Response& response);

    SocialStore& store_;
    SocialCredentials& credentials_;
    std::string base_ = "http://127.0.0.1:8080";
};

}  // namespace cloud
