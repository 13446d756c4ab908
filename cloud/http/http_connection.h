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
#include <boost/beast/http/serializer.hpp>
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

#include "handler_turns.h"
#include "http_holdings.h"
#include "http_server.h"

namespace cloud {

class Connection;

struct Responder::State {
    std::atomic<bool> done{false};
    // Hands the answer to its connection, with what to call when it does not reach the client.
    std::function<void(Response, std::function<void()>)> deliver;
    std::function<bool()> gone;  // whether the client has gone
    std::weak_ptr<Connection> connection;  // its connection, for what it holds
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
    double answerSeconds(const RouteLimits& route) const {
        return route.answerSeconds > 0 ? route.answerSeconds : limits.answerSeconds;
    }

    void accept();
    // Closes a connection so that a new one can take its place: the one that has waited longest
    // for a request (kept alive or not yet speaking) or throws away a refused body, or, when none
    // waits, the slowest of those on a request's head and those behind the least rate on a body
    // or an answer, or, when none is slow, the long poll or delayed answer held longest (a poll
    // answered as if its time were up), or, when none is held, the one busy longest on a body or
    // an answer its client takes, or on a request waiting for the threads aside; false when every
    // connection is handling a request on the server's threads.
    bool makeRoom();
    // Ends serving once no connection is alive; at `deadline`, cuts those left and gives them a
    // moment more to let go of their work (`cut`: they were cut).
    void endWhenQuiet(std::chrono::steady_clock::time_point deadline, bool cut = false);
    // A live connection, known so that shutdown and makeRoom reach it. Its plain pointer is read
    // only under `lock`: a connection that ends waits for the lock in its destructor to forget
    // itself, so that what it is doing can be read meanwhile without holding it.
    struct Tracked {
        Connection* connection;
        std::weak_ptr<Connection> held;
    };
    // Keeps a live connection known; its place in the list.
    std::list<Tracked>::iterator track(const std::shared_ptr<Connection>& connection);
    void forget(std::list<Tracked>::iterator position);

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
    // New connections are taken on a thread of their own, ahead of any other work: a crowd
    // keeping every other thread busy (reconnecting, or asking for large answers) never leaves
    // an ordinary client's connect waiting in the listening socket's queue.
    boost::asio::io_context acceptContext{1};
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> accepting{acceptContext.get_executor()};
    boost::asio::ip::tcp::acceptor acceptor;
    boost::asio::thread_pool aside;  // the routes that run aside
    // The turns of each context's thread at running handlers, and of the threads aside: taken
    // round-robin by client address, then by device (HandlerTurns), not first come first served.
    std::vector<std::unique_ptr<HandlerTurns>> turns;
    HandlerTurns asideTurns;
    // The turns of the thread of `context`.
    HandlerTurns& turnsOf(const boost::asio::execution_context& context);
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> open{0};   // connections whose sockets are open (the cap counts them)
    std::atomic<std::size_t> alive{0};  // connections not yet ended (closed, and their work let go)
    std::mutex lock;                    // of the two lists
    std::list<Tracked> connections;
    std::list<std::weak_ptr<boost::asio::steady_timer>> timers;  // of after()
    Holdings holdings{limits};  // what each device and address holds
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
    // The server stops, and could wait no longer: the connection closes, whatever it does.
    void cut();
    // Sends an answer given later (on the connection's strand); `undelivered` as
    // Responder::answer says.
    void answerLater(Response response, std::function<void()> undelivered = nullptr);
    // Whether its client closed its side of the connection, or the connection failed or was
    // closed. Any thread.
    bool clientGone() const;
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
    // While it reads a request's body or writes an answer (a flow): since the flow began, on the
    // steady clock's ticks; 0 otherwise. Any thread.
    Clock::rep flowSince() const { return flowSince_; }
    // How many seconds the flow is behind `leastRate` bytes a second at `now`: the time it lacks
    // of that rate for the bytes it moved, or, when longer, the time since it last moved one (a
    // flow that keeps moving is behind by the moment since its last piece); 0 when `leastRate`
    // is. Any thread.
    double flowBehind(Clock::time_point now, double leastRate) const;
    // Takes it as the one to close, when its flow began at `since` (the server's crowd is full
    // and it is the slowest): false when another took it first or that flow has ended.
    bool claimFlow(Clock::rep since) {
        if (!claim(flowSince_, since)) return false;
        claimedFlow_ = since;
        return true;
    }

    // While it holds a long poll (Responder::holdLongPoll): since when, on the steady clock's
    // ticks; 0 otherwise. Any thread.
    Clock::rep pollSince() const { return pollSince_; }
    // Takes it as the one to close, when its long poll was held since `since` (the server's crowd
    // is full, and none waits or is slow): false when another took it first or it was answered.
    bool claimPoll(Clock::rep since) {
        if (!claim(pollSince_, since)) return false;
        pollClaimed_ = true;
        return true;
    }

    // While its request waits for its turn on a handler thread, or waits for (or runs on) the
    // threads aside: since when, on the steady clock's ticks; 0 otherwise. Any thread.
    Clock::rep asideSince() const { return asideSince_; }
    // Takes it as the one to close, when its request began to wait for a turn or went aside at
    // `since` (the server's crowd is full and nothing else can go): false when another took it
    // first, its handler began on its own thread, or it was answered.
    bool claimAside(Clock::rep since) {
        if (!claim(asideSince_, since)) return false;
        asideClaimed_ = true;
        return true;
    }
    // Whether it throws away a refused body before closing. Any thread.
    bool draining() const { return draining_; }

