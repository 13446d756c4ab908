#include "http_server.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "http_connection.h"

namespace cloud {

namespace asio = boost::asio;

namespace {

// How long a stopping server gives the answers being written before it ends.
constexpr auto kStopGrace = std::chrono::seconds(3);

}  // namespace

void plainRefusal(const Request&, Response& answer, int status, const std::string& why) {
    answer.status = status;
    answer.setContent(why + "\n", "text/plain");
}

void Responder::answer(Response response, std::function<void()> undelivered) const {
    if (state_->done.exchange(true)) return;
    auto deliver = std::move(state_->deliver);
    state_->deliver = nullptr;
    if (deliver) deliver(std::move(response), std::move(undelivered));
}

bool Responder::answered() const { return state_->done; }

bool Responder::gone() const { return state_->gone && state_->gone(); }

bool Responder::holdLongPoll(const std::string& device, std::function<void()> timeUp) const {
    const auto connection = state_->connection.lock();
    return connection && connection->holdPoll(device, std::move(timeUp));
}

bool Responder::roomForAnswers(const std::string& device) const {
    const auto connection = state_->connection.lock();
    return !connection || connection->roomForAnswers(device);
}

namespace {

std::vector<std::unique_ptr<asio::io_context>> contextsFor(std::size_t threads) {
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    for (std::size_t i = 0; i < std::max<std::size_t>(threads, 1); ++i)
        contexts.push_back(std::make_unique<asio::io_context>(1));
    return contexts;
}

}  // namespace

HttpServer::Core::Core(const ServerLimits& serverLimits)
    : limits(serverLimits),
      fallback{"", std::regex(".*"), nullptr, nullptr, serverLimits.route, plainRefusal},
      contexts(contextsFor(serverLimits.threads)),
      acceptor(acceptContext),
      aside(serverLimits.asideThreads),
      asideTurns(serverLimits.asideThreads, [this](HandlerTurns::Job job) { asio::post(aside, std::move(job)); }) {
    for (auto& context : contexts) {
        busy.push_back(asio::make_work_guard(*context));
        turns.push_back(std::make_unique<HandlerTurns>(
            1, [on = context.get()](HandlerTurns::Job job) { asio::post(*on, std::move(job)); }));
    }
}

HandlerTurns& HttpServer::Core::turnsOf(const asio::execution_context& context) {
    for (std::size_t i = 0; i < contexts.size(); ++i)
        if (static_cast<const asio::execution_context*>(contexts[i].get()) == &context) return *turns[i];
    return *turns.front();
}

const HttpServer::Core::Route& HttpServer::Core::find(const std::string& method, const std::string& path,
                                                      std::vector<std::string>& matches) const {
    const std::string& wanted = method == "HEAD" ? std::string("GET") : method;
    std::smatch found;
    for (const Route& route : routes) {
        if (route.method != wanted || !std::regex_match(path, found, route.pattern)) continue;
        matches.assign(found.begin(), found.end());
        return route;
    }
    matches = {path};
    return fallback;
}

std::list<HttpServer::Core::Tracked>::iterator HttpServer::Core::track(const std::shared_ptr<Connection>& connection) {
    std::lock_guard guard(lock);
    return connections.insert(connections.end(), {connection.get(), connection});
}

void HttpServer::Core::forget(std::list<Tracked>::iterator position) {
    std::lock_guard guard(lock);
    connections.erase(position);
}

void HttpServer::Core::endWhenQuiet(std::chrono::steady_clock::time_point deadline, bool cut) {
    const bool over = std::chrono::steady_clock::now() >= deadline;
    if (alive == 0 || (over && cut)) {
        acceptContext.stop();
        for (auto& context : contexts) context->stop();
        return;
    }
    if (over) {
        // What did not end in time (an answer its client does not take) is cut, so that every
        // connection lets go of its work before the server ends.
        std::vector<std::shared_ptr<Connection>> left;
        {
            std::lock_guard guard(lock);
            for (auto& tracked : connections)
                if (auto connection = tracked.held.lock()) left.push_back(std::move(connection));
        }
        for (auto& connection : left) connection->cut();
        deadline = std::chrono::steady_clock::now() + kStopGrace;
        cut = true;
    }
    auto pause = std::make_shared<asio::steady_timer>(first(), std::chrono::milliseconds(20));
    pause->async_wait([self = shared_from_this(), pause, deadline, cut](boost::system::error_code) {
        self->endWhenQuiet(deadline, cut);
    });
}

void HttpServer::Core::accept() {
    auto& context = *contexts[nextContext++ % contexts.size()];
    acceptor.async_accept(context, [this](boost::system::error_code error, asio::ip::tcp::socket socket) {
        if (stopping || !acceptor.is_open()) return;
        if (error) {
            // Out of descriptors, most likely: try again in a moment rather than spin.
            auto pause = std::make_shared<asio::steady_timer>(acceptContext, std::chrono::milliseconds(100));
            pause->async_wait([this, pause](boost::system::error_code) { accept(); });
            return;
        }
        if (open >= limits.connections && !makeRoom()) {
            boost::system::error_code ignored;
            socket.close(ignored);
        } else {
            ++open;
            ++alive;
            auto connection = std::make_shared<Connection>(std::move(socket), shared_from_this());
            connection->start();
        }
        accept();
    });
}

bool HttpServer::Core::makeRoom() {
    // A few tries: the one found may speak (or finish its head), or end, before it is taken.
    for (int attempt = 0; attempt < 3; ++attempt) {
        using Rep = Connection::Clock::rep;
        // The one to close, what it was taken as and since when.
        enum class As { idle, head, flow, poll, aside };
        std::shared_ptr<Connection> chosen;
        As as = As::idle;
        Rep since = 0;
        bool any = false;  // one that can be closed
        {
            // Looked at through the plain pointers (see Tracked): with thousands of connections
            // busy on other threads, holding each for a moment would cost more than the look.
            std::lock_guard guard(lock);
            std::vector<std::pair<Rep, const Tracked*>> waiting;  // since when, which
            // The slowest: the one furthest behind, on a head (behind since it began) or behind
            // the least rate on a body or an answer.
            const Tracked* slowest = nullptr;
            As slowAs = As::head;
            Rep slowSince = 0;
            double furthest = 0;
            // The long poll (or delayed answer) held longest.
            const Tracked* oldestPoll = nullptr;
            Rep pollSince = 0;
            // Of the rest, the one busy longest: a body or an answer that keeps the least rate, or
            // a request waiting for (or on) the threads aside.
            const Tracked* oldestBusy = nullptr;
            As busyAs = As::flow;
            Rep busySince = 0;
            const auto now = Connection::Clock::now();
            for (const Tracked& tracked : connections) {
                const Connection& c = *tracked.connection;
                if (const Rep idle = c.idleSince(); idle != 0) waiting.emplace_back(idle, &tracked);
                if (const Rep poll = c.pollSince(); poll != 0 && (!oldestPoll || poll < pollSince)) {
                    oldestPoll = &tracked;
                    pollSince = poll;
                }
                if (const Rep aside = c.asideSince(); aside != 0 && (!oldestBusy || aside < busySince)) {
                    oldestBusy = &tracked;
                    busyAs = As::aside;
                    busySince = aside;
                }
                double behind = 0;
                As kind = As::head;
                Rep start = c.headSince();
                if (start != 0)
                    behind = std::chrono::duration<double>(now.time_since_epoch() - Connection::Clock::duration(start)).count();
                else if ((start = c.flowSince()) != 0) {
                    behind = c.flowBehind(now, limits.leastRate);
                    kind = As::flow;
                    if (behind <= 0 && (!oldestBusy || start < busySince)) {
                        oldestBusy = &tracked;
                        busyAs = As::flow;
                        busySince = start;
                    }
                }
                if (start != 0 && (kind == As::head || behind > 0) && (!slowest || behind > furthest)) {
                    slowest = &tracked;
                    slowAs = kind;
                    slowSince = start;
                    furthest = behind;
                }
            }
            // The one that has waited longest, unless its client has spoken meanwhile: then it
            // is on its head as soon as its read runs, and the next waits longer (when all that
            // wait have spoken and none is slow, the longest waiting still goes). One throwing
            // away a refused body waits for nothing.
            std::sort(waiting.begin(), waiting.end());
            auto idlest = std::find_if(waiting.begin(), waiting.end(), [](const auto& w) {
                return w.second->connection->draining() || !w.second->connection->speaking();
            });
            if (idlest == waiting.end() && !slowest) idlest = waiting.begin();
            const Tracked* found = slowest;
            if (idlest != waiting.end()) {
                found = idlest->second;
                since = idlest->first;
            } else if (slowest) {
                as = slowAs;
                since = slowSince;
            } else if (oldestPoll) {
                // Then the long polls, oldest first: answered as if their time were up.
                found = oldestPoll;
                as = As::poll;
                since = pollSince;
            } else if (oldestBusy) {
                // Then those busy longest: an answer not yet taken, a request aside.
                found = oldestBusy;
                as = busyAs;
                since = busySince;
            }
            any = found != nullptr;
            // Held from here: it may end as soon as the lock goes.
            if (found) chosen = found->held.lock();
        }
        if (!any) return false;
        if (!chosen) continue;
        const bool claimed = as == As::idle   ? chosen->claimIdle(since)
                             : as == As::head ? chosen->claimHead(since)
                             : as == As::flow ? chosen->claimFlow(since)
                             : as == As::poll ? chosen->claimPoll(since)
                                              : chosen->claimAside(since);
        if (!claimed) continue;
        chosen->makeRoom();
        return true;
    }
    return false;
}

HttpServer::HttpServer(ServerLimits limits) : limits_(limits), core_(std::make_shared<Core>(limits)) {}

HttpServer::~HttpServer() = default;

void HttpServer::route(const std::string& method, const std::string& pattern, Handler handler, RouteLimits limits,
                       Refusal refuse) {
    core_->routes.push_back({method, std::regex(pattern), std::move(handler), nullptr, limits, std::move(refuse)});
}

void HttpServer::routeLater(const std::string& method, const std::string& pattern, LaterHandler handler,
                            RouteLimits limits, Refusal refuse) {
    core_->routes.push_back({method, std::regex(pattern), nullptr, std::move(handler), limits, std::move(refuse)});
}

void HttpServer::after(double seconds, std::function<void()> call) {
    auto timer = std::make_shared<asio::steady_timer>(
        core_->first(), std::chrono::duration_cast<asio::steady_timer::duration>(std::chrono::duration<double>(seconds)));
    {
        std::lock_guard guard(core_->lock);
        core_->timers.remove_if([](const std::weak_ptr<asio::steady_timer>& t) { return t.expired(); });
        core_->timers.push_back(timer);
    }
    timer->async_wait([timer, call = std::move(call)](boost::system::error_code error) {
        if (!error) call();
    });
}

void HttpServer::beforeEachAnswer(std::function<void()> call) { core_->beforeAnswer = std::move(call); }

int HttpServer::bindTo(const std::string& host, int port, std::string* error) {
    boost::system::error_code failure;
    const auto address = asio::ip::make_address(host, failure);
    const asio::ip::tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
    auto& acceptor = core_->acceptor;
    if (!failure) acceptor.open(endpoint.protocol(), failure);
    // Reusing the address lets a restarted server listen at once; it never lets two listen on
    // one port (that would take SO_REUSEPORT, which is never set).
    if (!failure) acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), failure);
    if (!failure) acceptor.bind(endpoint, failure);
    if (!failure) acceptor.listen(asio::socket_base::max_listen_connections, failure);
    if (failure) {
        if (error) *error = failure == asio::error::address_in_use ? "in use" : failure.message();
        boost::system::error_code ignored;
        acceptor.close(ignored);
        return -1;
    }
    return acceptor.local_endpoint().port();
}

