#include "raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace cloudtest {

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point after(double seconds) {
    return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Waits for bytes until `until`; false on a time-out.
bool readable(int socket, Clock::time_point until) {
    // A deadline already past still looks once.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    // poll also reports a hang-up or an error, so true can mean that the next recv gives 0 or -1.
    // A negative descriptor is ignored: the wait then runs its full time and ends in false.
    pollfd ready{socket, POLLIN, 0};
    return ::poll(&ready, 1, static_cast<int>(std::max<long long>(left, 0))) > 0;
}

}  // namespace

RawConnection::RawConnection(int port, const std::string& from, Window window) {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket_ >= 0 && window == Window::small) {
        // Both must be set before connect, because the segment size and window scaling are agreed
        // in the handshake.
        const int buffer = 4096, segment = 536;
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        ::setsockopt(socket_, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
    }
    // The port stays 0, so the system picks a free one; only the address the server sees is chosen
    // by `from`.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &server.sin_addr);
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(socket_, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        if (socket_ >= 0) ::close(socket_);
        // -1 marks the connection as not made, and keeps the destructor from closing the
        // descriptor a second time.
        socket_ = -1;
    }
}

RawConnection::RawConnection(RawConnection&& other) noexcept
    : socket_(other.socket_), pending_(std::move(other.pending_)) {
    // Ownership has moved: without this both destructors would close the same descriptor.
    other.socket_ = -1;
}

RawConnection& RawConnection::operator=(RawConnection&& other) noexcept {
    if (this != &other) {
        if (socket_ >= 0) ::close(socket_);
        socket_ = other.socket_;
        pending_ = std::move(other.pending_);
        other.socket_ = -1;
    }
    return *this;
}

// Tries twice, since a kept connection may have been closed by the server between requests. The
// request can therefore reach the server twice, and each attempt waits up to 60 seconds for its
// answer. After two failures the answer is an empty one.
RawAnswer AddressClient::send(const std::string& raw) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!connection_ || !connection_->connected() || !oneConnection_) {
            connection_ = std::make_unique<RawConnection>(port_, address_);
            ++connections_;
        }
        if (connection_->send(raw))
            if (auto answer = connection_->answer(60)) return *answer;
        connection_.reset();  // closed by the server meanwhile: a client connects again
    }
    return {};
}

RawConnection::~RawConnection() {
    if (socket_ >= 0) ::close(socket_);
}

// send may take only part of the bytes, so it repeats with the rest. MSG_NOSIGNAL turns a write to
// a closed connection into an error instead of a SIGPIPE that would end the process. There is no
// time-out: it blocks while the peer's window is full.
bool RawConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// On a time-out or a close it returns nothing but leaves what arrived in pending_, so a later call
// continues from there.
std::optional<RawAnswer> RawConnection::answer(double seconds) {
    const auto until = after(seconds);
    char buffer[65536];
    size_t headEnd;
    while ((headEnd = pending_.find("\r\n\r\n")) == std::string::npos) {
        if (!readable(socket_, until)) return std::nullopt;
        const ssize_t n = ::recv(socket_, buffer, sizeof buffer, 0);
        if (n <= 0) return std::nullopt;
        pending_.append(buffer, static_cast<size_t>(n));
    }
    RawAnswer answer;
    answer.head = pending_.substr(0, headEnd);
    // In "HTTP/1.1 200 OK" the code starts at offset 9; a head of 12 characters or fewer gives 0.
    answer.status = answer.head.size() > 12 ? std::atoi(answer.head.c_str() + 9) : 0;
    size_t length = 0;
    // Both names are 18 characters long with their line break and blank, hence the offset below.
    // With neither header the length is 0, and bytes after the head stay in pending_.
    for (const char* name : {"\r\nContent-Length: ", "\r\ncontent-length: "})
        if (const size_t at = answer.head.find(name); at != std::string::npos)
            length = std::strtoul(answer.head.c_str() + at + 18, nullptr, 10);
    // With the head ending at 40 and a length of 5, the body starts at 44 and 49 bytes are needed.
    while (pending_.size() < headEnd + 4 + length) {
        if (!readable(socket_, until)) return std::nullopt;
        const ssize_t n = ::recv(socket_, buffer, sizeof buffer, 0);
        if (n <= 0) return std::nullopt;
        pending_.append(buffer, static_cast<size_t>(n));
    }
    answer.body = pending_.substr(headEnd + 4, length);
    pending_.erase(0, headEnd + 4 + length);
    return answer;
}

// Reads and discards whatever arrives until the end or an error.
bool RawConnection::closedWithin(double seconds) {
    const auto until = after(seconds);
    char buffer[4096];
    while (readable(socket_, until)) {
        const ssize_t n = ::recv(socket_, buffer, sizeof buffer, 0);
        if (n <= 0) return true;
    }
    return false;
}

// Unlike closedWithin, it reads nothing: only a hang-up or error wakes the poll, so unread data
// stays in place. No connection counts as hung up.
bool RawConnection::hungUpWithin(double seconds) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(after(seconds) - Clock::now()).count();
    pollfd state{socket_, POLLRDHUP, 0};
    return socket_ < 0 || (::poll(&state, 1, static_cast<int>(std::max<long long>(left, 0))) > 0 &&
                           (state.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0);
}

bool RawConnection::bytesWithin(double seconds) { return !pending_.empty() || readable(socket_, after(seconds)); }

bool RawConnection::wasReset() const {
    tcp_info state{};
    socklen_t size = sizeof state;
    // A reset ends the connection here at once (CLOSE); a close leaves it waiting for ours
    // (CLOSE_WAIT).
    return socket_ >= 0 && ::getsockopt(socket_, IPPROTO_TCP, TCP_INFO, &state, &size) == 0 &&
           state.tcpi_state == TCP_CLOSE;
}

