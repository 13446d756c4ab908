// Helpers of the tests that abuse vantoro-cloud: HTTP over a socket of the test's own, for what
// no well-behaved client sends (a head whose body never comes, a body a byte at a time, a client
// on another address of the loopback network than 127.0.0.1), and a watch on a process's
// resident memory read from /proc.
#pragma once
#include <sys/types.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace cloudtest {

struct RawAnswer {
    int status = 0;
    std::string head;  // the status line and headers
    std::string body;
};

class RawConnection {
public:
    // How the client takes what the server sends: as any client, or slowly (a small receive
    // buffer and small segments, so that a server's writes to a client that does not read stall
    // after some 100 KB rather than megabytes).
    enum class Window { usual, small };
    // Connects to 127.0.0.1:`port` from the address `from` (any of 127.0.0.0/8).
    explicit RawConnection(int port, const std::string& from = "127.0.0.1", Window window = Window::usual);
    ~RawConnection();
    RawConnection(RawConnection&& other) noexcept;
    RawConnection& operator=(RawConnection&& other) noexcept;

    bool connected() const { return socket_ >= 0; }
    // False when the server no longer takes bytes (it closed the connection).
    bool send(std::string_view bytes);
    // One answer (its head and the body its Content-Length gives), or nothing when none comes
    // within `seconds` or the connection closes first.
    std::optional<RawAnswer> answer(double seconds = 10);
    // Whether the server closes the connection within `seconds` (what it sends is dropped).
    bool closedWithin(double seconds);
    // Whether the server has closed or reset the connection within `seconds`, read without taking
    // any byte it sent (a client that never reads its answers).
    bool hungUpWithin(double seconds);
    // Whether bytes of the server wait to be read within `seconds` (none is taken).
    bool bytesWithin(double seconds);
    // Whether the server ended the connection with a reset (rather than closing it), once it
    // has ended it (hungUpWithin).
    bool wasReset() const;
    // Up to `bytes` of what the server sent, left unread (the window stays as it is).
    std::string peek(size_t bytes) const;
    // The port the connection is bound to on this side.
    int localPort() const;
    // Ends the connection at once with a reset, dropping what the server sent and was not read.
    void reset();
    // Every byte not yet taken, until the server closes the connection or `seconds` pass.
    std::string untilClosed(double seconds);

private:
    int socket_ = -1;
    std::string pending_;  // received and not yet taken
};

// A client at one address of the loopback network (127.0.0.2, ...), as many clients come from
// many addresses: each request on a connection of its own, or all on one kept alive (a
// connection the server closed meanwhile is opened again).
class AddressClient {
public:
    AddressClient(int port, std::string address, bool oneConnection = false)
        : port_(port), address_(std::move(address)), oneConnection_(oneConnection) {}
    AddressClient(AddressClient&&) = default;

    // The answer to the request `raw` (status 0 when none came within 60 s).
    RawAnswer send(const std::string& raw);
    const std::string& address() const { return address_; }
    // How many connections it opened.
    int connections() const { return connections_; }

private:
    int port_;
    std::string address_;
    bool oneConnection_;
    std::unique_ptr<RawConnection> connection_;
    int connections_ = 0;
};

// One request on a new connection and its answer.
std::optional<RawAnswer> rawExchange(int port, std::string_view request, double seconds = 10);

// The connections a server on 127.0.0.1:`port` has with `client` (an address) as the system
// keeps them (/proc/net/tcp), those the server has closed with nothing left to send aside: how
// many, and the bytes of their answers it holds (sent and not acknowledged, or not yet sent).
// With `clientPort`, only the connection of the client's socket bound there; receiveQueueBytes:
// what the client sent that the server has not yet read.
struct ServerSockets {
    int count = 0;
    long long sendQueueBytes = 0;
    long long receiveQueueBytes = 0;
};
ServerSockets serverSocketsTo(int port, const std::string& client, int clientPort = 0);

// How many connections wait in the listening socket on 127.0.0.1:`port` to be taken.
int waitingToBeTaken(int port);

// Whether every thread of process `pid` waits (none runs or is ready to run, none is in the
// disk), as its threads are once all they were given to do is done.
bool everyThreadWaits(pid_t pid);

// Samples a process's resident memory (VmRSS in /proc/PID/status) every 10 ms on a thread of its
// own while it lives, keeping the largest.
class ResidentMemoryWatch {
public:
    explicit ResidentMemoryWatch(pid_t pid);
    ~ResidentMemoryWatch();
    long long largestMegabytes() const { return largestKilobytes_ / 1024; }

private:
    pid_t pid_;
    std::atomic<bool> running_{true};
    std::atomic<long long> largestKilobytes_{0};
    std::thread sampler_;
};

}  // namespace cloudtest
