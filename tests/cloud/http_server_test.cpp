// vantoro-cloud's HTTP server as a new service uses it: a route declares its own body bound and
// answer time where it is registered; a route whose answer time is unbounded may stream for as
// long as it likes, while one under the default time (here 1 s) is cut before its end.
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
        server->Get("/events", ticks(kTicks));
        server->Get("/news", ticks(kTicks));
        port = server->bindTo("127.0.0.1", 0);
        ASSERT_GT(port, 0);
        serving = std::thread([this] { server->listen_after_bind(); });
    }
    void TearDown() override {
        server->shutdown();
        serving.join();
    }

    // An answer of `count` lines, 100 ms or more apart: it takes 3 s at least.
    static constexpr size_t kTicks = 30;
    static httplib::Server::Handler ticks(size_t count) {
        return [count](const httplib::Request&, httplib::Response& answer) {
            answer.set_chunked_content_provider("text/plain", [count, sent = size_t{0}](size_t, httplib::DataSink& sink) mutable {
                if (sent == count) {
                    sink.done();
                    return true;
                }
                if (sent++ > 0) std::this_thread::sleep_for(100ms);
                sink.write("tick\n", 5);
                return true;
            });
        };
    }

    // Everything the server sends for `request` until it closes the connection.
    std::string everything(const std::string& request) const {
        cloudtest::RawConnection connection(port);
        connection.send(request);
        return connection.untilClosed(60);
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
    const auto lines = [](const std::string& text) {
        size_t count = 0;
        for (size_t at = text.find("tick"); at != std::string::npos; at = text.find("tick", at + 1)) ++count;
        return count;
    };
    EXPECT_TRUE(events.ends_with("0\r\n\r\n")) << "the whole stream, to its last chunk";
    EXPECT_EQ(lines(events), kTicks);
    EXPECT_FALSE(news.ends_with("0\r\n\r\n")) << "cut before its end";
    EXPECT_LT(lines(news), kTicks) << "cut at its answer time of 1 s";
}

}  // namespace
