#include "platform/services/link_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <optional>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/core/wake_pipe.h"

namespace platform {

namespace {

constexpr int kPeerMillis = 2000;  // how long a peer may take to send
constexpr std::size_t kMaxPeers = 64;  // peers served at once; more wait to be accepted
// How long the game may take to decide on a line (its main run loop may be busy loading, a short
// link is followed first, each of its steps given 20 seconds, the cloud asked whether its player
// exists), and how long a sender that heard "wait" waits for that answer.
constexpr int kDecisionMillis = 120000;
constexpr int kAnswerMillis = kDecisionMillis + 1000;
// The longest reason a refusal carries, and the longest answer line a sender reads.
constexpr std::size_t kLongestReason = 400;
constexpr std::size_t kLongestAnswer = kLongestReason + 16;

std::optional<sockaddr_un> addressOf(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.empty() || text.size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

int connectTo(const sockaddr_un& address) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads until a line break, the limit or the deadline. Nothing on a time-out, an error or an
// over-long line. A signal that interrupts the wait does not end it: a sender that gave up early
// would hand its link over a second time.
// What came after the line stays in `text` for the next line.
std::optional<std::string> readLine(int fd, std::size_t limit, int millis, std::string& text) {
    char buffer[512];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
    for (;;) {
        bool tooLong = false;
        if (auto line = linkSocketLine(text, limit, &tooLong)) {
            text.erase(0, line->size() + 1);
            return line;
        }
        if (tooLong) return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// A reason as one line of text: controls become spaces, and it is cut to kLongestReason bytes
// (at a character's start).
std::string reasonLine(std::string why) {
    if (why.size() > kLongestReason) {
        std::size_t cut = kLongestReason;
        while (cut > 0 && (static_cast<unsigned char>(why[cut]) & 0xC0) == 0x80) --cut;
        why.resize(cut);
    }
    for (char& c : why)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return why;
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Whether the other end of `fd` hung up.
bool hungUp(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

}  // namespace

// A sender of a line, as the game sees it while it decides: there until it hangs up or is
// answered (also by the deadline). Holds a descriptor of its own for the connection.
struct SenderWatch {
    explicit SenderWatch(int connection) : fd(::fcntl(connection, F_DUPFD_CLOEXEC, 3)) {}
    ~SenderWatch() {
        if (fd >= 0) ::close(fd);
    }
    SenderWatch(const SenderWatch&) = delete;
    SenderWatch& operator=(const SenderWatch&) = delete;
    bool waiting() const { return !answered && fd >= 0 && !hungUp(fd); }

    int fd;
    std::atomic<bool> answered{false};
};

std::optional<std::string> linkSocketLine(std::string_view received, std::size_t limit, bool* tooLong) {
    if (tooLong) *tooLong = false;
    const std::size_t end = received.find('\n');
    if (end == std::string_view::npos) {
        if (tooLong) *tooLong = received.size() > limit;
        return std::nullopt;
    }
    if (end > limit) {
        if (tooLong) *tooLong = true;
        return std::nullopt;
    }
    return std::string(received.substr(0, end));
}

std::unique_ptr<LinkSocket> LinkSocket::listen(const std::filesystem::path& path, Handler onLink, FrontHandler onFront) {
    return listen(path, Decider([handler = std::move(onLink)](const std::string& link, Answer answer) {
                      answer(LinkVerdict{handler(link), {}});
                  }),
                  std::move(onFront));
}

std::unique_ptr<LinkSocket> LinkSocket::listen(const std::filesystem::path& path, Decider onLink, FrontHandler onFront) {
    auto address = addressOf(path);
    if (!address) {
        logf("links: the socket path %s is too long; links from other programs will not reach the game", path.c_str());
        return nullptr;
    }
    if (int other = connectTo(*address); other >= 0) {
        ::close(other);
        logf("links: another game already listens at %s", path.c_str());
        return nullptr;
    }
    ::unlink(path.c_str());  // left by a game that did not end cleanly
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    const mode_t old = ::umask(0077);  // the socket file is the user's alone
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
    ::umask(old);
    if (bound != 0 || ::listen(fd, 64) != 0) {
        logf("links: cannot listen at %s (%s)", path.c_str(), std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<LinkSocket>(new LinkSocket(path, fd, std::move(onLink), std::move(onFront)));
}

// One connected peer: reading its line until its deadline, then waiting for the game's verdict.
struct LinkSocket::Peer {
    int fd = -1;
    std::string received;
    Clock::time_point deadline;
    std::optional<std::future<LinkVerdict>> verdict;  // once its line is in
    std::shared_ptr<SenderWatch> sender;              // likewise
};

LinkSocket::LinkSocket(std::filesystem::path path, int listener, Decider onLink, FrontHandler onFront)
    : path_(std::move(path)), listener_(listener), waker_(std::make_shared<WakePipe>()), onLink_(std::move(onLink)),
      onFront_(std::move(onFront)) {
    ::fcntl(listener_, F_SETFL, ::fcntl(listener_, F_GETFL) | O_NONBLOCK);
    thread_ = std::thread([this] { serve(); });
}

LinkSocket::~LinkSocket() {
    stopping_ = true;
    waker_->wake();
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
    ::unlink(path_.c_str());
}

// Runs on the socket's own thread: every peer at once, each with its own deadline, so that one
// that connects and says nothing holds no one else.
void LinkSocket::serve() {
    std::vector<Peer> peers;
    while (!stopping_) {
        std::vector<pollfd> fds{{waker_->readEnd(), POLLIN, 0}};
        const bool room = peers.size() < kMaxPeers;
        if (room) fds.push_back({listener_, POLLIN, 0});
        const size_t first = fds.size();
        Clock::time_point next = Clock::time_point::max();
        for (const Peer& p : peers) {
            // A peer waiting for its verdict is not listened to (a hang-up would wake the poll
            // over and over): the verdict wakes the thread.
            fds.push_back({p.verdict ? -1 : p.fd, POLLIN, 0});
            next = std::min(next, p.deadline);
        }
        int timeout = -1;
        if (next != Clock::time_point::max()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<long long>(left + 1, 0, kDecisionMillis));
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
        if (stopping_) break;
        if (fds[0].revents != 0) waker_->drain();
        for (size_t i = 0; i < peers.size(); ++i)
            if (fds[first + i].revents != 0 && !peers[i].verdict) readFrom(peers[i]);
        if (room && (fds[1].revents & POLLIN) != 0) acceptPeers(peers);
        // Verdicts given, and deadlines passed; a peer that is done is answered and let go.
        const Clock::time_point now = Clock::now();
        std::erase_if(peers, [&](Peer& p) {
            LinkVerdict verdict;
            if (p.verdict && p.verdict->wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
                try {
                    verdict = p.verdict->get();
                } catch (const std::future_error&) {
                    verdict.why = "the game ended before it decided on the link";
                }
            } else if (now >= p.deadline) {
                logLine(p.verdict ? "links: the game did not decide on a link in time"
                                  : "links: refused a link that was empty, too long or not sent in time");
                verdict.why = p.verdict ? "the game did not decide on the link in time"
                                        : "the link was empty, too long or not sent in time";
            } else {
                return false;
            }
            if (p.sender) p.sender->answered = true;
            const std::string why = reasonLine(verdict.why);
            const std::string said = verdict.taken && verdict.held ? "held " + why
                                     : verdict.taken               ? std::string("ok")
                                     : why.empty()                 ? std::string("refused")
                                                                   : "refused " + why;
            writeAll(p.fd, said + "\n");
            ::close(p.fd);
            return true;
        });
    }
    for (Peer& p : peers) ::close(p.fd);
}

void LinkSocket::acceptPeers(std::vector<Peer>& peers) {
    while (peers.size() < kMaxPeers) {
        int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (connection < 0) return;
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
            logLine("links: refused a link from another user");
            ::close(connection);
            continue;
        }
        peers.push_back(Peer{connection, {}, Clock::now() + std::chrono::milliseconds(kPeerMillis), std::nullopt, nullptr});
    }
}

void LinkSocket::readFrom(Peer& peer) {
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(peer.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;  // more to come
        if (n > 0) peer.received.append(buffer, static_cast<std::size_t>(n));
        bool tooLong = false;
        std::optional<std::string> line = linkSocketLine(peer.received, kMaxLinkBytes, &tooLong);
        if (line && !line->empty()) {
            // A sender that gave up before the game came to its line (the game was stopped, or
            // busy past the sender's wait): nothing is done with it.
            if (hungUp(peer.fd)) {
                logLine("links: dropped a link whose sender had stopped waiting");
                peer.deadline = Clock::now();
                return;
            }
            peer.sender = std::make_shared<SenderWatch>(peer.fd);
            peer.verdict = decideOnMainLoop(std::move(*line), peer.sender);
            writeAll(peer.fd, "wait\n");
            peer.deadline = Clock::now() + std::chrono::milliseconds(kDecisionMillis);
            return;
        }
        if (line || tooLong || n <= 0) {
            // An empty line, one too long, or a peer that hung up first: the deadline answers it now.
            peer.deadline = Clock::now();
            return;
        }
    }
}

namespace {

// The promise of one verdict, kept by every copy of the answer handed to the game and given
// once. When the game lets go of the last copy without answering, the sender hears a refusal.
struct VerdictPromise {
    std::promise<LinkVerdict> promise;
    bool given = false;
    std::function<void()> wake;  // the serving thread, once the verdict is in

    void give(LinkVerdict verdict) {
        if (given) return;
        given = true;
        promise.set_value(std::move(verdict));
        if (wake) wake();
    }
    ~VerdictPromise() { give(LinkVerdict{false, "the game did not decide on the link"}); }
};

}  // namespace

std::future<LinkVerdict> LinkSocket::decideOnMainLoop(std::string line, std::shared_ptr<SenderWatch> sender) {
    auto pending = std::make_shared<VerdictPromise>();
    std::future<LinkVerdict> decided = pending->promise.get_future();
    if (line == kBringToFrontRequest && !onFront_) {
        pending->give(LinkVerdict{false, "the game does not come to the front for other programs"});
        return decided;
    }
    pending->wake = [waker = waker_] { waker->wake(); };
    Answer answer([pending](LinkVerdict verdict) { pending->give(std::move(verdict)); },
                  [sender] { return sender->waiting(); });
    std::function<void()> decide;
    if (line == kBringToFrontRequest) {
        decide = [handler = onFront_, answer] {
            handler();
            answer(LinkVerdict{true, {}});
        };
    } else {
        decide = [handler = onLink_, text = std::move(line), answer] { handler(text, answer); };
    }
    // The main run loop may come to it late (the game was busy or stopped): a sender that has
    // stopped waiting meanwhile is not acted for.
    RunLoop::main().post([decide = std::move(decide), answer] {
        if (!answer.senderWaiting()) {
            logLine("links: dropped a link whose sender had stopped waiting");
            return answer(LinkVerdict{false, "its sender stopped waiting"});
        }
        decide();
    });
    return decided;
}

LinkDelivery deliverToRunningGame(const std::filesystem::path& path, const std::string& line, std::string* why,
                                  double waitSeconds) {
    auto address = addressOf(path);
    if (!address || line.empty() || line.size() > kMaxLinkBytes || line.find('\n') != std::string::npos)
        return LinkDelivery::Refused;
    int fd = connectTo(*address);
    if (fd < 0) return LinkDelivery::NoGame;
    std::optional<std::string> answer;
    if (writeAll(fd, line + "\n")) {
        std::string received;
        answer = readLine(fd, kLongestAnswer, static_cast<int>(std::clamp(waitSeconds, 0.0, 86400.0) * 1000), received);
        if (answer == "wait") answer = readLine(fd, kLongestAnswer, kAnswerMillis, received);
    }
    ::close(fd);  // a game that has not said "wait" by now drops the line when it comes to it
    if (!answer) return LinkDelivery::NoAnswer;
    if (*answer == "ok") return LinkDelivery::Taken;
    constexpr std::string_view kHeldFor = "held ";
    if (*answer == "held" || answer->starts_with(kHeldFor)) {
        if (why && answer->size() > kHeldFor.size()) *why = reasonLine(answer->substr(kHeldFor.size()));
        return LinkDelivery::Held;
    }
    constexpr std::string_view kRefusedFor = "refused ";
    if (why && answer->starts_with(kRefusedFor)) *why = reasonLine(answer->substr(kRefusedFor.size()));
    return LinkDelivery::Refused;
}

bool sendLinkToRunningGame(const std::filesystem::path& path, const std::string& link) {
    return deliverToRunningGame(path, link) == LinkDelivery::Taken;
}

}  // namespace platform
