/*
 * Serves each accepted connection on a worker thread of httplib's pool, one request after another,
 * under limits of size, time and connections per address. process_and_close_socket counts the
 * connection in, wraps its socket in a ConnectionStream and runs the request loop; the library's
 * hooks reach that loop's state through the thread-local current_. For each request, setUp picks
 * the route and sets the body's budget, refusedBeforeBody judges the headers, and the reader in
 * post() bounds the body as it comes. Routes are kept without a lock, so they must be declared
 * before serving starts.
 */
#include "http_server.h"

#include <poll.h>
#include <strings.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

#include "connection_stream.h"

namespace cloud {

namespace {

using Clock = ConnectionStream::Clock;

// Chunked coding may spend several bytes of framing on each byte of body.
std::size_t chunkedBudget(std::size_t bodyBytes) { return 2 * bodyBytes + 64 * 1024; }

// Only the single coding counts, in any case of letters: "gzip, chunked" is not chunked here and
// is refused as another transfer coding.
bool isChunked(const httplib::Request& request) {
    return strcasecmp(request.get_header_value("Transfer-Encoding").c_str(), "chunked") == 0;
}

// Methods whose body httplib reads.
bool carriesBody(const std::string& method) {
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE" || method == "PRI";
}

// The length when the whole value is a decimal number that fits; nothing when it is missing,
// empty, signed, too large or followed by anything, as in "12abc". Callers tell a missing header
// from a malformed one with has_header.
std::optional<std::size_t> contentLength(const httplib::Request& request) {
    const std::string text = request.get_header_value("Content-Length");
    std::size_t length = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return length;
}

// What the client asked for in Content-Encoding: none, an inflatable one, or another.
enum class Coding { none, inflatable, unknown };
Coding codingOf(const httplib::Request& request) {
    const std::string coding = request.get_header_value("Content-Encoding");
    if (coding.empty() || strcasecmp(coding.c_str(), "identity") == 0) return Coding::none;
    // httplib inflates exactly these two (and takes any name holding "br" for brotli).
    if (coding == "gzip" || coding == "deflate") return Coding::inflatable;
    // Another spelling such as "GZIP" ends here too, as the comparison above minds case.
    return Coding::unknown;
}

// The cast is needed because fractional seconds do not convert to the clock's whole ticks by
// themselves; what is less than a tick is cut off.
Clock::time_point after(Clock::time_point start, double seconds) {
    return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Answers without the library, as no request has been read yet. The Content-Length of 39 counts
// the last sentence with its line end, so the two must be changed together. The send neither
// blocks the worker nor raises SIGPIPE when the client has already gone.
void refuseConnection(int socket) {
    static const char kAnswer[] =
        "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 39\r\n"
        "Retry-After: 1\r\nConnection: close\r\n\r\ntoo many connections from your address\n";
    (void)::send(socket, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    // What the client sends meanwhile is read and dropped for a moment, so that closing does not
    // reset the connection before it reads the answer.
    ::shutdown(socket, SHUT_WR);
    // Each round waits up to 20 ms for more bytes; silence for that long, the client's end of
    // stream or an error ends the loop.
    char buffer[4096];
    pollfd ready{socket, POLLIN, 0};
    while (::poll(&ready, 1, 20) > 0 && ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
}

}  // namespace

// The request a worker thread is serving.
struct HttpServer::Exchange {
    ConnectionStream* stream = nullptr;
    Clock::time_point start;
    // Null until setUp has run for the current request.
    const Route* route = nullptr;
    bool closeAfter = false;  // the connection ends after this answer
    bool bodyUnread = false;  // the answer went out before the body was read
};

// Set only while process_and_close_socket serves a connection on this thread; null otherwise,
// which the hooks check for.
thread_local HttpServer::Exchange* HttpServer::current_ = nullptr;

void plainRefusal(const httplib::Request&, httplib::Response& answer, int status, const std::string& why) {
    answer.status = status;
    answer.set_content(why + "\n", "text/plain");
}

// Installs the hooks that hold the library to the limits. The fallback route matches any path and
// carries the server's default limits, so each request has a route, declared or not.
HttpServer::HttpServer(ServerLimits limits)
    : limits_(limits), fallback_{"", std::regex(".*"), limits.route, plainRefusal} {
    stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const std::size_t threads = limits_.threads;
    new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // High enough that idle time and closeAfter, not a count of requests, decide when a connection
    // ends.
    set_keep_alive_max_count(1000000);
    // An answer's head and body are written apart: without this, the body of an answer on a
    // kept-alive connection waits for the client's delayed acknowledgement.
    set_tcp_nodelay(true);

    // A client that sent "Expect: 100-continue" holds its body back until told to go on: 100 lets
    // it send, another status is the final answer. The same check runs again before routing, which
    // also covers clients that did not ask.
    set_expect_100_continue_handler([this](const httplib::Request& request, httplib::Response& answer) {
        return refusedBeforeBody(request, answer) ? answer.status : 100;
    });
    set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& answer) {
        return refusedBeforeBody(request, answer) ? HandlerResponse::Handled : HandlerResponse::Unhandled;
    });
    // The library offers to keep every connection alive; one that closes after its answer says so alone.
    set_post_routing_handler([](const httplib::Request&, httplib::Response& answer) {
        if (answer.get_header_value("Connection") == "close") answer.headers.erase("Keep-Alive");
    });
    set_exception_handler([this](const httplib::Request& request, httplib::Response& answer,
                                          std::exception_ptr failure) {
        std::string what = "unknown failure";
        // Rethrowing is the way to reach the text inside an exception_ptr; what is not a
        // std::exception keeps "unknown failure". The text goes to the log only, and the client
        // gets a fixed sentence.
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        std::fprintf(stderr, "vantoro-cloud: %s %s failed: %s\n", request.method.c_str(), request.path.c_str(),
                     what.c_str());
        // The failure is told in the route's own error shape, or the fallback's when no route was
        // chosen yet.
        const Route* route = current_ ? current_->route : nullptr;
        (route ? route->refuse : fallback_.refuse)(request, answer, 500, "The server failed to answer the request.");
    });
}

HttpServer::~HttpServer() {
    if (stop_ >= 0) ::close(stop_);
}

// Appends, and routeFor takes the first match, so a narrow pattern must be declared before a wider
// one that covers it. A malformed pattern throws std::regex_error here.
void HttpServer::limit(const std::string& method, const std::string& pattern, RouteLimits limits, Refusal refuse) {
    routes_.push_back({method, std::regex(pattern), limits, std::move(refuse)});
}

// Registers the route twice: in routes_, for the checks made from the head, and with httplib, for
// the handler. Taking a ContentReader keeps the library from reading the body itself, so that the
// bound is applied while bytes arrive.
void HttpServer::post(const std::string& pattern, RouteLimits limits, Refusal refuse, Handler handler) {
    limit("POST", pattern, limits, refuse);
    Post(pattern, [limits, refuse, handler = std::move(handler)](const httplib::Request& request,
                                                                 httplib::Response& answer,
                                                                 const httplib::ContentReader& reader) {
        auto* exchange = current_;
        const auto refused = [&](int status, const std::string& why) {
            if (exchange) exchange->closeAfter = true;
            answer.set_header("Connection", "close");
            refuse(request, answer, status, why);
        };
        // Refused before the reader is called, so the body still lies unread and is drained before
        // the connection closes.
        if (request.is_multipart_form_data()) {
            if (exchange) exchange->bodyUnread = true;
            return refused(415, "This address takes no multipart bodies.");
        }
        const bool inflating = codingOf(request) == Coding::inflatable;
        const std::size_t most = inflating ? limits.inflatedBytes : limits.bodyBytes;
        std::string body;
        // Reserves what the client declared, but no more than the bound. An inflated size is not
        // known beforehand, and a chunked body declares none, which gives 0.
        if (!inflating) body.reserve(std::min(most, contentLength(request).value_or(0)));
        bool overLimit = false;
        const bool read = reader([&](const char* data, std::size_t size) {
            // Written as a subtraction so that it cannot overflow: body.size() never passes
            // `most`. With a bound of 65536 and 65000 bytes held, a piece of 536 still fits and
            // one of 537 is refused.
            if (size > most - body.size()) {
                overLimit = true;
                return false;
            }
            body.append(data, size);
            return true;
        });
        // Checked before `read`, because stopping the reader makes it report failure as well, and
        // the client would be told 400 instead of 413.
        if (overLimit) {
            if (exchange) exchange->bodyUnread = true;
            return refused(413, "The request's body is larger than the " + std::to_string(most) + " bytes" +
                                    (inflating ? " it may inflate to." : " this address takes."));
        }
        if (!read) return refused(400, "The request's body could not be read.");
        // The library hands a content-reading route its request as const, though the request is
        // the connection's own object: the body read here is put where every handler reads it.
        const_cast<httplib::Request&>(request).body = std::move(body);
        handler(request, answer);
    });
}

// The reference points into routes_ and an Exchange keeps its address, so adding a route while
// requests are served could leave it dangling.
const HttpServer::Route& HttpServer::routeFor(const httplib::Request& request) const {
    for (const Route& route : routes_)
        if (route.method == request.method && std::regex_match(request.path, route.path)) return route;
    return fallback_;
}

double HttpServer::readSeconds(const RouteLimits& limits) const {
    return limits.readSeconds > 0 ? limits.readSeconds : limits_.readSeconds;
}

// Gives the stream the route's limits in place of the provisional ones. A length that is malformed
// or over the bound leaves the budget at 0, as refusedBeforeBody turns such a request away. A
// chunked body under the default 65536 bytes gets 196608 to leave room for framing. The deadline
// runs from the request's start, so time spent on the head is taken from the body's.
void HttpServer::setUp(Exchange& exchange, const httplib::Request& request) const {
    exchange.route = &routeFor(request);
    const RouteLimits& limits = exchange.route->limits;
    std::size_t body = 0;
    if (isChunked(request)) {
        body = chunkedBudget(limits.bodyBytes);
    } else if (const auto length = contentLength(request); length && *length <= limits.bodyBytes) {
        body = *length;
    }
    exchange.stream->beginBody(body, after(exchange.start, readSeconds(limits)), limits.answerSeconds);
}

bool HttpServer::refusedBeforeBody(const httplib::Request& request, httplib::Response& answer) const {
    auto* exchange = current_;
    const Route& route = exchange && exchange->route ? *exchange->route : routeFor(request);
    const bool chunked = isChunked(request);
    const bool hasLength = request.has_header("Content-Length");
    const auto length = contentLength(request);
    // A malformed length counts as a body, since bytes may follow that nobody can measure.
    const bool sendsBody = chunked || (length && *length > 0) || (hasLength && !length);
    std::optional<std::pair<int, std::string>> refusal;
    if (!carriesBody(request.method)) {
        // Its body would be left unread and taken for the next request: answer, then close.
        if (sendsBody && exchange) exchange->closeAfter = exchange->bodyUnread = true;
        return false;
    }
    // The first fault found is the one answered. DELETE may come without a length, as it often has
    // no body, while the other methods here must state one or be chunked.
    if (request.has_header("Transfer-Encoding") && !chunked) {
        refusal.emplace(400, "The only transfer coding taken is chunked.");
    } else if (hasLength && !length) {
        refusal.emplace(400, "Content-Length is not a number of bytes.");
    } else if (!hasLength && !chunked && request.method != "DELETE") {
        refusal.emplace(411, "The request must say its body's length in Content-Length.");
    } else if (length && *length > route.limits.bodyBytes) {
        refusal.emplace(413, "The request's body of " + std::to_string(*length) + " bytes is larger than the " +
                                 std::to_string(route.limits.bodyBytes) + " bytes this address takes.");
    } else if (const Coding coding = codingOf(request);
               coding == Coding::unknown || (coding == Coding::inflatable && route.limits.inflatedBytes == 0)) {
        refusal.emplace(415, "This address takes no body in Content-Encoding " +
                                 request.get_header_value("Content-Encoding") + ".");
    }
    if (!refusal) return false;
    if (exchange) {
        exchange->closeAfter = true;
        // With neither a length nor chunked coding there is nothing to drain.
        exchange->bodyUnread = sendsBody;
    }
    answer.set_header("Connection", "close");
    route.refuse(request, answer, refusal->first, refusal->second);
    return true;
}

// Each true must be matched by one leave() with the same address, or the address loses a place for
// good.
bool HttpServer::admit(const std::string& address) {
    std::lock_guard lock(connectionsLock_);
    std::size_t& open = connections_[address];
    if (open >= limits_.connectionsPerAddress) return false;
    ++open;
    return true;
}

// The entry goes with its last connection, so the map holds only addresses that are connected now.
void HttpServer::leave(const std::string& address) {
    std::lock_guard lock(connectionsLock_);
    if (auto it = connections_.find(address); it != connections_.end() && --it->second == 0) connections_.erase(it);
}

int HttpServer::bindTo(const std::string& host, int port) {
    const int bound = port == 0 ? bind_to_any_port(host) : (bind_to_port(host, port) ? port : -1);
    if (bound <= 0) return -1;
    // Listening again on a listening socket only changes its backlog.
    if (::listen(svr_sock_, SOMAXCONN) != 0) return -1;
    return bound;
}

// Raises the eventfd, which wakes waiting connections, then has the library stop listening. The
// odd (void)! quiets the compiler's warning about an unused result, which a plain cast does not do
// with GCC.
void HttpServer::shutdown() {
    const std::uint64_t one = 1;
    if (stop_ >= 0) (void)!::write(stop_, &one, sizeof one);
    stop();
}

// Owns the socket from here on and closes it on both ways out. A refused connection was never
// counted, so it returns without leave().
bool HttpServer::process_and_close_socket(socket_t sock) {
    const std::string address = peerAddress(sock);
    if (!admit(address)) {
        refuseConnection(sock);
        ::close(sock);
        return false;
    }
    ConnectionStream stream(sock, stop_);
    Exchange exchange;
    exchange.stream = &stream;
    current_ = &exchange;
    bool served = true;
    for (std::size_t count = 0; served && count < keep_alive_max_count_; ++count) {
        // The library marks its listening socket invalid when it stops, so a busy connection takes
        // no further request after its current answer.
        if (svr_sock_ == INVALID_SOCKET || !stream.awaitRequest(limits_.idleSeconds)) break;
        exchange.start = Clock::now();
        // Cleared for each request, or one that fails before setUp would be judged by the route of
        // the request before it.
        exchange.route = nullptr;
        exchange.closeAfter = exchange.bodyUnread = false;
        // The route is not known until the head is read, so the server's own times hold until
        // setUp replaces them.
        stream.beginRequest(after(exchange.start, limits_.readSeconds), limits_.headBytes,
                            limits_.route.answerSeconds);
        bool clientCloses = false;
        served = process_request(stream, false, clientCloses,
                                 [this, &exchange](httplib::Request& request) { setUp(exchange, request); });
        if (clientCloses || exchange.closeAfter || stream.failed()) break;
    }
    if (exchange.bodyUnread && !stream.failed()) stream.drain();
    // `exchange` lives on this stack while the pool's thread goes on to other connections: the
    // pointer must not outlast it.
    current_ = nullptr;
    leave(address);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
}

}  // namespace cloud
