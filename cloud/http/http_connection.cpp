#include "http_connection.h"

#include <linux/sockios.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <strings.h>

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "common/cloud_http.h"
#include "platform/data/gzip.h"

namespace cloud {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

namespace {

// How long, and how much, a connection that refused a body throws away before closing.
constexpr auto kDrainTime = std::chrono::milliseconds(500);
constexpr std::size_t kDrainBytes = 1024 * 1024;
// A request at least this large gives its memory back to the system once answered.
constexpr std::size_t kLargeRequest = 1024 * 1024;
// What the system holds of an answer for its client (it counts twice that with its bookkeeping):
// left to itself it would grow a connection's buffer to megabytes, taken at once from an answer
// whose client never reads. What does not fit waits here, counted, until the client takes it.
constexpr int kSendBuffer = 64 * 1024;
// How often an answer written whole is looked at until its client has taken it: soon at first,
// then less often for a client that is slow to take it.
constexpr auto kFirstLook = std::chrono::milliseconds(1);
constexpr auto kLatestLook = std::chrono::milliseconds(128);

// What the client asked for in Content-Encoding: none, an inflatable one, or another.
enum class Coding { none, inflatable, unknown };
Coding codingOf(const Request& request) {
    const std::string coding = request.header("Content-Encoding");
    if (coding.empty() || strcasecmp(coding.c_str(), "identity") == 0) return Coding::none;
    if (strcasecmp(coding.c_str(), "gzip") == 0 || strcasecmp(coding.c_str(), "deflate") == 0)
        return Coding::inflatable;
    return Coding::unknown;
}

// Methods whose body is read.
bool carriesBody(const std::string& method) {
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

template <typename Duration>
Connection::Clock::duration after(Duration seconds) {
    return std::chrono::duration_cast<Connection::Clock::duration>(seconds);
}

Connection::Clock::duration seconds(double s) { return after(std::chrono::duration<double>(s)); }

}  // namespace

Connection::Connection(asio::ip::tcp::socket socket, std::shared_ptr<HttpServer::Core> core)
    : core_(std::move(core)), stream_(std::move(socket)) {
    beast::error_code ignored;
    const auto endpoint = stream_.socket().remote_endpoint(ignored);
    if (!ignored) remote_ = endpoint.address().to_string();
    stream_.socket().set_option(asio::ip::tcp::no_delay(true), ignored);
    stream_.socket().set_option(asio::socket_base::send_buffer_size(kSendBuffer), ignored);
    descriptor_ = stream_.socket().native_handle();
    // It waits for its first request from the moment the server took it, before its read has run
    // (on a busy server, a while): it can make room for a newer one from then on.
    idleSince_ = accepted_.time_since_epoch().count();
}

bool Connection::speaking() const {
    const int descriptor = descriptor_.load();
    int waiting = 0;
    return descriptor >= 0 && ::ioctl(descriptor, FIONREAD, &waiting) == 0 && waiting > 0;
}

bool Connection::clientGone() const {
    const int descriptor = descriptor_.load();
    if (descriptor < 0) return true;
    pollfd state{descriptor, POLLRDHUP, 0};
    return ::poll(&state, 1, 0) > 0 && (state.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

double Connection::flowBehind(Clock::time_point now, double leastRate) const {
    const Clock::rep since = flowSince_;
    if (since == 0 || leastRate <= 0) return 0;
    const double lacking = std::chrono::duration<double>(now - Clock::time_point(Clock::duration(since))).count() -
                           static_cast<double>(flowMoved_) / leastRate;
    const double still =
        std::chrono::duration<double>(now - Clock::time_point(Clock::duration(flowMovedLast_.load()))).count();
    return std::max(lacking, still);
}

Connection::~Connection() {
    releaseAnswer();
    core_->holdings.releasePoll(*this);
    if (counted_) --core_->open;
    --core_->alive;
    if (tracked_) core_->forget(position_);
}

void Connection::start() {
    position_ = core_->track(shared_from_this());
    tracked_ = true;
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->awaitRequest(); });
}

void Connection::stop() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] {
        self->closeAfter_ = true;
        // A delayed answer (held as a poll with nothing to answer early) is not waited for.
        if (self->phase_ == Phase::waiting || self->phase_ == Phase::readingHead || self->phase_ == Phase::reading ||
            (self->phase_ == Phase::handling && self->pollHeld_ && !self->timeUp_))
            self->close();
    });
}

