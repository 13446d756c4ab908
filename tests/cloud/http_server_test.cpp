// vantoro-cloud's HTTP server as a new service uses it: a route declares its own body bound and
// answer time where it is registered; a route whose answer time is unbounded may stream for as
// long as it likes, while one under the default time (here 1 s) is cut.
#include "http_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "raw_http.h"

namespace {

using namespace std::chrono_literals;

class Routes : public ::testing::Test {
protected:
    void SetUp() override {
        limits.route.answerSeconds = 1;
        server = std::make_unique<cloud::HttpServer>(limits);
        server->post("/small", {.bodyBytes = 10}, cloud::plainRefusal,
                     [](const httplib::Request& request, httplib::Response& answer) {
                         answer.set_content("got " + request.body, "text/plain");
                     });
        server->limit("GET", "/events", {.answerSeconds = 0});
        server->Get("/events", ticksFor(3s));
        server->Get("/news", ticksFor(3s));
        port = server->bindTo("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        serving = std::thread([this] { server->listen_after_bind(); });
    }
    void TearDown() override {
        server->shutdown();
        serving.join();
    }

    // An answer of a line every 100 ms for `time`.
    static httplib::Server::Handler ticksFor(std::chrono::milliseconds time) {
        return [time](const httplib::Request&, httplib::Response& answer) {
            const auto end = std::chrono::steady_clock::now() + time;
            answer.set_chunked_content_provider("text/plain", [end](size_t, httplib::DataSink& sink) {
                if (std::chrono::steady_clock::now() >= end) {
                    sink.done();
                    return true;
                }
                sink.write("tick\n", 5);
                std::this_thread::sleep_for(100ms);
                return true;
            });
        };
    }

    // Everything the server sends for `request` until it closes the connection.
    std::string everything(const std::string& request) const {
        cloudtest::RawConnection connection(port);
        connection.send(request);
        return connection.untilClosed(10);
    }

    cloud::ServerLimits limits;
    std::unique_ptr<cloud::HttpServer> server;
    std::thread serving;
    int port = 0;
};

TEST_F(Routes, ARouteTakesTheBodiesItDeclares) {
    const auto answer = [&](const std::string& body) {
        return cloudtest::rawExchange(port, "POST /small HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                                                std::to_string(body.size()) + "\r\n\r\n" + body);
    };
    EXPECT_EQ(answer("0123456789")->body, "got 0123456789");
    EXPECT_EQ(answer("0123456789a")->status, 413);
}

TEST_F(Routes, ALongLivedRouteStreamsForAsLongAsItLikesAndOthersAreCut) {
    const std::string ask = " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    std::string news;
    std::thread other([&] { news = everything("GET /news" + ask); });
    const std::string events = everything("GET /events" + ask);
    other.join();
    const auto ticks = [](const std::string& text) {
        size_t count = 0;
        for (size_t at = text.find("tick"); at != std::string::npos; at = text.find("tick", at + 1)) ++count;
        return count;
    };
    EXPECT_TRUE(events.ends_with("0\r\n\r\n")) << "the whole stream, to its last chunk";
    EXPECT_GE(ticks(events), 20u);
    EXPECT_FALSE(news.ends_with("0\r\n\r\n")) << "cut before its end";
    EXPECT_LE(ticks(news), 15u) << "cut at its answer time of 1 s";
}

}  // namespace
