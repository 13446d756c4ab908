// The HTTP side of vantoro-cloud: an event-driven server (Boost.Beast over Asio) held to limits
// that keep it answering whatever its clients send.
//
// Connections cost no thread while they wait: a few threads read every connection as its bytes
// come, run the handlers of complete requests, and write the answers. A slow or idle client
// holds only its socket, and a long-lived answer (a game waiting for its pushes) is given later
// through a Responder, from any thread, while the request holds no thread at all.
//
// Every request is held to the limits of its route (RouteLimits). A body that says it is longer
// than the route takes is refused before a byte of it is read (413), a body of a method that
// carries one without Content-Length or chunked coding is refused at once (411), a compressed
// body is refused unless the route inflates (415), and then inflated only up to the route's
// bound (413). The request's head (at most `headBytes`) and body must arrive within the route's
// read time from its first byte, and its answer be written within the route's answer time; past
// either, the connection is closed. A body, and an answer as its client takes it, must also keep
// a least rate (ServerLimits::leastRate): one that falls further behind it than the grace, or
// moves nothing for the grace, is closed, so that a client trickling a body or never reading its
// answer holds its place only for seconds. An answer counts as taken only once its client has
// acknowledged its bytes (the system holds little of it: a small send buffer), no further request
// of its connection is read before, and one cut is reset, so that the system lets go of what it
// held for it at once. A kept-alive connection waits `idleSeconds` for its next request. What the
// clients of one device and of one address hold at once, long polls and answers not yet taken, is
// bounded too (ServerLimits::longPollsPerDevice and the like). An HTTP/1.1 request without one Host header is refused (400), as is a body whose last
// transfer coding is not chunked (400) or that names another transfer coding besides (501: only
// chunked is applied). Refusals come in the route's own service's error shape (its Refusal).
//
//   server.post(R"(/uploads/([^/]+))", {.bodyBytes = 1 << 20, .inflatedBytes = 8 << 20},
//               plainRefusal, handler);                         // handler sees request.body
//   server.get(R"(/news)", handler);                            // default limits
//   server.getLater(R"(/events)", [](const Request& r, Responder answer) { keep(answer); });
//
// Routes are tried in the order they were registered; a request no route takes is answered 404
// (its body held to the server's default limits, compressed bodies refused).
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "common/http_types.h"

