// Clients that load vantoro-cloud for the benchmarks that measure it under load: one request on a
// connection of its own, timed; long-polls of the push relay held open as the games hold them;
// and the cloud's resident memory.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/cloud/cloud_signature.h"
#include "platform/cloud/cloud_transport.h"

namespace benchsupport {

// A connection to 127.0.0.1:`port` from `from` (any address of 127.0.0.0/8); -1 on failure.
// `smallWindow`: the client takes bytes through a small receive buffer and small segments, so
// that the server's writes to it stall soon when it does not read.
inline int connectFrom(const std::string& from, int port, bool smallWindow = false) {
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s >= 0 && smallWindow) {
        const int buffer = 4096, segment = 536;
        ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
        ::setsockopt(s, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
    }
    sockaddr_in source{}, to{};
    source.sin_family = to.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &source.sin_addr);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    to.sin_port = htons(static_cast<uint16_t>(port));
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        if (s >= 0) ::close(s);
        return -1;
    }
    const int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return s;
}

// The `i`th of many client addresses on the loopback network, none of them 127.0.0.1.
inline std::string loopbackAddress(int i) {
    return "127.0." + std::to_string(1 + i / 250) + "." + std::to_string(1 + i % 250);
}

// The status of the answer whose head and Content-Length body `buffer` holds from its start, and
// the bytes it takes; 0 while it is incomplete.
inline int completeAnswer(const std::string& buffer, size_t* length) {
    const size_t end = buffer.find("\r\n\r\n");
    if (end == std::string::npos || buffer.size() < 12) return 0;
    size_t body = 0;
    for (const char* name : {"\r\nContent-Length:", "\r\ncontent-length:"}) {
        const size_t at = buffer.find(name);
        if (at != std::string::npos && at < end) body = std::strtoull(buffer.c_str() + at + std::strlen(name), nullptr, 10);
    }
    if (buffer.size() < end + 4 + body) return 0;
    *length = end + 4 + body;
    return std::atoi(buffer.c_str() + 9);
}

struct Exchange {
    int status = 0;  // 0: no answer within the time
    double seconds = 0;
};

