// Servers on 127.0.0.1 for the HTTP client tests: a cpp-httplib server with scripted routes
// and a log of what it received, and a bare TCP server that answers any request with fixed
// bytes (for broken answers no HTTP library would send). Helpers to wait for answers on the
// main run loop live here too.
#pragma once
#include <httplib.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/wait_until.h"

namespace nettest {

struct LoggedRequest {
    std::string method;
    std::string path;
    httplib::Headers headers;  // case-insensitive lookups
    std::string body;
};

class LocalHttpServer {
public:
    explicit LocalHttpServer(const std::function<void(httplib::Server&)>& routes);
    ~LocalHttpServer();

    std::string url(const std::string& path) const;
    std::vector<LoggedRequest> requests() const;

private:
    httplib::Server server_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<LoggedRequest> log_;
    std::thread thread_;
};

// Accepts connections one after the other; reads each request head, writes `reply`, closes.
class ScriptedTcpServer {
public:
    explicit ScriptedTcpServer(std::string reply);
    ~ScriptedTcpServer();
    std::string url(const std::string& path) const;

private:
    void serve();
    std::string reply_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// A port on 127.0.0.1 that nothing listens on (bound, then closed).
int closedPort();

// Runs the main run loop until `done` holds (support/wait_until.h: a real-time wait).
using testsupport::pumpMainLoopUntil;

}  // namespace nettest
