// Slow clients for the cloud benchmarks: `count` connections to 127.0.0.1:port from another
// loopback address (127.0.0.2, or each from an address of its own with `spread`), each sending
// a request's head a byte every 200 ms from a thread of its own; a connection the server cuts or
// refuses is opened again at once, so `count` stay open for as long as the object lives.
#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "loaded_clients.h"

namespace benchsupport {

class SlowClients {
public:
    SlowClients(int port, int count, bool spread = false)
        : port_(port), spread_(spread), sockets_(static_cast<size_t>(count), -1) {
        for (size_t i = 0; i < sockets_.size(); ++i) sockets_[i] = open(i);
        thread_ = std::thread([this] {
            while (running_) {
                for (size_t i = 0; i < sockets_.size(); ++i) {
                    int& s = sockets_[i];
                    pollfd ready{s, POLLIN, 0};
                    const bool closed = s < 0 || ::poll(&ready, 1, 0) > 0 || ::send(s, "X", 1, MSG_NOSIGNAL) != 1;
                    if (closed) {
                        if (s >= 0) ::close(s);
                        s = open(i);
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
    int open(size_t i) const {
        const int s = connectFrom(spread_ ? loopbackAddress(static_cast<int>(i)) : std::string("127.0.0.2"), port_);
        if (s < 0) return -1;
        static const char kHead[] = "POST / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        (void)::send(s, kHead, sizeof kHead - 1, MSG_NOSIGNAL);
        return s;
    }

    int port_;
    bool spread_;
    std::vector<int> sockets_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

}  // namespace benchsupport
