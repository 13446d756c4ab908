// Answers from a real HTTP server on 127.0.0.1, through both the synchronous and the
// asynchronous path: statuses are not errors, bodies and headers arrive whole, redirects are
// handed back instead of followed, and request bodies and headers reach the server.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "fetch.h"
#include "local_servers.h"
#include "platform/core/run_loop.h"

namespace {

using nettest::Mode;
using platform::HttpRequest;
using platform::HttpResponse;

// One row describes both directions of an exchange. The sent fields build the request and are
// compared again with what the server logged, while status, body and header are what the client
// must hand back.
struct Case {
    const char* name;
    const char* method;
    const char* path;
    std::vector<std::pair<std::string, std::string>> sentHeaders;
    std::string sentBody;
    int status;
    std::string body;
    const char* headerName;  // looked up in another case than the server wrote it
    std::string headerValue;
};

// GoogleTest finds this through argument-dependent lookup when it prints a parameter. Without it,
// a failing test would show the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }


// LOCATION_OF_HELLO is a placeholder, because the server's port is unknown until run time; the
// test swaps in the real address.
const Case kCases[] = {
    {"Ok", "GET", "/hello", {}, "", 200, "hello, penguin", "content-type", "text/plain"},
    {"TaggedBody", "GET", "/config", {}, "", 200, "{\"rooms\":3}", "etag", "\"v7\""},
    {"NotModified", "GET", "/config", {{"If-None-Match", "\"v7\""}}, "", 304, "", "ETAG", "\"v7\""},
    {"NotFoundKeepsBody", "GET", "/missing", {}, "", 404, "no such level", "Content-Type", "text/plain"},
    {"Unavailable", "GET", "/busy", {}, "", 503, "try later", "retry-after", "5"},
    {"RedirectNotFollowed", "GET", "/short", {}, "", 302, "", "location", "LOCATION_OF_HELLO"},
    {"PostBodyAndHeaders", "POST", "/echo",
     {{"Content-Type", "application/json"}, {"X-Player", "tux"}}, "{\"url\":\"http://x/y\"}",
     200, "{\"url\":\"http://x/y\"}", "x-echo-method", "POST"},
    {"PutBody", "PUT", "/echo", {{"Content-Type", "text/plain"}}, "fish=12", 200, "fish=12", "X-Echo-Method", "PUT"},
    {"DeleteWithoutBody", "DELETE", "/echo", {}, "", 200, "", "x-echo-method", "DELETE"},
};

class HttpClientAnswers : public testing::TestWithParam<std::tuple<Mode, Case>> {
protected:
    static void SetUpTestSuite() { platform::RunLoop::main().adoptCurrentThread(); }

    // Each test builds its own fixture, so the request log starts empty. The client is declared
    // after the server and is therefore destroyed before it.
    nettest::LocalHttpServer server{[this](httplib::Server& s) {
        s.Get("/hello", [](const auto&, auto& res) { res.set_content("hello, penguin", "text/plain"); });
        s.Get("/config", [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("ETag", "\"v7\"");
            // The tag is set before this branch, so the 304 carries it just as the full answer
            // does, and only the body is left out.
            if (req.get_header_value("If-None-Match") == "\"v7\"") {
                res.status = 304;
                return;
            }
            res.set_content("{\"rooms\":3}", "application/json");
        });
        s.Get("/missing", [](const auto&, auto& res) {
            res.status = 404;
            res.set_content("no such level", "text/plain");
        });
        s.Get("/busy", [](const auto&, auto& res) {
            res.status = 503;
            res.set_header("Retry-After", "5");
            res.set_content("try later", "text/plain");
        });
        // The address is built when a request comes in, not when the route is registered: the
        // routes are set up before the server has bound its port.
        s.Get("/short", [this](const auto&, auto& res) { res.set_redirect(server.url("/hello"), 302); });
        // Returns the method in a header and the body as it came, so one handler serves three
        // verbs and the answer shows what was received.
        auto echo = [](const httplib::Request& req, httplib::Response& res) {
            res.set_header("X-Echo-Method", req.method);
            res.set_content(req.body, "text/plain");
        };
        s.Post("/echo", echo);
        s.Put("/echo", echo);
        s.Delete("/echo", echo);
    }};
    platform::HttpClient client;
};

TEST_P(HttpClientAnswers, ArriveWholeWithStatusHeadersAndBody) {
    const auto& [mode, c] = GetParam();
    HttpRequest request;
    request.url = server.url(c.path);
    request.method = c.method;
    for (const auto& [name, value] : c.sentHeaders) request.headers.add(name, value);
    request.body = c.sentBody;
    request.timeoutSeconds = 10;

    HttpResponse response = nettest::fetch(mode, client, request);

    EXPECT_EQ(response.error, 0) << response.errorText;
    EXPECT_EQ(response.errorText, "");
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.body, c.body);
    std::string expectedHeader = c.headerValue == "LOCATION_OF_HELLO" ? server.url("/hello") : c.headerValue;
    EXPECT_EQ(response.headers.find(c.headerName).value_or("<none>").substr(0, expectedHeader.size()),
              expectedHeader);

    // What the server saw: exactly this one request (no redirect followed), with its body
    // and headers intact.
    auto seen = server.requests();
    // Must be an ASSERT, since the lines below index the first entry. No wait is needed: the
    // server logs a request before it writes the answer.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, c.method);
    EXPECT_EQ(seen[0].path, c.path);
    EXPECT_EQ(seen[0].body, c.sentBody);
    // Checks just the headers the case asked for, because the client may add some of its own.
    for (const auto& [name, value] : c.sentHeaders) {
        auto it = seen[0].headers.find(name);
        ASSERT_NE(it, seen[0].headers.end()) << name;
        EXPECT_EQ(it->second, value);
    }
}

// Two modes times nine rows give 18 tests, named like Sync_Ok or Async_PutBody. Row names must
// stay unique and free of spaces or dashes, or GoogleTest rejects them.
INSTANTIATE_TEST_SUITE_P(
    Both, HttpClientAnswers, testing::Combine(testing::Values(Mode::sync, Mode::async), testing::ValuesIn(kCases)),
    [](const testing::TestParamInfo<std::tuple<Mode, Case>>& info) {
        return std::string(std::get<0>(info.param) == Mode::sync ? "Sync" : "Async") + "_" +
               std::get<1>(info.param).name;
    });

}  // namespace