void Connection::cut() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] { self->close(); });
}

void Connection::makeRoom() {
    asio::post(stream_.get_executor(), [self = shared_from_this()] {
        self->closeAfter_ = true;
        const bool inClaimedFlow = self->inFlow_ && self->claimedFlow_ == self->flowStart_.time_since_epoch().count();
        const bool handling = self->phase_ == Phase::handling;
        // A long poll taken is answered as if its time were up, and ends after that answer; a
        // delayed answer (a poll with nothing to answer early) ends now, as does a request aside.
        if (self->pollClaimed_ && handling)
            if (auto timeUp = std::exchange(self->timeUp_, nullptr)) return timeUp();
        if (self->phase_ == Phase::waiting || self->phase_ == Phase::readingHead || self->draining_ || inClaimedFlow ||
            (handling && (self->pollClaimed_ || self->asideClaimed_))) {
            self->resetOnClose(true);
            self->close();
        }
    });
}

bool Connection::holdPoll(const std::string& device, std::function<void()> timeUp) {
    if (phase_ != Phase::handling || !core_->holdings.holdPoll(*this, device, remote_)) return false;
    pollHeld_ = true;
    timeUp_ = std::move(timeUp);
    // One taken to make room meanwhile is not counted as holding a poll.
    if (!taken_) pollSince_ = Clock::now().time_since_epoch().count();
    return true;
}

bool Connection::roomForAnswers(const std::string& device) {
    device_ = device;
    return core_->holdings.roomForAnswers(device, remote_);
}

void Connection::letGo() {
    auto self = weak_from_this().lock();
    if (!self) return;  // it ends already
    const auto executor = stream_.get_executor();
    asio::post(executor, [self = std::move(self)] {
        self->pollHeld_ = false;  // no longer counted
        auto timeUp = std::exchange(self->timeUp_, nullptr);
        self->close();
        if (timeUp) timeUp();
    });
}

void Connection::releasePoll() {
    if (pollHeld_) core_->holdings.releasePoll(*this);
    pollHeld_ = false;
    pollSince_ = 0;
    timeUp_ = nullptr;
}

void Connection::close() {
    idleSince_ = 0;
    headSince_ = 0;
    flowSince_ = 0;
    asideSince_ = 0;
    draining_ = false;
    releasePoll();
    if (pause_) pause_->cancel();
    if (phase_ == Phase::closed) return;
    phase_ = Phase::closed;
    descriptor_ = -1;
    // Its place is free once its socket is closed (what it still has to let go of takes none).
    if (std::exchange(counted_, false)) --core_->open;
    beast::error_code ignored;
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    stream_.close();
}

// ---- Reading a request ----------------------------------------------------------------------

void Connection::awaitRequest() {
    if (core_->stopping || closeAfter_) return close();
    phase_ = Phase::waiting;
    request_ = Request();
    route_ = nullptr;
    device_.clear();
    bodyUnread_ = head_ = large_ = false;
    if (buffer_.size() > 0) {  // the next request came with the last one
        firstByte_ = Clock::now();
        return readHead();
    }
    stream_.expires_after(seconds(core_->limits.idleSeconds));
    // A client whose bytes are already here is speaking, not waiting: it is never taken for an
    // idle one in the moment before they are read. A new connection waits since it was taken (and
    // one taken to make room meanwhile is not made idle again).
    beast::error_code unknown;
    if (stream_.socket().available(unknown) > 0 && !unknown) {
        // On its head from now (or, the first, from when it was taken), also while its read has
        // taken the bytes and its handler has yet to run: one that speaks always counts as slow
        // or waiting, never as neither.
        idleSince_ = 0;
        if (!taken_) headSince_ = (firstRequest_ ? accepted_ : Clock::now()).time_since_epoch().count();
    } else if (!firstRequest_ && !taken_) {
        idleSince_ = Clock::now().time_since_epoch().count();
    }
    stream_.async_read_some(buffer_.prepare(4096), [self = shared_from_this()](beast::error_code error, std::size_t n) {
        self->idleSince_ = 0;
        // Closed meanwhile (to make room) after its bytes were read: it reads no more.
        if (error || n == 0 || self->phase_ == Phase::closed) return self->close();
        self->buffer_.commit(n);
        self->firstByte_ = Clock::now();
        self->readHead();
    });
}

