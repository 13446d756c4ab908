// What vantoro-cloud's services see of HTTP: a request as the server read it (its head, its
// body whole and inflated, the parameters of its query and form, the groups its route's pattern
// matched) and the answer a service writes. Plain data; the server (http_server.h) fills and
// sends them.
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace cloud {

// Header names compare without regard to case.
struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const;
};
using Headers = std::multimap<std::string, std::string, NoCase>;
using Params = std::multimap<std::string, std::string>;

struct Request {
    std::string method;         // "GET", "POST", ...
    std::string target;         // the path and query as sent
    std::string path;           // the path, percent-decoded
    Headers headers;
    Params params;              // of the query, and of a form body (application/x-www-form-urlencoded)
    std::string body;           // inflated when it came with a content coding
    std::vector<std::string> matches;  // the route pattern's groups; [0] is the whole path
    std::string remoteAddress;  // the client's address

    bool hasHeader(std::string_view name) const;
    // The first value of the header, "" when there is none.
    std::string header(std::string_view name) const;
    // Every value of a header that is a list (If-None-Match, Content-Encoding), as HTTP reads a
    // list given in several lines: joined by ", " ("" when there is none).
    std::string headerList(std::string_view name) const;
    // Its body's media type, type/subtype without its parameters ("; charset=..."), in lower
    // case as media types compare ("Application/JSON; charset=utf-8": "application/json").
    std::string mediaType() const;
    // Whether it carries a body: bytes of one, or a head that announces one (a GET's body is
    // never read, so its head alone tells).
    bool carriesBody() const;
    bool hasParam(std::string_view name) const;
    // The `index`th value of the parameter, "" when there is none.
    std::string param(std::string_view name, std::size_t index = 0) const;
    std::size_t paramCount(std::string_view name) const;
};

struct Response {
    int status = 200;
    Headers headers;
    std::string body;

    // Replaces every value of the header.
    void setHeader(const std::string& name, const std::string& value);
    bool hasHeader(std::string_view name) const;
    std::string header(std::string_view name) const;
    void setContent(std::string content, std::string_view contentType);
};

// Adds the parameters of a query or form text ("a=1&b=x+y": percent-decoded, '+' a space).
void parseQuery(std::string_view text, Params& into);

}  // namespace cloud