// One request on a new connection from `from` (127.0.0.1 unless said), timed from the connection
// to the answer's end.
inline Exchange exchange(int port, const std::string& request, double timeoutSeconds = 60,
                         const std::string& from = "127.0.0.1") {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    Exchange result;
    const int s = connectFrom(from, port);
    if (s < 0) return result;
    if (::send(s, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        std::string buffer;
        char chunk[16384];
        const auto deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeoutSeconds));
        size_t length = 0;
        while (result.status == 0 && Clock::now() < deadline) {
            pollfd ready{s, POLLIN, 0};
            if (::poll(&ready, 1, 50) <= 0) continue;
            const ssize_t n = ::recv(s, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            buffer.append(chunk, static_cast<size_t>(n));
            result.status = completeAnswer(buffer, &length);
        }
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(s);
    return result;
}

// A request as it goes over the connection: its line, its headers, its body.
inline std::string requestText(const platform::HttpRequest& r) {
    std::string text = r.method + " " + r.url.substr(r.url.find('/', 7)) + " HTTP/1.1\r\n";
    if (!r.headers.contains("Host")) text += "Host: 127.0.0.1\r\n";
    for (const auto& [name, value] : r.headers.fields()) text += name + ": " + value + "\r\n";
    if (!r.body.empty()) text += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
    return text + "\r\n" + r.body;
}

// A signed wait of the push relay for `token`, as the game sends it.
inline std::string signedWait(int port, const platform::CloudCredentials& credentials, const std::string& token,
                              int waitSeconds) {
    platform::HttpRequest r;
    r.url = "http://127.0.0.1:" + std::to_string(port) + "/push/v1/wait?after=0&wait=" + std::to_string(waitSeconds);
    r.headers.set("X-Device-Token", token);
    platform::signCloudRequest(r, credentials, "us-east-1", "push", platform::cloudSigningTime());
    return requestText(r);
}

// A device token of the benchmarks: 64 hex digits made from `i`.
inline std::string benchToken(int i) {
    char text[65];
    std::snprintf(text, sizeof text, "%064x", i + 1);
    return text;
}

// `count` long-polls held open from 127.0.0.1 (every game is there): by default waits of the
// push relay, each for a token of its own (never one of an earlier LongPolls), signed by one
// device; or the requests `request` gives for each (a queue's receive that waits). A poll that is
// answered is sent again at once on its connection; one that is refused or cut is opened again a
// second later, as the game tries again.
class LongPolls {
public:
    LongPolls(int port, platform::CloudCredentials credentials, int count)
        : port_(port), polls_(static_cast<size_t>(count)) {
        // Tokens of their own for every set of polls: a token belongs to the device that first
        // waited for it.
        static int made = 0;
        for (auto& poll : polls_) poll.token = benchToken(++made);
        request_ = [port, credentials = std::move(credentials)](const std::string& token) {
            return signedWait(port, credentials, token, 25);
        };
        thread_ = std::thread([this] { run(); });
    }
    LongPolls(int port, std::function<std::string()> request, int count)
        : port_(port), request_([request = std::move(request)](const std::string&) { return request(); }),
          polls_(static_cast<size_t>(count)) {
        thread_ = std::thread([this] { run(); });
    }
    ~LongPolls() {
        running_ = false;
        thread_.join();
        for (Poll& p : polls_)
            if (p.socket >= 0) ::close(p.socket);
    }
    // Answers that were not 200 so far.
    int refused() const { return refused_; }

private:
    struct Poll {
        std::string token;
        int socket = -1;
        std::string buffer;
        std::chrono::steady_clock::time_point retryAt{};
    };

    void open(Poll& p) {
        p.buffer.clear();
        p.socket = connectFrom("127.0.0.1", port_);
        if (p.socket < 0) return;
        const std::string request = request_(p.token);
        if (::send(p.socket, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) drop(p);
    }
    void drop(Poll& p) {
        if (p.socket >= 0) ::close(p.socket);
        p.socket = -1;
        p.retryAt = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    }
    void run() {
        for (Poll& p : polls_) open(p);
        std::vector<pollfd> ready;
        while (running_) {
            const auto now = std::chrono::steady_clock::now();
            ready.clear();
            for (Poll& p : polls_) {
                if (p.socket < 0 && now >= p.retryAt) open(p);
                ready.push_back({p.socket, POLLIN, 0});
            }
            if (::poll(ready.data(), ready.size(), 100) <= 0) continue;
            for (size_t i = 0; i < polls_.size(); ++i) {
                Poll& p = polls_[i];
                if (p.socket < 0 || ready[i].revents == 0) continue;
                char chunk[8192];
                const ssize_t n = ::recv(p.socket, chunk, sizeof chunk, MSG_DONTWAIT);
                if (n <= 0) {
                    drop(p);
                    continue;
                }
                p.buffer.append(chunk, static_cast<size_t>(n));
                size_t length = 0;
                const int status = completeAnswer(p.buffer, &length);
                if (status == 0) continue;
                if (status != 200) {
                    ++refused_;
                    drop(p);
                    continue;
                }
                p.buffer.erase(0, length);
                const std::string request = request_(p.token);
                if (::send(p.socket, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
                    drop(p);
            }
        }
    }

    int port_;
    std::function<std::string(const std::string& token)> request_;
    std::vector<Poll> polls_;
    std::atomic<bool> running_{true};
    std::atomic<int> refused_{0};
    std::thread thread_;
};

// The megabytes of answers the system holds for the clients of the server on 127.0.0.1:`port`
// (sent and not acknowledged, or not yet sent), from /proc/net/tcp.
inline double sendQueuesMegabytes(int port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    double bytes = 0;
    while (std::getline(table, line)) {
        unsigned address = 0, local = 0;
        unsigned long long sending = 0, receiving = 0;
        if (std::sscanf(line.c_str(), "%*s %x:%x %*s %*x %llx:%llx", &address, &local, &sending, &receiving) == 4 &&
            static_cast<int>(local) == port)
            bytes += static_cast<double>(sending);
    }
    return bytes / (1024 * 1024);
}

// A process's resident memory in megabytes (VmRSS), 0 when it cannot be read.
inline double residentMegabytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

}  // namespace benchsupport