void Connection::readHead() {
    phase_ = Phase::readingHead;
    // A connection's first head counts from when the server took the connection: connections are
    // taken in the order they came, while their first bytes may be read in another order on a
    // busy machine (and a client that held its connection before it spoke spent that time too).
    if (!taken_) headSince_ = (firstRequest_ ? accepted_ : firstByte_).time_since_epoch().count();
    firstRequest_ = false;
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(core_->limits.headBytes));
    // The body's bound is the route's, known once the head is read: none before, so that a body
    // too large is refused by the route's own words.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    stream_.expires_at(firstByte_ + seconds(core_->limits.readSeconds));
    http::async_read_header(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, std::size_t) {
        self->headRead(error);
    });
}

void Connection::takeHead() {
    const auto& head = parser_->get();
    request_.method = std::string(head.method_string());
    request_.target = std::string(head.target());
    request_.remoteAddress = remote_;
    for (const auto& field : head) request_.headers.emplace(std::string(field.name_string()), std::string(field.value()));
    const size_t question = request_.target.find('?');
    request_.path = percentDecoded(std::string_view(request_.target).substr(0, question), false);
    if (question != std::string::npos) parseQuery(std::string_view(request_.target).substr(question + 1), request_.params);
    head_ = request_.method == "HEAD";
    route_ = &core_->find(request_.method, request_.path, request_.matches);
}

void Connection::headRead(beast::error_code error) {
    headSince_ = 0;
    if (phase_ == Phase::readingHead) phase_ = Phase::reading;
    if (error == beast::error::timeout || error == http::error::end_of_stream || error == asio::error::eof ||
        error == asio::error::connection_reset || error == asio::error::operation_aborted || core_->stopping)
        return close();
    if (error) {
        // A head that cannot be read: answered when at least its request line was, else closed.
        if (parser_->get().method_string().empty()) return close();
        takeHead();
        if (error == http::error::header_limit) return refuse(431, "The request's head is too large.", true);
        if (error == http::error::bad_content_length)
            return refuse(400, "Content-Length is not a number of bytes.", true);
        return refuse(400, "The request is malformed: " + error.message() + ".", true);
    }
    takeHead();
    stream_.expires_at(firstByte_ + seconds(core_->readSeconds(route_->limits)));
    // HTTP/1.1 names the server in exactly one Host header (an HTTP/1.0 request may leave it out).
    if (const auto hosts = request_.headers.count("Host"); hosts > 1 || (hosts == 0 && parser_->get().version() >= 11))
        return refuse(400, "An HTTP/1.1 request names its server in one Host header.", true);
    if (request_.target.size() > core_->limits.targetBytes)
        return refuse(414, "The request's address is longer than " + std::to_string(core_->limits.targetBytes) +
                               " bytes; a long text goes in the body.",
                      true);
    if (refusedBeforeBody()) return;
    if (!carriesBody(request_.method) || parser_->is_done()) {
        // A body a GET carries would be taken for the next request: answer, then close.
        if (!parser_->is_done()) closeAfter_ = bodyUnread_ = true;
        return handle();
    }
    if (strcasecmp(request_.header("Expect").c_str(), "100-continue") == 0) {
        auto going = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
        http::async_write(stream_, *going, [self = shared_from_this(), going](beast::error_code error, std::size_t) {
            if (error) return self->close();
            self->readBody();
        });
        return;
    }
    readBody();
}

