#include "platform/services/link_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <optional>

#include "platform/core/log.h"
#include "platform/core/run_loop.h"

namespace platform {

namespace {

constexpr int kPeerMillis = 2000;  // how long a peer may take to send
// How long the game may take to decide on a line (its main run loop may be busy loading), and
// how long a sender waits for that answer.
constexpr int kDecisionMillis = 5000;
constexpr int kAnswerMillis = kDecisionMillis + 1000;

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
// over-long line.
std::optional<std::string> readLine(int fd, std::size_t limit, int millis = kPeerMillis) {
    std::string text;
    char buffer[512];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, millis) <= 0) return std::nullopt;
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        text.append(buffer, static_cast<std::size_t>(n));
        bool tooLong = false;
        if (auto line = linkSocketLine(text, limit, &tooLong)) return line;
        if (tooLong) return std::nullopt;
    }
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

}  // namespace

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
    if (bound != 0 || ::listen(fd, 8) != 0) {
        logf("links: cannot listen at %s (%s)", path.c_str(), std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<LinkSocket>(new LinkSocket(path, fd, std::move(onLink), std::move(onFront)));
}

LinkSocket::LinkSocket(std::filesystem::path path, int listener, Handler onLink, FrontHandler onFront)
    : path_(std::move(path)), listener_(listener), onLink_(std::move(onLink)), onFront_(std::move(onFront)) {
    if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
    thread_ = std::thread([this] { serve(); });
}

LinkSocket::~LinkSocket() {
    stopping_ = true;
    if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
    if (wake_[0] >= 0) ::close(wake_[0]);
    if (wake_[1] >= 0) ::close(wake_[1]);
    ::unlink(path_.c_str());
}

// Runs on the socket's own thread: one peer at a time.
void LinkSocket::serve() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, wake_[0] >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents != 0) return;
        if ((fds[0].revents & POLLIN) == 0) continue;
        int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        answer(connection);
        ::close(connection);
    }
}

void LinkSocket::answer(int connection) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
        logLine("links: refused a link from another user");
        return;
    }
    std::optional<std::string> link = readLine(connection, kMaxLinkBytes);
    if (!link || link->empty()) {
        logLine("links: refused a link that was empty, too long or not sent in time");
        writeAll(connection, "refused\n");
        return;
    }
    writeAll(connection, decideOnMainLoop(std::move(*link)) ? "ok\n" : "refused\n");
}

bool LinkSocket::decideOnMainLoop(std::string line) {
    auto verdict = std::make_shared<std::promise<bool>>();
    std::future<bool> decided = verdict->get_future();
    if (line == kBringToFrontRequest) {
        if (!onFront_) return false;
        RunLoop::main().post([handler = onFront_, verdict] {
            handler();
            verdict->set_value(true);
        });
    } else {
        RunLoop::main().post([handler = onLink_, verdict, text = std::move(line)] { verdict->set_value(handler(text)); });
    }
    // Waited for in short steps: the main thread may be ending this socket meanwhile.
    for (int waited = 0; waited < kDecisionMillis && !stopping_; waited += 20)
        if (decided.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready) {
            try {
                return decided.get();
            } catch (const std::future_error&) {
                return false;  // the run loop went away without deciding
            }
        }
    logLine("links: the game did not decide on a link in time");
    return false;
}

LinkDelivery deliverToRunningGame(const std::filesystem::path& path, const std::string& line) {
    auto address = addressOf(path);
    if (!address || line.empty() || line.size() > kMaxLinkBytes || line.find('\n') != std::string::npos)
        return LinkDelivery::Refused;
    int fd = connectTo(*address);
    if (fd < 0) return LinkDelivery::NoGame;
    std::optional<std::string> answer;
    if (writeAll(fd, line + "\n")) answer = readLine(fd, 64, kAnswerMillis);
    ::close(fd);
    if (!answer) return LinkDelivery::NoAnswer;
    return *answer == "ok" ? LinkDelivery::Taken : LinkDelivery::Refused;
}

bool sendLinkToRunningGame(const std::filesystem::path& path, const std::string& link) {
    return deliverToRunningGame(path, link) == LinkDelivery::Taken;
}

}  // namespace platform