    // Ends it to make room for a new one, once taken by claimIdle, claimHead, claimFlow,
    // claimPoll or claimAside: at once (reset, so that the system lets go of what it holds for
    // it) while it waits, drains, reads a head, is still in the flow it was taken in, holds a
    // delayed answer or waits aside (its request is then not run, or its answer dropped); a long
    // poll is answered as if its time were up, and ends after that answer; one that got further
    // meanwhile (its head read, its body read) ends after its answer.
    void makeRoom();

    // Holds its request as a long poll of `device`, as Responder::holdLongPoll says. On its strand.
    bool holdPoll(const std::string& device, std::function<void()> timeUp);
    // Whether `device` and its address have room for another answer, which then counts against
    // `device`, as Responder::roomForAnswers says. On its strand.
    bool roomForAnswers(const std::string& device);
    // Ends a long poll whose client has gone: the connection closes, and the poll is answered
    // through its timeUp (to nobody), so that its service forgets it. Any thread.
    void letGo();

private:
    enum class Phase { waiting, readingHead, reading, handling, writing, closed };
    using Serializer = boost::beast::http::response_serializer<boost::beast::http::string_body>;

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
    void readSomeBody();
    void bodyRead(boost::beast::error_code error);
    // The refusals made from the head alone; true when the request was refused.
    bool refusedBeforeBody();
    void refuse(int status, const std::string& why, bool bodyUnread);
    void handle();
    // Its request's turn on a handler thread has come.
    void runHandler();
    void send(Response response);
    void writeSome();
    // Looks, now and then while an answer is written, at what its client has taken of it: holds
    // it to the least rate by that, and ends it once the client has taken every byte (no further
    // request is read before), or cuts it.
    void watchAnswer();
    // Once the answer is written whole: its client's next bytes (its acknowledgement comes with
    // them) have it looked at again at once.
    void awaitClientBytes();
    // The answer's end: taken whole (no `error`), failed, or cut.
    void answered(boost::beast::error_code error);
    // The bytes of the answer the system holds that its client has not yet taken (sent and not
    // acknowledged, or not yet sent).
    std::size_t untaken() const;
    // Counts what the client has taken of the answer so far, `left` of it still with the system.
    void noteTaken(std::size_t left);
    // The answer's bytes no longer count against its device and address.
    void releaseAnswer();
    // The long poll it held, if any, no longer counts; its timeUp is dropped.
    void releasePoll();
    // Whether a close resets the connection (dropping what was not sent) rather than ending it.
    void resetOnClose(bool reset);
    void sent(boost::beast::error_code error);
    // A body's or an answer's bytes: begun, moved, ended.
    void startFlow();
    void moved(std::size_t bytes);
    void endFlow();
    // When the flow's next read or write must be done by: within the least rate's grace (from its
    // start, for the bytes it has moved, and from when it last moved one) and by `latest`, its
    // request's or answer's time.
    Clock::time_point flowDeadline(Clock::time_point latest) const;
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
    std::shared_ptr<boost::beast::http::response<boost::beast::http::string_body>> outgoing_;  // the answer being written
    std::optional<Serializer> serializer_;                    // of outgoing_
    Clock::time_point answerBy_{};                            // the answer's time is up
    std::function<void()> undelivered_;  // called when the answer being written does not reach the client
    Clock::time_point flowStart_{};      // of the body being read or the answer being written
    bool inFlow_ = false;
    std::size_t drained_ = 0;         // bytes thrown away after a refusal
    std::string remote_;
    std::list<HttpServer::Core::Tracked>::iterator position_;  // in the server's list
    bool tracked_ = false;
    std::atomic<Clock::rep> idleSince_{0};
    std::atomic<Clock::rep> headSince_{0};
    std::atomic<Clock::rep> flowSince_{0};
    std::atomic<Clock::rep> flowMovedLast_{0};  // when the flow last moved a byte
    std::atomic<std::uint64_t> flowMoved_{0};   // its bytes so far
    std::atomic<Clock::rep> claimedFlow_{0};    // the start of the flow it was taken in
    std::atomic<int> descriptor_{-1};  // the socket's, while open: asked by other threads
    std::atomic<bool> taken_{false};   // to make room (its end is on its way)
    bool counted_ = true;              // among the server's open connections
    // The answer being written: the device it counts against (Responder::roomForAnswers), its
    // bytes as counted, and those written into the system's buffer so far.
    std::string device_;
    std::size_t answerHeld_ = 0;
    std::uint64_t written_ = 0;
    bool answering_ = false;  // from send() to sent()
    bool writing_ = false;    // a piece of it is being written
    bool writeDone_ = false;  // it is written whole into the system's buffer
    std::uint64_t answers_ = 0;  // answers begun: a look due for an earlier one does nothing
    std::optional<boost::asio::steady_timer> pause_;  // between looks at what the client has taken
    Clock::duration pauseStep_{};
    // The long poll it holds: counted (Holdings), answered as if its time were up by timeUp_.
    bool pollHeld_ = false;
    std::function<void()> timeUp_;
    std::atomic<Clock::rep> pollSince_{0};
    std::atomic<bool> pollClaimed_{false};
    // Its request waits for a handler's turn, or went aside (0: neither).
    std::atomic<Clock::rep> asideSince_{0};
    std::atomic<bool> asideClaimed_{false};
    std::string turnDevice_;  // the device its request's turns are taken for (namedCredential)
    std::atomic<bool> draining_{false};      // throwing away a refused body
};

}  // namespace cloud