bool Connection::refusedBeforeBody() {
    // Transfer codings, in the order they were applied: chunked must come last (else the body's
    // end is unknown), and it is the only one applied here.
    std::vector<std::string> codings;
    for (auto [field, end] = request_.headers.equal_range("Transfer-Encoding"); field != end; ++field)
        for (std::string_view list = field->second; !list.empty();) {
            const size_t comma = list.find(',');
            std::string coding(list.substr(0, comma));
            list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
            coding.erase(0, coding.find_first_not_of(" \t"));
            coding.erase(coding.find_last_not_of(" \t") + 1);
            if (!coding.empty()) codings.push_back(std::move(coding));
        }
    const auto notChunked = std::find_if(codings.begin(), codings.end(),
                                         [](const std::string& c) { return strcasecmp(c.c_str(), "chunked") != 0; });
    if (!codings.empty() && !parser_->chunked()) {
        refuse(400, "A body's last transfer coding must be chunked.", true);
        return true;
    }
    if (notChunked != codings.end()) {
        refuse(501, "The transfer coding " + *notChunked + " is not applied here; only chunked is.", true);
        return true;
    }
    if (!carriesBody(request_.method)) return false;
    const auto& limits = route_->limits;
    const auto length = parser_->content_length();
    if (!length && !parser_->chunked() && request_.method != "DELETE")
        refuse(411, "The request must say its body's length in Content-Length.", true);
    else if (length && *length > limits.bodyBytes)
        refuse(413, "The request's body of " + std::to_string(*length) + " bytes is larger than the " +
                        std::to_string(limits.bodyBytes) + " bytes this address takes.",
               true);
    else if (const Coding coding = codingOf(request_);
             coding == Coding::unknown || (coding == Coding::inflatable && limits.inflatedBytes == 0))
        refuse(415, "This address takes no body in Content-Encoding " + request_.header("Content-Encoding") + ".", true);
    else if (request_.method == "POST" && request_.header("Content-Type").starts_with("multipart/form-data"))
        refuse(415, "This address takes no multipart bodies.", true);
    else
        return false;
    return true;
}

void Connection::readBody() {
    parser_->body_limit(route_->limits.bodyBytes);
    startFlow();
    readSomeBody();
}

void Connection::readSomeBody() {
    // Read piece by piece, each piece held to the least rate.
    stream_.expires_at(flowDeadline(firstByte_ + seconds(core_->readSeconds(route_->limits))));
    http::async_read_some(stream_, buffer_, *parser_, [self = shared_from_this()](beast::error_code error, std::size_t n) {
        self->moved(n);
        if (!error && !self->parser_->is_done()) return self->readSomeBody();
        self->endFlow();
        self->bodyRead(error);
    });
}

void Connection::startFlow() {
    flowStart_ = Clock::now();
    inFlow_ = true;
    flowMoved_ = 0;
    flowMovedLast_ = flowStart_.time_since_epoch().count();
    // One taken to make room is no longer counted in a flow.
    if (!taken_) flowSince_ = flowStart_.time_since_epoch().count();
}

void Connection::moved(std::size_t bytes) {
    if (bytes == 0) return;
    flowMoved_ += bytes;
    flowMovedLast_ = Clock::now().time_since_epoch().count();
}

void Connection::endFlow() {
    inFlow_ = false;
    flowSince_ = 0;
}

Connection::Clock::time_point Connection::flowDeadline(Clock::time_point latest) const {
    const double rate = core_->limits.leastRate;
    if (rate <= 0) return latest;
    const double grace = core_->limits.graceSeconds;
    const auto behind = flowStart_ + seconds(grace + static_cast<double>(flowMoved_) / rate);
    const auto still = Clock::time_point(Clock::duration(flowMovedLast_.load())) + seconds(grace);
    return std::min({latest, behind, still});
}