// `bytes` limits only what is looked at in the kernel's buffer, which keeps it; pending_ comes
// first and whole.
std::string RawConnection::peek(size_t bytes) const {
    std::string seen(bytes, '\0');
    const ssize_t n = socket_ < 0 ? -1 : ::recv(socket_, seen.data(), bytes, MSG_PEEK | MSG_DONTWAIT);
    seen.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return pending_ + seen;
}

int RawConnection::localPort() const {
    sockaddr_in local{};
    socklen_t size = sizeof local;
    if (socket_ < 0 || ::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &size) != 0) return 0;
    return ntohs(local.sin_port);
}

// Lingering for zero seconds makes close drop unsent data and send a reset instead of an orderly
// end.
void RawConnection::reset() {
    if (socket_ < 0) return;
    const linger abort{1, 0};
    ::setsockopt(socket_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(socket_);
    socket_ = -1;
}

std::string RawConnection::untilClosed(double seconds) {
    const auto until = after(seconds);
    char buffer[4096];
    std::string all = std::move(pending_);
    // A moved-from string has no guaranteed content, so it is emptied explicitly.
    pending_.clear();
    while (readable(socket_, until)) {
        const ssize_t n = ::recv(socket_, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        all.append(buffer, static_cast<size_t>(n));
    }
    return all;
}

std::optional<RawAnswer> rawExchange(int port, std::string_view request, double seconds) {
    RawConnection connection(port);
    if (!connection.connected() || !connection.send(request)) return std::nullopt;
    return connection.answer(seconds);
}

// Matches the server's end of each connection: its local port is `port` and its remote address the
// client's. The client's own end, also listed on loopback, has the two reversed. A clientPort of 0
// accepts any port.
ServerSockets serverSocketsTo(int port, const std::string& client, int clientPort) {
    in_addr wanted{};
    inet_pton(AF_INET, client.c_str(), &wanted);
    ServerSockets found;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the titles
    // "sl local_address rem_address st tx_queue:rx_queue ...", addresses as hex "AABBCCDD:PORT"
    // in the system's byte order.
    while (std::getline(table, line)) {
        char local[64], remote[64], queues[64];
        unsigned state = 0;
        if (std::sscanf(line.c_str(), "%*s %63s %63s %x %63s", local, remote, &state, queues) != 4) continue;
        unsigned localAddress = 0, localPort = 0, remoteAddress = 0, remotePort = 0;
        unsigned long long sendQueue = 0, receiveQueue = 0;
        if (std::sscanf(local, "%x:%x", &localAddress, &localPort) != 2 ||
            std::sscanf(remote, "%x:%x", &remoteAddress, &remotePort) != 2 ||
            std::sscanf(queues, "%llx:%llx", &sendQueue, &receiveQueue) != 2)
            continue;
        // Closed by the server with nothing left to send (FIN_WAIT2, TIME_WAIT, CLOSE), it holds
        // nothing more for the client.
        constexpr unsigned kFinWait2 = 5, kTimeWait = 6, kClose = 7;
        if (static_cast<int>(localPort) != port || remoteAddress != wanted.s_addr ||
            (clientPort != 0 && static_cast<int>(remotePort) != clientPort) || state == kFinWait2 ||
            state == kTimeWait || state == kClose)
            continue;
        ++found.count;
        found.sendQueueBytes += static_cast<long long>(sendQueue);
        found.receiveQueueBytes += static_cast<long long>(receiveQueue);
    }
    return found;
}

int waitingToBeTaken(int port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    char local[16];
    std::snprintf(local, sizeof local, "0100007F:%04X", port);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, address, remote, state, queues;
        fields >> slot >> address >> remote >> state >> queues;
        if (address == local && state == "0A") return std::stoi(queues.substr(queues.find(':') + 1), nullptr, 16);
    }
    return -1;
}

// Looks at the threads one after another, not at one instant. A process that is gone, or has no
// thread left to read, gives false.
bool everyThreadWaits(pid_t pid) {
    const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code failed;
    int threads = 0;
    for (const auto& task : std::filesystem::directory_iterator(tasks, failed)) {
        std::ifstream stat(task.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;  // it ended meanwhile
        // "TID (NAME) STATE ...": the name may hold spaces and parentheses, the state follows the last.
        const auto close = line.rfind(')');
        if (close == std::string::npos || close + 2 >= line.size()) return false;
        const char state = line[close + 2];
        // R is running or ready to run, D an uninterruptible wait, usually for the disk: either
        // means work under way.
        if (state == 'R' || state == 'D') return false;
        ++threads;
    }
    return !failed && threads > 0;
}

// Samples about every 10 ms and keeps the largest value, so a shorter peak can be missed. Once the
// process is gone the last maximum stands.
ResidentMemoryWatch::ResidentMemoryWatch(pid_t pid) : pid_(pid) {
    sampler_ = std::thread([this] {
        const std::string path = "/proc/" + std::to_string(pid_) + "/status";
        while (running_) {
            std::ifstream status(path);
            std::string line;
            while (std::getline(status, line))
                if (line.starts_with("VmRSS:")) {
                    const long long kilobytes = std::atoll(line.c_str() + 6);
                    if (kilobytes > largestKilobytes_) largestKilobytes_ = kilobytes;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
}

ResidentMemoryWatch::~ResidentMemoryWatch() {
    // The flag must fall before join, or the loop would never end; a thread destroyed unjoined
    // would terminate the program.
    running_ = false;
    sampler_.join();
}

}  // namespace cloudtest
