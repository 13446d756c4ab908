// Local servers and run-loop helpers for the HTTP client tests.
#include "local_servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace nettest {

// Routes are registered before the listening thread exists, so no request can meet a half-built
// table. The constructor returns only once the server is running, so callers may connect at once.
LocalHttpServer::LocalHttpServer(const std::function<void(httplib::Server&)>& routes) {
    routes(server_);
    // Logged before the answer is written, so a client that has its answer finds it logged.
    server_.set_post_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        // Handlers run on the server's threads while the test reads the log from its own, so both
        // sides take this lock.
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back({request.method, request.path, request.headers, request.body});
    });
    // One request a connection: no idle connection kept by a client holds up stop().
    server_.set_keep_alive_max_count(1);
    // Binding happens before the thread starts, so the port is already known when url() is called.
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind a local port");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
}

LocalHttpServer::~LocalHttpServer() {
    // stop() makes the blocking listen call return, and the join must follow: destroying a thread
    // that is still joinable ends the process.
    server_.stop();
    thread_.join();
}

std::string LocalHttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<LoggedRequest> LocalHttpServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
}

namespace {

int listenOnLoopback(int* port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free one, which getsockname reads back below.
    address.sin_port = 0;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

ScriptedTcpServer::ScriptedTcpServer(std::string reply) : reply_(std::move(reply)) {
    listener_ = listenOnLoopback(&port_);
    thread_ = std::thread([this] { serve(); });
}

ScriptedTcpServer::~ScriptedTcpServer() {
    // The flag is set before the wake-up so that the loop ends even if it is busy with a
    // connection. The listener is closed only after the join, while no accept can still be using
    // its descriptor.
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);  // wakes the blocked accept
    thread_.join();
    close(listener_);
}

std::string ScriptedTcpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void ScriptedTcpServer::serve() {
    while (!stopping_) {
        int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) return;
        std::string head;
        char buffer[1024];
        // Input accumulates, so a blank line split over two reads is still found. A request body
        // is not waited for.
        while (head.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            head.append(buffer, static_cast<size_t>(n));
        }
        size_t sent = 0;
        // send may take only part of the data, hence the loop; an empty reply skips it and the
        // connection just closes. MSG_NOSIGNAL turns a client that hung up into an error instead
        // of a fatal SIGPIPE.
        while (sent < reply_.size()) {
            ssize_t n = send(connection, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += static_cast<size_t>(n);
        }
        shutdown(connection, SHUT_WR);
        close(connection);
    }
}

int closedPort() {
    int port = 0;
    int fd = listenOnLoopback(&port);
    close(fd);
    return port;
}

}  // namespace nettest