void Connection::bodyRead(beast::error_code error) {
    if (error == http::error::body_limit)
        return refuse(413, "The request's body is larger than the " + std::to_string(route_->limits.bodyBytes) +
                               " bytes this address takes.",
                      true);
    if (error == beast::error::timeout || core_->stopping) return close();
    if (error) {
        if (error == http::error::partial_message || error == asio::error::eof ||
            error == asio::error::connection_reset)
            return close();
        return refuse(400, "The request's body is malformed: " + error.message() + ".", true);
    }
    request_.body = std::move(parser_->get().body());
    large_ = request_.body.size() >= kLargeRequest;
    if (codingOf(request_) == Coding::inflatable) {
        const std::size_t most = route_->limits.inflatedBytes;
        bool overLimit = false;
        auto inflated = platform::inflateGzipOrZlib(request_.body, most, &overLimit);
        std::string().swap(request_.body);
        if (!inflated)
            return overLimit ? refuse(413, "The request's body is larger than the " + std::to_string(most) +
                                               " bytes it may inflate to.",
                                      false)
                             : refuse(400, "The request's body is not in its Content-Encoding.", false);
        request_.body = std::move(*inflated);
        request_.body.shrink_to_fit();
        large_ = large_ || request_.body.size() >= kLargeRequest;
    }
    if (request_.mediaType() == "application/x-www-form-urlencoded") parseQuery(request_.body, request_.params);
    handle();
}

// ---- Answering ------------------------------------------------------------------------------

void Connection::refuse(int status, const std::string& why, bool bodyUnread) {
    closeAfter_ = true;
    bodyUnread_ = bodyUnread;
    Response answer;
    const Refusal& refusal = route_ ? route_->refuse : core_->fallback.refuse;
    refusal(request_, answer, status, why);
    send(std::move(answer));
}

void Connection::handle() {
    phase_ = Phase::handling;
    stream_.expires_never();
    // Its handler waits for its turn on the connection's thread, taken round-robin by address and
    // device, so that no crowd's requests waiting before it make it wait longer; meanwhile it may
    // be closed to make room.
    turnDevice_ = namedCredential(request_.header("Authorization"));
    if (!taken_) asideSince_ = Clock::now().time_since_epoch().count();
    core_->turnsOf(stream_.get_executor().context())
        .submit(remote_, turnDevice_, [self = shared_from_this()] { self->runHandler(); });
}

void Connection::runHandler() {
    if (phase_ != Phase::handling) return;  // closed meanwhile
    // Taken to make room while it waited: makeRoom closes it. A request that goes aside waits on.
    Clock::rep since = asideSince_.load();
    if (since == 0 ? asideClaimed_.load()
                   : !route_->limits.aside && !asideSince_.compare_exchange_strong(since, 0))
        return;
    // While the answers its address's clients have not yet taken hold their bound, it asks for
    // no more, unless those of its requests no device signed (the part this request counts in
    // until a service finds its device) are under their share.
    if (!core_->holdings.roomForAnswers("", remote_))
        return refuse(503, "The answers this address asked for and has not yet taken hold " +
                               std::to_string(core_->limits.answerBytesPerAddress) +
                               " bytes already, and its requests no device signed their share of them (vantoro-cloud "
                               "--address-answer-bytes); ask again once they are read.",
                      false);
    const auto failed = [this](const char* what) {
        std::fprintf(stderr, "vantoro-cloud: %s %s failed: %s\n", request_.method.c_str(), request_.path.c_str(), what);
        Response answer;
        route_->refuse(request_, answer, 500, "The server failed to answer the request.");
        return answer;
    };
    if (route_->later) {
        auto state = std::make_shared<Responder::State>();
        // Given later or at once, the answer too waits for what every answer waits for.
        state->deliver = [self = shared_from_this()](Response answer, std::function<void()> undelivered) {
            if (self->core_->beforeAnswer) self->core_->beforeAnswer();
            self->answerLater(std::move(answer), std::move(undelivered));
        };
        state->gone = [connection = weak_from_this()] {
            const auto self = connection.lock();
            return !self || self->clientGone();
        };
        state->connection = weak_from_this();
        try {
            route_->later(request_, Responder(state));
        } catch (const std::exception& e) {
            Responder(state).answer(failed(e.what()));
        }
        // An answer the service gives later without holding a long poll (one it delays) is held
        // as one, of no device: it counts against its address and can make room at the cap.
        if (!state->done && !pollHeld_ && phase_ == Phase::handling && !holdPoll("", nullptr)) {
            Response answer;
            route_->refuse(request_, answer, 503,
                           "This address holds as many long polls and delayed answers at once as it may "
                           "(vantoro-cloud --address-long-polls).");
            Responder(state).answer(std::move(answer));
        }
        return;
    }
    const auto run = [this, failed] {
        Response answer;
        if (!route_->handler) {
            answer.status = 404;
            return answer;
        }
        try {
            route_->handler(request_, answer);
        } catch (const std::exception& e) {
            answer = failed(e.what());
        } catch (...) {
            answer = failed("unknown failure");
        }
        if (core_->beforeAnswer && !route_->limits.readsOnly) core_->beforeAnswer();
        return answer;
    };
    if (!route_->limits.aside) return send(run());
    // Its turn aside is taken as fairly. The answer comes back to the connection's strand;
    // meanwhile it does nothing else, and may be closed to make room. One closed meanwhile, or a
    // stopping server's, is not run.
    core_->asideTurns.submit(remote_, turnDevice_, [self = shared_from_this(), run] {
        if (self->descriptor_.load() < 0 || self->core_->stopping)
            return asio::post(self->stream_.get_executor(), [self] { self->close(); });
        self->answerLater(run());
    });
}

