// Inside vantoro-cloud's HTTP server (http_server.h): what the server shares with its connections
// (the routes, the limits, the I/O contexts), and one client connection, which reads requests as
// their bytes come, holds each to its route's limits, runs its handler and writes the answer,
// all on the one thread of its I/O context, so that no two of its steps run at once.
#pragma once
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/string_body.hpp>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "http_server.h"

namespace cloud {

class Connection;

struct Responder::State {
    std::atomic<bool> done{false};
    std::function<void(Response)> deliver;  // hands the answer to its connection
};

struct HttpServer::Core : std::enable_shared_from_this<HttpServer::Core> {
    struct Route {
        std::string method;
        std::regex pattern;
        HttpServer::Handler handler;     // or
        HttpServer::LaterHandler later;  // for answers given later
        RouteLimits limits;
        Refusal refuse;
    };

    explicit Core(const ServerLimits& serverLimits);

    // The route that takes `method` (HEAD as GET) and `path`, its groups in `matches`; the
    // fallback (no handler) when none does.
    const Route& find(const std::string& method, const std::string& path, std::vector<std::string>& matches) const;
    double readSeconds(const RouteLimits& route) const { return route.readSeconds > 0 ? route.readSeconds : limits.readSeconds; }

    void accept();
    // Closes a connection so that a new one can take its place: the one that has waited longest
    // for a request (kept alive or not yet speaking), or, when none waits, the one that has spent
    // longest on a request's head it has not finished; false when there is neither.
    bool makeRoom();
    // Ends serving once no connection is left, or at `deadline`.
    void endWhenQuiet(std::chrono::steady_clock::time_point deadline);
    // Keeps a live connection known, so that shutdown reaches it; its place in the list.
    std::list<std::weak_ptr<Connection>>::iterator track(const std::shared_ptr<Connection>& connection);
    void forget(std::list<std::weak_ptr<Connection>>::iterator position);

    ServerLimits limits;
    std::function<void()> beforeAnswer;  // HttpServer::beforeEachAnswer
    std::vector<Route> routes;
    Route fallback;
    // One I/O context a thread: a connection stays on the thread it was given, so that its steps
    // never wait to be handed to another thread. The first also takes new connections and runs
    // the timers.
    std::vector<std::unique_ptr<boost::asio::io_context>> contexts;
    std::vector<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> busy;
    std::atomic<std::size_t> nextContext{0};
    boost::asio::io_context& first() { return *contexts.front(); }
    boost::asio::ip::tcp::acceptor acceptor;
    boost::asio::thread_pool aside;  // the routes that run aside
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> open{0};  // connections
    std::mutex lock;                    // of the two lists
    std::list<std::weak_ptr<Connection>> connections;
    std::list<std::weak_ptr<boost::asio::steady_timer>> timers;  // of after()
};

class Connection : public std::enable_shared_from_this<Connection> {
public:
    using Clock = std::chrono::steady_clock;

    Connection(boost::asio::ip::tcp::socket socket, std::shared_ptr<HttpServer::Core> core);
    ~Connection();

    // Starts reading; the connection keeps itself alive while it has work pending.
    void start();
    // The server stops: a connection waiting for a request closes; one answering closes after
    // its answer.
    void stop();
    // Sends an answer given later (on the connection's strand).
    void answerLater(Response response);
    // When it waits for a request (kept alive, or not yet speaking: since the server took it):
    // since when, on the steady clock's ticks; 0 while it reads, answers or has closed. Any thread.
    Clock::rep idleSince() const { return idleSince_; }
    // Takes it as the one to close, when it is idle since `since` (the server's crowd is full):
    // false when another took it first or it has spoken meanwhile. Any thread.
    bool claimIdle(Clock::rep since) { return claim(idleSince_, since); }
    // Whether bytes its client sent wait to be read: a connection that waits with them is
    // speaking, its read not yet run (a busy server may run it late). Any thread.
    bool speaking() const;
    // While it reads a request's head: since its first byte (the connection's first request:
    // since the server took it), on the steady clock's ticks; 0 otherwise. Any thread.
    Clock::rep headSince() const { return headSince_; }
    // Takes it as the one to close, when it has read a head since `since` (the server's crowd is
    // full and none waits): false when another took it first or its head has come meanwhile.
    bool claimHead(Clock::rep since) { return claim(headSince_, since); }

    // Ends it to make room for a new one, once taken by claimIdle or claimHead: at once while it
    // waits or reads a head; one that got further meanwhile (its head read) ends after its answer.
    void makeRoom();

private:
    enum class Phase { waiting, readingHead, reading, handling, writing, closed };

    // Taken to make room: it is no longer counted as waiting or on its head.
    bool claim(std::atomic<Clock::rep>& since, Clock::rep expected) {
        if (!since.compare_exchange_strong(expected, 0)) return false;
        taken_ = true;
        return true;
    }

    void awaitRequest();
    void readHead();
    void headRead(boost::beast::error_code error);
    void readBody();
    void bodyRead(boost::beast::error_code error);
    // The refusals made from the head alone; true when the request was refused.
    bool refusedBeforeBody();
    void refuse(int status, const std::string& why, bool bodyUnread);
    void handle();
    void send(Response response);
    void sent(boost::beast::error_code error);
    // Throws away what the client still sends for a short while, so that an answer sent before
    // its body was read reaches it before the connection closes; then closes.
    void drainAndClose();
    void drainSome();
    void close();
    // The request as the services see it, from the parsed head.
    void takeHead();

    std::shared_ptr<HttpServer::Core> core_;
    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
    std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
    Phase phase_ = Phase::waiting;
    const HttpServer::Core::Route* route_ = nullptr;
    Request request_;
    Clock::time_point firstByte_{};
    Clock::time_point accepted_ = Clock::now();  // made as the server takes the connection
    bool firstRequest_ = true;
    bool closeAfter_ = false;  // the connection ends after this answer
    bool bodyUnread_ = false;  // the answer goes out before the body was read
    bool head_ = false;        // a HEAD request: the answer goes without its body
    bool large_ = false;       // the request was large: memory is given back after it
    std::shared_ptr<void> outgoing_;  // the answer being written
    std::size_t drained_ = 0;         // bytes thrown away after a refusal
    std::string remote_;
    std::list<std::weak_ptr<Connection>>::iterator position_;  // in the server's list
    bool tracked_ = false;
    std::atomic<Clock::rep> idleSince_{0};
    std::atomic<Clock::rep> headSince_{0};
    std::atomic<int> descriptor_{-1};  // the socket's, while open: asked by other threads
    std::atomic<bool> taken_{false};   // to make room (its end is on its way)
};

}  // namespace cloud
