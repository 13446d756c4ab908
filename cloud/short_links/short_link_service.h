// The short-link service: makes short links of the game's links, as the maker's service does.
//
//   POST /  Content-Type: application/json   {"url": "vantoro://newgame?id=...&name=..."}
//           201, the short link in Location ("http://127.0.0.1:PORT/s/CODE") and in the body
//           {"url": ..., "short": ...}; the same link posted again gets the same short link
//   GET  /s/CODE   302 to the game link, whatever was added after the code on its way (a slash,
//                  a messenger's fbclid, a mail's utm_source); 404 for a code never given
//
// Only game links are shortened ("vantoro://newgame?..." or "Vantoro://newgame?...", at most
// 2 KiB of visible ASCII, with one "id" and one "name"), so a short link never sends a browser
// anywhere else, nor a sign-in's answer anywhere; anything else is 400. The name, percent-decoded,
// must be one a player can read, by the game's own check of a link's name
// (platform::isShowableName: UTF-8 without control characters, line or paragraph separators or
// direction overrides and isolates, with a visible character), since the game that opens the
// link shows it and writes it. A shortening takes only the member "url", once, and its address
// no parameter: anything else is refused, 400 naming it. The pairs live in the store
// (short_links).
#pragma once
#include <string>
#include <vector>

#include "store/cloud_store.h"
#include "http/http_server.h"
#include "http/operation_parameters.h"


namespace cloud {

class ShortLinkService {
public:
    static constexpr size_t kLongestLink = 2048;
    // The rows of its table of operations: each operation and the parameters it takes.
    static std::vector<Operation<>> operations();

    explicit ShortLinkService(CloudStore& store) : store_(store) {}

    bool prepare(std::string* error);
    // The short links' address, "http://127.0.0.1:PORT", known once the server listens.
    void setBaseUrl(std::string base) { base_ = std::move(base); }
    // GET /s/CODE.
    void registerRoutes(HttpServer& server);
    // A POST to the root that carries JSON.
    void handle(const Request& request, Response& response);
    // A refusal by the HTTP server (a body too large, without a length) in the short links' shape.
    static void refuse(const Request& request, Response& response, int status,
                       const std::string& why);

    struct Answer {
        int status = 201;
        std::string location;
        std::string body;
    };
    // One request body: the answer.
    Answer shorten(const std::string& body);
    // The long link of a code, or "" when there is none.
    std::string lookup(const std::string& code);

    static bool isGameLink(const std::string& link);

private:
    CloudStore& store_;
    std::string base_ = "http://127.0.0.1:8080";
};

}  // namespace cloud