void Connection::answerLater(Response response, std::function<void()> undelivered) {
    asio::post(stream_.get_executor(), [self = shared_from_this(), response = std::move(response),
                                        undelivered = std::move(undelivered)]() mutable {
        self->releasePoll();  // answered: its long poll, if it was one, is over
        self->asideSince_ = 0;
        // An answer that hands something out is not written to a client that has gone: what it
        // hands out is taken back at once.
        if (self->phase_ == Phase::handling && !(undelivered && self->clientGone())) {
            self->undelivered_ = std::move(undelivered);
            return self->send(std::move(response));
        }
        if (self->phase_ == Phase::handling) self->close();
        if (undelivered) undelivered();
    });
}

void Connection::send(Response response) {
    if (phase_ == Phase::closed) return;
    phase_ = Phase::writing;
    if (response.header("Connection") == "close") closeAfter_ = true;
    response.headers.erase("Connection");
    response.headers.erase("Content-Length");
    auto message = std::make_shared<http::response<http::string_body>>();
    message->version(11);
    message->result(static_cast<unsigned>(response.status));
    for (const auto& [name, value] : response.headers) message->insert(name, value);
    const bool keepAlive = !closeAfter_ && !core_->stopping && parser_ && parser_->keep_alive();
    closeAfter_ = !keepAlive;
    message->keep_alive(keepAlive);
    if (head_) {
        message->content_length(response.body.size());
    } else {
        message->body() = std::move(response.body);
        message->prepare_payload();
    }
    outgoing_ = message;
    serializer_.emplace(*message);
    // Its bytes count against its device and its address until its client has taken them.
    releaseAnswer();
    answerHeld_ = 64 + message->body().size();
    for (const auto& field : *message) answerHeld_ += field.name_string().size() + field.value().size() + 4;
    core_->holdings.addAnswer(device_, remote_, answerHeld_);
    written_ = 0;
    answering_ = true;
    writeDone_ = false;
    pauseStep_ = {};
    if (!pause_) pause_.emplace(stream_.get_executor());
    // An answer cut before its end (closed by its time-outs, or to make room) is reset, as
    // servers reset a connection they time out: what the system still holds of it for a client
    // that does not read is let go at once, and the client learns of the end without reading all
    // that came before. Once written whole, a close is the usual one again.
    resetOnClose(true);
    answerBy_ = Clock::now() + seconds(core_->answerSeconds(route_ ? route_->limits : core_->limits.route));
    startFlow();
    writeSome();
    watchAnswer();
}

void Connection::writeSome() {
    // Written piece by piece; watchAnswer holds it to the least rate as its client takes it.
    stream_.expires_at(answerBy_);
    writing_ = true;
    http::async_write_some(stream_, *serializer_, [self = shared_from_this()](beast::error_code error, std::size_t n) {
        self->writing_ = false;
        self->written_ += n;
        if (!self->answering_) return self->sent(beast::error::timeout);  // cut while this piece was written
        if (error) return self->answered(error);
        if (!self->serializer_->is_done()) return self->writeSome();
        self->writeDone_ = true;
        self->awaitClientBytes();
        self->pause_->cancel();  // looked at again at once
    });
}