void HttpServer::serve() {
    asio::post(core_->acceptContext, [core = core_.get()] { core->accept(); });
    std::vector<std::thread> threads;
    threads.emplace_back([core = core_] { core->acceptContext.run(); });
    for (std::size_t i = 1; i < core_->contexts.size(); ++i)
        threads.emplace_back([context = core_->contexts[i].get()] { context->run(); });
    core_->first().run();
    for (auto& t : threads) t.join();
    core_->aside.join();
}

void HttpServer::shutdown() {
    if (core_->stopping.exchange(true)) return;
    // Not holding the core: this may never run once serving has ended (the acceptor then closes
    // with the core).
    asio::post(core_->acceptContext, [core = core_.get()] {
        boost::system::error_code ignored;
        core->acceptor.close(ignored);
    });
    asio::post(core_->first(), [core = core_] {
        // Taken out under the lock, stopped outside it: a connection that ends here forgets itself.
        std::vector<std::shared_ptr<Connection>> connections;
        std::vector<std::shared_ptr<asio::steady_timer>> timers;
        {
            std::lock_guard guard(core->lock);
            for (auto& tracked : core->connections)
                if (auto connection = tracked.held.lock()) connections.push_back(std::move(connection));
            for (auto& weak : core->timers)
                if (auto timer = weak.lock()) timers.push_back(std::move(timer));
        }
        for (auto& connection : connections) connection->stop();
        for (auto& timer : timers) timer->cancel();
        core->endWhenQuiet(std::chrono::steady_clock::now() + kStopGrace);
    });
}

}  // namespace cloud
