// URL pieces (percent-encoding, queries, the rule that plain http is only for this machine) and
// the largest answer a request accepts: a longer body, sent all at once or in pieces, fails with
// its own error on both paths instead of being read whole.
#include <gtest/gtest.h>

#include "fetch.h"
#include "local_servers.h"
#include "platform/core/run_loop.h"
#include "platform/net/url.h"

namespace {

using nettest::Mode;

TEST(Url, QueriesAreEncodedAndReadBack) {
    EXPECT_EQ(platform::percentEncode("vantoro://authorize a~b"), "vantoro%3A%2F%2Fauthorize%20a~b");
    const auto items = platform::parseQuery("code=a%2Bb&state=x+y&to%5B0%5D=7&&flag");
    ASSERT_TRUE(items);
    EXPECT_EQ(*items, (platform::QueryItems{{"code", "a+b"}, {"state", "x y"}, {"to[0]", "7"}, {"flag", ""}}));
    EXPECT_EQ(platform::buildQuery(*items), "code=a%2Bb&state=x%20y&to%5B0%5D=7&flag=");
    EXPECT_EQ(platform::queryValue(*items, "to[0]"), "7");
    EXPECT_FALSE(platform::queryValue(*items, "missing"));
    for (const char* broken : {"a=%", "a=%4", "a=%zz"}) EXPECT_FALSE(platform::parseQuery(broken)) << broken;
    const auto parts = platform::splitUrl("vantoro://dialog/?state=s#x");
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->scheme, "vantoro");
    EXPECT_EQ(parts->host, "dialog");
    EXPECT_EQ(parts->path, "/");
    EXPECT_EQ(parts->query, "state=s");
    EXPECT_FALSE(platform::splitUrl("no scheme here"));
}

TEST(Url, PlainHttpOnlyToThisMachine) {
    struct Case {
        const char* url;
        const char* secure;
    } cases[] = {
        {"http://127.0.0.1:8080/graph", "http://127.0.0.1:8080/graph"},
        {"http://localhost/x", "http://localhost/x"},
        {"http://[::1]:9/x", "http://[::1]:9/x"},
        {"http://example.org/graph", "https://example.org/graph"},
        {"http://127.0.0.1@example.org/", "https://127.0.0.1@example.org/"},
        {"https://example.org/", "https://example.org/"},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::secureURL(c.url), c.secure) << c.url;
}

class AnswerLimits : public testing::TestWithParam<Mode> {
protected:
    static void SetUpTestSuite() { platform::RunLoop::main().adoptCurrentThread(); }
    nettest::LocalHttpServer server{[](httplib::Server& s) {
        s.Get("/whole", [](const auto&, auto& res) { res.set_content(std::string(5000, 'p'), "image/png"); });
        s.Get("/pieces", [](const auto&, auto& res) {
            res.set_chunked_content_provider("image/png", [](size_t, httplib::DataSink& sink) {
                for (int i = 0; i < 10; ++i) sink.write(std::string(1000, 'p').data(), 1000);
                sink.done();
                return true;
            });
        });
    }};
    platform::HttpClient client;
};

TEST_P(AnswerLimits, ALongerAnswerFailsAndOneWithinTheLimitArrives) {
    for (const char* path : {"/whole", "/pieces"}) {
        platform::HttpRequest request;
        request.url = server.url(path);
        request.maxBodyBytes = 4096;
        const platform::HttpResponse refused = nettest::fetch(GetParam(), client, request);
        EXPECT_EQ(refused.error, platform::net_error::dataLengthExceedsMaximum) << path;
        EXPECT_LE(refused.body.size(), 4096u);
        request.maxBodyBytes = 20000;
        const platform::HttpResponse taken = nettest::fetch(GetParam(), client, request);
        EXPECT_EQ(taken.error, 0) << path;
        EXPECT_GE(taken.body.size(), 5000u);
    }
}

INSTANTIATE_TEST_SUITE_P(Both, AnswerLimits, testing::Values(Mode::sync, Mode::async), nettest::modeName);

}  // namespace