void Connection::watchAnswer() {
    if (!answering_) return;
    if (phase_ == Phase::closed) return answered(asio::error::operation_aborted);
    // A connection its client reset is over: the system let go of what it held (though it
    // still counts it as not taken).
    tcp_info state{};
    socklen_t stateSize = sizeof state;
    if (::getsockopt(descriptor_.load(), IPPROTO_TCP, TCP_INFO, &state, &stateSize) != 0 || state.tcpi_state == TCP_CLOSE)
        return answered(asio::error::connection_reset);
    const std::size_t left = untaken();
    noteTaken(left);
    if (writeDone_ && left == 0) return answered({});
    // Behind the least rate, or past its answer time: cut (and reset: resetOnClose).
    const auto now = Clock::now();
    const auto by = flowDeadline(answerBy_);
    if (now >= by) return answered(beast::error::timeout);
    pauseStep_ = std::clamp<Clock::duration>(pauseStep_ * 2, kFirstLook, kLatestLook);
    pause_->expires_at(std::min(by, now + pauseStep_));
    pause_->async_wait([self = shared_from_this(), answer = answers_](beast::error_code) {
        if (answer == self->answers_) self->watchAnswer();
    });
}

void Connection::awaitClientBytes() {
    stream_.socket().async_wait(asio::socket_base::wait_read, [self = shared_from_this(), answer = answers_](beast::error_code error) {
        if (!error && answer == self->answers_ && self->answering_) {
            self->pauseStep_ = {};
            self->pause_->cancel();
        }
    });
}

void Connection::answered(beast::error_code error) {
    answering_ = false;
    ++answers_;
    endFlow();
    pause_->cancel();
    // A piece still being written ends first (the connection closed under it); sent() follows there.
    if (writing_) return close();
    if (!error) resetOnClose(false);
    sent(error);
}

std::size_t Connection::untaken() const {
    int left = 0;
    if (::ioctl(descriptor_.load(), SIOCOUTQ, &left) != 0 || left < 0) return 0;
    return static_cast<std::size_t>(left);
}

void Connection::noteTaken(std::size_t left) {
    const std::uint64_t taken = written_ - std::min<std::uint64_t>(written_, left);
    if (taken > flowMoved_) moved(static_cast<std::size_t>(taken - flowMoved_));
}

void Connection::releaseAnswer() {
    if (answerHeld_ == 0) return;
    core_->holdings.takeAnswer(device_, remote_, answerHeld_);
    answerHeld_ = 0;
}

void Connection::resetOnClose(bool reset) {
    beast::error_code ignored;
    stream_.socket().set_option(asio::socket_base::linger(reset, 0), ignored);
}

void Connection::sent(beast::error_code error) {
    releaseAnswer();
    serializer_.reset();
    outgoing_.reset();
    parser_.reset();
    if (auto undelivered = std::exchange(undelivered_, nullptr); undelivered && error) undelivered();
    if (large_) {
        // Large bodies leave the allocator holding memory it no longer needs.
        request_ = Request();
        buffer_.shrink_to_fit();
        malloc_trim(0);
    }
    if (error) return close();
    if (!closeAfter_) return awaitRequest();
    if (bodyUnread_) return drainAndClose();
    close();
}

void Connection::drainAndClose() {
    phase_ = Phase::reading;
    // It waits for nothing the client needs: the first to make room at the cap.
    draining_ = true;
    if (!taken_) idleSince_ = Clock::now().time_since_epoch().count();
    beast::error_code ignored;
    stream_.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    buffer_.consume(buffer_.size());
    drained_ = 0;
    stream_.expires_after(after(kDrainTime));
    drainSome();
}

void Connection::drainSome() {
    // Read into the buffer's spare room and never kept.
    stream_.async_read_some(buffer_.prepare(16 * 1024), [self = shared_from_this()](beast::error_code error, std::size_t n) {
        self->drained_ += n;
        if (error || self->drained_ >= kDrainBytes) return self->close();
        self->drainSome();
    });
}

}  // namespace cloud
