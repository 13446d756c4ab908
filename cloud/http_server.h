// The HTTP side of vantoro-cloud: cpp-httplib's server, held to limits that keep it answering
// whatever its clients send.
//
// Every request is held to the limits of its route (RouteLimits). A body that says it is
// longer than the route takes is refused before a byte of it is read (413), a body of a method
// that carries one without Content-Length or chunked coding is refused at once (411), a
// compressed body is refused unless the route inflates (415), and then inflated only up to the
// route's bound (413). The request's head (at most `headBytes`) and body must arrive within
// the route's read time from its first byte, and its answer be written within the route's
// answer time; past either, the connection is closed. One client address may hold only
// `connectionsPerAddress` connections at once (more are answered 503 and closed), so slow or
// idle clients cannot take every worker; a kept-alive connection waits `idleSeconds` for its
// next request. Refusals come in the route's own service's error shape (its Refusal).
//
// A route declares its limits where it is registered:
//
//   server.post(R"(/uploads/([^/]+))", {.bodyBytes = 1 << 20, .inflatedBytes = 8 << 20},
//               plainRefusal, handler);                   // handler sees request.body
//   server.limit("GET", R"(/events)", {.answerSeconds = 0});   // a long-lived answer
//   server.Get(R"(/events)", handler);
//
// Routes registered straight with httplib's Post/Get and never declared get the server's
// default limits (ServerLimits::route), compressed bodies refused.
#pragma once
#include <httplib.h>

#include <cstddef>
#include <functional>
#include <mutex>
#include <regex>
#include <string>
#include <unordered_map>
#include <vector>

namespace cloud {

struct RouteLimits {
    std::size_t bodyBytes = 64 * 1024;  // the largest body as sent
    std::size_t inflatedBytes = 0;      // the largest body after its gzip or deflate coding; 0: refused
    double readSeconds = 0;             // for the head and body from the first byte; 0: the server's
    double answerSeconds = 30;          // to write the answer; 0: unbounded (long-lived answers)
};

// Writes a refusal of `request` into `answer`: its status (400, 411, 413, 415, 500) and why.
using Refusal = std::function<void(const httplib::Request& request, httplib::Response& answer, int status,
                                   const std::string& why)>;
// A refusal as plain text: the sentence and a line end.
void plainRefusal(const httplib::Request& request, httplib::Response& answer, int status, const std::string& why);

struct ServerLimits {
    std::size_t threads = 64;                // requests served at once
    std::size_t connectionsPerAddress = 32;  // open connections of one client address
    double idleSeconds = 5;                  // a kept-alive connection's wait for its next request
    double readSeconds = 10;                 // a request's read time where its route gives none
    std::size_t headBytes = 32 * 1024;       // request line and headers
    RouteLimits route;                       // of routes that declare none
};

class HttpServer : public httplib::Server {
public:
    explicit HttpServer(ServerLimits limits = {});
    ~HttpServer() override;
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Declares the limits of requests of `method` whose path matches `pattern` (the whole path,
    // as httplib's routes match). The first declaration that matches holds. Declare before
    // serving.
    void limit(const std::string& method, const std::string& pattern, RouteLimits limits,
               Refusal refuse = plainRefusal);
    // A POST route under `limits`: `handler` sees request.body read (and inflated) under them.
    void post(const std::string& pattern, RouteLimits limits, Refusal refuse, Handler handler);

    // Binds `host`:`port` (0: a free port) with room for many connections waiting to be taken
    // (the library's own backlog of 5 makes a burst of connections wait seconds to get in).
    // The port, or -1.
    int bindTo(const std::string& host, int port);
    // Stops serving: no new connections, and every waiting connection wakes up and closes.
    void shutdown();

    const ServerLimits& limits() const { return limits_; }

private:
    struct Route {
        std::string method;
        std::regex path;
        RouteLimits limits;
        Refusal refuse;
    };
    struct Exchange;
    // The exchange of the connection this thread serves, so that the library's hooks (which see
    // only the request) reach its stream and route.
    static thread_local Exchange* current_;

    const Route& routeFor(const httplib::Request& request) const;
    double readSeconds(const RouteLimits& limits) const;
    // Called once the request's head is read: sets the body's budget and deadline.
    void setUp(Exchange& exchange, const httplib::Request& request) const;
    // The refusals made before the body is read; true when the request was refused.
    bool refusedBeforeBody(const httplib::Request& request, httplib::Response& answer) const;
    bool admit(const std::string& address);
    void leave(const std::string& address);

    bool process_and_close_socket(socket_t sock) override;

    ServerLimits limits_;
    std::vector<Route> routes_;
    Route fallback_;
    int stop_ = -1;  // an eventfd, readable once the server stops
    std::mutex connectionsLock_;
    std::unordered_map<std::string, std::size_t> connections_;  // open connections by client address
};

}  // namespace cloud
