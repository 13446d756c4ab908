/*
 * Puts deadlines and byte budgets around the calls on one socket. Each receive or send first goes
 * through wait(), which polls the socket together with the stop descriptor. For each request the
 * order is awaitRequest, beginRequest, reads of the head, beginBody, reads of the body, then
 * writes. Received bytes that were not asked for yet stay in the buffer, across requests too, and
 * once failed_ is set nothing here clears it.
 */
#include "connection_stream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace cloud {

namespace {

using Clock = ConnectionStream::Clock;

// A long-lived answer still ends when its client reads nothing for this long.
constexpr auto kLongestWriteStall = std::chrono::seconds(30);
// How long, and how much, drain() throws away.
constexpr auto kDrainTime = std::chrono::milliseconds(500);
// Tested before each receive, so the total can pass it by up to one buffer.
constexpr std::size_t kDrainBytes = 1024 * 1024;

Clock::time_point after(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// An address of another family gives an empty `ip` and leaves `port` as it was.
void addressOf(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    ip = text;
}

}  // namespace

std::string peerAddress(int socket) {
    std::string ip;
    int port = 0;
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) addressOf(address, ip, port);
    return ip;
}

bool ConnectionStream::wait(short events, Clock::time_point until) const {
    while (true) {
        int timeout = -1;
        if (until != Clock::time_point::max()) {
            // Rounded up, so that 0.4 ms left still waits 1 ms and the wait ends only when the
            // deadline has really passed.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return false;
            // poll() takes an int, so one round lasts at most a minute and the loop makes up
            // longer waits: 150 s are rounds of 60, 60 and 30.
            timeout = static_cast<int>(std::min<long long>(left, 60'000));
        }
        pollfd watched[2] = {{socket_, events, 0}, {stop_, POLLIN, 0}};
        const int ready = ::poll(watched, 2, timeout);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return false;
        // The socket is looked at before the stop descriptor, so bytes that are already there are
        // still served when both are ready.
        if (watched[0].revents != 0) return true;  // ready, or closed: the next call says which
        if (watched[1].revents != 0) return false;  // the server stops
    }
}

bool ConnectionStream::awaitRequest(double seconds) {
    if (failed_) return false;
    // Bytes left over from the previous read may already be the next request, and polling would
    // not see them.
    if (at_ < end_) return true;
    if (!wait(POLLIN, after(seconds))) return false;
    // A closed connection reads as ready too: look before saying a request comes.
    char byte;
    // Peeks, so the byte stays in place for read(). A result of 0 means the client closed.
    const ssize_t n = ::recv(socket_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n > 0;
}

void ConnectionStream::beginRequest(Clock::time_point readBy, std::size_t headBytes, double answerSeconds) {
    readBy_ = readBy;
    budget_ = headBytes;
    answerSeconds_ = answerSeconds;
    answering_ = false;
    answerBy_ = Clock::time_point::max();
}

// Sets the budget anew, dropping what the head left unused. Body bytes that were buffered along
// with the head count here, because read() charges bytes as it hands them out.
void ConnectionStream::beginBody(std::size_t bodyBytes, Clock::time_point readBy, double answerSeconds) {
    budget_ = bodyBytes;
    readBy_ = readBy;
    answerSeconds_ = answerSeconds;
}

bool ConnectionStream::is_readable() const { return !failed_ && (at_ < end_ || wait(POLLIN, readBy_)); }

// The nearer of two limits holds: the stall limit starts afresh at each call, the answer's
// deadline does not move. With 10 s left to answer the wait is 10 s, with no deadline 30 s.
bool ConnectionStream::is_writable() const {
    if (failed_) return false;
    return wait(POLLOUT, std::min(answering_ ? answerBy_ : Clock::time_point::max(), Clock::now() + kLongestWriteStall));
}

ssize_t ConnectionStream::read(char* into, size_t size) {
    if (failed_) return -1;
    // Only a read after the budget is used up fails. With 10 bytes left and 16 buffered, a read of
    // 100 returns 10 and the next one returns -1.
    if (budget_ == 0) {
        failed_ = true;
        return -1;
    }
    size = std::min(size, budget_);
    if (at_ == end_) {
        if (!wait(POLLIN, readBy_)) {
            failed_ = true;
            return -1;
        }
        ssize_t n;
        do {
            n = ::recv(socket_, buffer_, sizeof buffer_, 0);
        } while (n < 0 && errno == EINTR);
        // The end of the stream is returned as 0, but it marks the stream failed as well, so a
        // later read gives -1.
        if (n <= 0) {
            failed_ = true;
            return n == 0 ? 0 : -1;
        }
        at_ = 0;
        end_ = static_cast<std::size_t>(n);
    }
    const std::size_t n = std::min(size, end_ - at_);
    std::memcpy(into, buffer_ + at_, n);
    at_ += n;
    budget_ -= n;
    return static_cast<ssize_t>(n);
}

ssize_t ConnectionStream::write(const char* from, size_t size) {
    if (failed_) return -1;
    // The answer's time runs from its first write, so the time spent preparing it does not count.
    if (!answering_) {
        answering_ = true;
        answerBy_ = answerSeconds_ > 0 ? after(answerSeconds_) : Clock::time_point::max();
    }
    if (!is_writable()) {
        failed_ = true;
        return -1;
    }
    ssize_t n;
    do {
        // Without MSG_NOSIGNAL, a client that has gone away would raise SIGPIPE, which ends the
        // process by default. Fewer bytes than asked may be sent, and the count tells the caller.
        n = ::send(socket_, from, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    if (n < 0) failed_ = true;
    return n;
}

// Closing a socket with unread bytes makes TCP reset the connection, which can cost the client an
// answer it has not read yet. So only the sending side is shut first, and the rest is read and
// dropped.
void ConnectionStream::drain() {
    ::shutdown(socket_, SHUT_WR);
    const auto until = Clock::now() + kDrainTime;
    std::size_t thrown = 0;
    while (thrown < kDrainBytes && wait(POLLIN, until)) {
        const ssize_t n = ::recv(socket_, buffer_, sizeof buffer_, 0);
        if (n <= 0) break;
        thrown += static_cast<std::size_t>(n);
    }
    at_ = end_ = 0;
    failed_ = true;
}

// When the socket has no peer to tell, both arguments keep the caller's values.
void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) addressOf(address, ip, port);
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) addressOf(address, ip, port);
}

}  // namespace cloud
