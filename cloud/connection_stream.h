// One client connection of vantoro-cloud as the HTTP library reads and writes it, held to the
// limits of the request in progress: its head and body must arrive by a deadline and may not
// run past their byte budgets, and its answer must be written within the route's answer time.
// A read past a budget or a deadline fails, and the stream stays failed: the connection is
// closed after it. Reads are buffered (the library reads a request's head a byte at a time).
// Every wait also wakes when the server stops (its stop descriptor becomes readable).
#pragma once
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace cloud {

// The client's address of a connected socket ("127.0.0.1"), empty when it cannot be told.
std::string peerAddress(int socket);

class ConnectionStream final : public httplib::Stream {
public:
    using Clock = std::chrono::steady_clock;

    ConnectionStream(int socket, int stopDescriptor) : socket_(socket), stop_(stopDescriptor) {}

    // Waits up to `seconds` for the first byte of the connection's next request. False when
    // none comes, the client closed the connection, or the server stops.
    bool awaitRequest(double seconds);
    // A request begins: its head may take `headBytes` and must be in by `readBy`.
    void beginRequest(Clock::time_point readBy, std::size_t headBytes, double answerSeconds);
    // Its head was read: the body may take `bodyBytes` more and must be in by `readBy`; the
    // answer, once begun, gets `answerSeconds` (0: no bound, for long-lived answers).
    void beginBody(std::size_t bodyBytes, Clock::time_point readBy, double answerSeconds);

    // A read or write failed: a budget or deadline ran out, or the client went away.
    bool failed() const { return failed_; }
    // Throws away what the client still sends, for a short while, so that an answer sent
    // before its body was read reaches it before the connection closes.
    void drain();

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* into, size_t size) override;
    ssize_t write(const char* from, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return socket_; }

private:
    // Waits until the socket is ready for `events` or `until` passes (no bound when it is the
    // largest time point). False on a time-out or a stopping server.
    bool wait(short events, Clock::time_point until) const;

    int socket_;
    int stop_;
    char buffer_[16 * 1024];
    std::size_t at_ = 0, end_ = 0;  // buffered bytes not yet read
    std::size_t budget_ = 0;         // bytes the current part of the request may still take
    Clock::time_point readBy_{};
    double answerSeconds_ = 0;
    bool answering_ = false;  // the answer has begun; its deadline is set
    Clock::time_point answerBy_ = Clock::time_point::max();
    bool failed_ = false;
};

}  // namespace cloud