namespace cloud {

struct RouteLimits {
    std::size_t bodyBytes = 64 * 1024;  // the largest body as sent
    std::size_t inflatedBytes = 0;      // the largest body after its gzip or deflate coding; 0: refused
    double readSeconds = 0;             // for the head and body from the first byte; 0: the server's
    double answerSeconds = 0;           // to write the answer once it is made; 0: the server's
    // The handler runs on the server's few threads aside (ServerLimits::asideThreads): requests
    // that may work long (queries an outsider writes) then never take every thread, however
    // many come at once.
    bool aside = false;
    // The handler only reads: its answers need not wait for what every answer waits for
    // (HttpServer::beforeEachAnswer), so that a crowd asking for documents never queues them
    // behind the store's syncs.
    bool readsOnly = false;
};

// Writes a refusal of `request` into `answer`: its status (400, 411, 413, 415, 500, 501) and why.
using Refusal = std::function<void(const Request& request, Response& answer, int status, const std::string& why)>;
// A refusal as plain text: the sentence and a line end.
void plainRefusal(const Request& request, Response& answer, int status, const std::string& why);

struct ServerLimits {
    // Handlers run at once, and those of the routes that run aside. A request waiting for one of
    // these threads takes its turn round-robin by client address, then by device (HandlerTurns,
    // cloud/http/handler_turns.h): one address's crowd of requests waiting delays another address's
    // request by one of its own, not by all of them.
    std::size_t threads = 16;
    std::size_t targetBytes = 8 * 1024;  // the request line's path and query (longer: 414)
    std::size_t asideThreads = 4;
    // Open connections at once. A new one past them takes the place of the one that has waited
    // longest for a request (kept alive, or not yet speaking) or throws away a refused body,
    // which is closed; when none waits, of the slowest: the one furthest behind among those on a
    // request's head (behind since the head began: a head is sent at once) and those reading a
    // body or writing an answer (behind the least rate by the seconds it lacks of it, or since it
    // last moved a byte: one that keeps moving goes only after every slower one); when none is
    // slow either, of the long poll or delayed answer held longest (Responder::holdLongPoll; a
    // later route's answer not given by the time its handler returns is held as one), a poll
    // answered as if its time were up; when none is held, of the one busy longest on a body or an
    // answer its client takes, or on a request waiting for (or on) the threads aside. A connection
    // closed to make room is reset. When every connection is handling a request on the server's
    // threads, the new one is closed at once. New connections are taken on a thread of their own.
    std::size_t connections = 4000;
    double idleSeconds = 5;             // a kept-alive connection's wait for its next request
    double readSeconds = 10;            // a request's read time where its route gives none
    double answerSeconds = 30;          // an answer's write time where its route gives none
    // The least rate, in bytes a second, of a request's body from the end of its head and of an
    // answer from its start: one that falls more than `graceSeconds` behind it (its first
    // `graceSeconds` are free), or moves no byte for `graceSeconds`, is closed. 0: none (a body
    // or an answer is then held to its read or answer time alone, and never slow enough to make
    // room for a new connection).
    double leastRate = 1024;
    double graceSeconds = 5;
    // What the clients of one device (the one a service found a request signed by) and of one
    // client address may hold at once. Long polls (and delayed answers, of no device): a game
    // holds one (its wait for pushes), and a household or a school behind one address a few
    // dozen; one past the device's is refused at once by its service (Responder::holdLongPoll),
    // as is one past the address's by a device at or above its fair share of them (the bound
    // divided among the address's devices that hold some; cloud/common/fair_share.h). Bytes of answers
    // their clients have not yet taken: a game has at most eight requests at once of at most 1 MB
    // of answer each; while a device's reach their bound, or its address's theirs and the device
    // its share, its service refuses its next request (Responder::roomForAnswers); the requests
    // no device signed share one part of their address, refused (503) past it likewise.
    std::size_t longPollsPerDevice = 1;
    std::size_t longPollsPerAddress = 64;
    std::size_t answerBytesPerDevice = 16 << 20;
    std::size_t answerBytesPerAddress = 64 << 20;
    std::size_t headBytes = 32 * 1024;  // request line and headers
    RouteLimits route;                  // of requests no route takes
};

// The answer of a request given later (a long-lived request): the first answer() sends it, from
// any thread; later calls do nothing. Copies share the one answer.
class Responder {
public:
    struct State;
    explicit Responder(std::shared_ptr<State> state) : state_(std::move(state)) {}
    // `undelivered`, when given, is called (on one of the server's threads) if the answer does not
    // reach its client: the client had gone when it was to be written (it is then not written), or
    // the connection failed or was closed before its client took the whole answer. What the answer
    // hands out can then be taken back.
    void answer(Response response, std::function<void()> undelivered = nullptr) const;
    bool answered() const;
    // Whether the client has gone: it closed its side of the connection (as a client that hangs
    // up does; the server takes one that only stops sending for one that left, as servers do) or
    // the connection failed. Any thread.
    bool gone() const;
    // Holds the request as a long poll of `device` (one that waits for something to come; ""
    // when no device signed it): it counts against the device and its client's address
    // (ServerLimits::longPollsPerDevice, longPollsPerAddress) until it is answered or its
    // connection ends. When either holds its most, their polls whose clients have gone are let go
    // first (each answered through its own `timeUp`, to nobody); false, holding nothing, when that
    // leaves no room: the service refuses it at once. At the connection cap the server may take
    // its place for a new connection (after idle and slow ones, the oldest poll first): it calls
    // `timeUp` then (on one of its threads), which answers the poll as if its time were up. On
    // the handler's thread.
    bool holdLongPoll(const std::string& device, std::function<void()> timeUp) const;
    // Whether `device` (the one the request was signed by) may have another answer made: false
    // while the answers of its requests that their clients have not yet taken hold
    // ServerLimits::answerBytesPerDevice, and the service then refuses the request before its
    // work. The answer given here counts against the device until its client has taken it. On
    // the handler's thread.
    bool roomForAnswers(const std::string& device) const;

private:
    std::shared_ptr<State> state_;
};

class HttpServer {
public:
    using Handler = std::function<void(const Request& request, Response& answer)>;
    using LaterHandler = std::function<void(const Request& request, Responder answer)>;

    explicit HttpServer(ServerLimits limits = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // A route of `method` ("GET", "POST", "DELETE", ...) whose pattern must match the whole
    // decoded path; its groups become request.matches. GET routes also answer HEAD.
    void route(const std::string& method, const std::string& pattern, Handler handler, RouteLimits limits = {},
               Refusal refuse = plainRefusal);
    void get(const std::string& pattern, Handler handler, RouteLimits limits = {}, Refusal refuse = plainRefusal) {
        route("GET", pattern, std::move(handler), limits, std::move(refuse));
    }
    void post(const std::string& pattern, RouteLimits limits, Refusal refuse, Handler handler) {
        route("POST", pattern, std::move(handler), limits, std::move(refuse));
    }
    // A route whose answers come later, through the Responder.
    void routeLater(const std::string& method, const std::string& pattern, LaterHandler handler,
                    RouteLimits limits = {}, Refusal refuse = plainRefusal);
    void getLater(const std::string& pattern, LaterHandler handler, RouteLimits limits = {}) {
        routeLater("GET", pattern, std::move(handler), limits);
    }

    // Runs `call` on one of the server's threads `seconds` from now (while it serves).
    void after(double seconds, std::function<void()> call);
    // A call every answer waits for before it is sent (made once, before serving), also one given
    // later through a Responder (on the thread that gives it), except those of routes that only
    // read: the store makes the handler's writes durable there, so that an answer never
    // acknowledges a write a crash could still take back.
    void beforeEachAnswer(std::function<void()> call);

    // Listens on `host`:`port` (0: a free port). The port, or -1 with the reason in `error`
    // ("in use" when another program listens there: the port is never shared).
    int bindTo(const std::string& host, int port, std::string* error = nullptr);
    // Serves on the calling thread and `threads` - 1 more until shutdown().
    void serve();
    // Stops serving: no new connections; connections waiting for a request are closed, answers
    // being written are finished; serve() returns.
    void shutdown();

    const ServerLimits& limits() const { return limits_; }

    struct Core;

private:
    ServerLimits limits_;
    std::shared_ptr<Core> core_;
};

}  // namespace cloud
