// Slow clients for the cloud benchmarks: `count` connections to 127.0.0.1:port from another
// loopback address (127.0.0.2), each sending a request's head a byte every 200 ms from a thread
// of its own; a connection the server cuts or refuses is opened again at once, so `count` stay
// open for as long as the object lives.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace benchsupport {

class SlowClients {
public:
    SlowClients(int port, int count) : port_(port), sockets_(static_cast<size_t>(count), -1) {
        for (int& s : sockets_) s = open();
        thread_ = std::thread([this] {
            while (running_) {
                for (int& s : sockets_) {
                    pollfd ready{s, POLLIN, 0};
                    const bool closed = s < 0 || ::poll(&ready, 1, 0) > 0 || ::send(s, "X", 1, MSG_NOSIGNAL) != 1;
                    if (closed) {
                        if (s >= 0) ::close(s);
                        s = open();
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
    }
    ~SlowClients() {
        running_ = false;
        thread_.join();
        for (int s : sockets_)
            if (s >= 0) ::close(s);
    }

private:
    int open() const {
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{}, to{};
        from.sin_family = to.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.2", &from.sin_addr);
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        to.sin_port = htons(static_cast<uint16_t>(port_));
        if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
            ::connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            if (s >= 0) ::close(s);
            return -1;
        }
        static const char kHead[] = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        (void)::send(s, kHead, sizeof kHead - 1, MSG_NOSIGNAL);
        return s;
    }

    int port_;
    std::vector<int> sockets_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

}  // namespace benchsupport
