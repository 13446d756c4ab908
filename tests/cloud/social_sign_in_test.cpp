// Signing in to vantoro-cloud's social service as a desktop program does (RFC 8252): the test
// opener picks or creates an account on the page, the page answers a vantoro://authorize link
// with a one-time code and the caller's state, and only the holder of the PKCE verifier turns
// the code into a token; tokens are checked on every Graph request.
#include <gtest/gtest.h>

#include "social_test_support.h"

namespace {

using namespace socialtest;

// SetUp signs nobody in, because the sign-in itself is under test; each test takes the steps it
// needs with its own PKCE pair.
class SocialSignIn : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cloud.running()); }

    // The defaults are the values of a correct exchange, so a test can change one of them and know
    // what the refusal is about. The whole answer is returned because many callers look at the
    // error and not at a token.
    Answer exchange(const std::string& code, const std::string& verifier,
                    const std::string& redirect = "vantoro://authorize", const std::string& client = kAppId) {
        return graph(cloud, "POST", "oauth/access_token",
                     {{"grant_type", "authorization_code"},
                      {"code", code},
                      {"redirect_uri", redirect},
                      {"client_id", client},
                      {"code_verifier", verifier}});
    }

    testsupport::CloudProcess cloud;
};

TEST_F(SocialSignIn, PickingAnAccountAnswersACodeThatTheVerifierTurnsIntoAToken) {
    const Pkce pkce = newPkce();
    // The state holds the marks - . _ ~, which must come back unchanged. The scope is not among
    // signInUrl's own parameters, so it is added with an empty value, which the service must
    // accept.
    const auto opened = runOpener(signInUrl(cloud, "s-1.x_~", pkce.challenge, {{"scope", ""}}),
                                  {{"VANTORO_OPENER_ACCOUNT", "avery"}});
    ASSERT_EQ(opened.exitCode, 0) << opened.output;
    ASSERT_TRUE(opened.output.starts_with("vantoro://authorize?code=")) << opened.output;
    auto link = linkParameters(opened.output);
    EXPECT_EQ(link["state"], "s-1.x_~");
    EXPECT_EQ(link.count("access_token"), 0u);  // the token never travels through the browser

    const Answer token = exchange(link["code"], pkce.verifier);
    ASSERT_EQ(token.status, 200) << token.body;
    EXPECT_EQ(token.json["token_type"], "bearer");
    // The lifetime is in seconds: 60 days of 86400 seconds are 5184000.
    EXPECT_EQ(token.json["expires_in"], 5184000);
    const std::string accessToken = token.json["access_token"];
    EXPECT_GE(accessToken.size(), 43u);

    const Answer me = graph(cloud, "GET", "me", {{"access_token", accessToken}});
    ASSERT_EQ(me.status, 200) << me.body;
    EXPECT_EQ(me.json, (platform::Json{{"id", "100000000000003"}, {"name", "avery"}}));
    EXPECT_EQ(me.contentType, "application/json; charset=UTF-8");
    // Signing in made avery a player of the game, and no token is kept in the clear.
    const platform::Json list = socialList(cloud);
    // Index 2 is avery, whose id ends in 003. The one live token counted below is the one just
    // issued.
    EXPECT_EQ(list["users"][2]["isAppUser"], true);
    EXPECT_EQ(list["liveTokens"], 1);
    EXPECT_EQ(list.dump().find(accessToken), std::string::npos);

    // The code was one use only.
    EXPECT_EQ(exchange(link["code"], pkce.verifier).status, 400);
}

TEST_F(SocialSignIn, CreatingAnAccountSignsTheNewPlayerIn) {
    // The lambda returns a value, so it can only use EXPECT; GoogleTest's ASSERT macros need a
    // function that returns void. A failed exchange gives an empty token, and the fatal check on
    // the status of "me" then stops the test.
    const std::string token = [&] {
        const Pkce pkce = newPkce();
        const auto opened = runOpener(signInUrl(cloud, "new", pkce.challenge),
                                      {{"VANTORO_OPENER_NEW_ACCOUNT", "  Zed <the> Newcomer  "}});
        EXPECT_EQ(opened.exitCode, 0) << opened.output;
        return exchange(linkParameters(opened.output)["code"], pkce.verifier).json.value("access_token", "");
    }();
    const Answer me = graph(cloud, "GET", "me", {{"access_token", token}});
    ASSERT_EQ(me.status, 200) << me.body;
    // The blanks around the name are trimmed, while the angle brackets come back as typed and not
    // as HTML entities.
    EXPECT_EQ(me.json["name"], "Zed <the> Newcomer");
    EXPECT_EQ(me.json["id"], "100000000000031");  // after the 30 seeded users
    EXPECT_EQ(socialList(cloud)["users"].back()["isAppUser"], true);

    // A name the service refuses shows the page again, and nothing is answered.
    const Pkce pkce = newPkce();
    // Three blanks leave nothing once trimmed. The opener reports the refused form with exit code
    // 1 and the HTTP status in its output, not with a link.
    const auto refused = runOpener(signInUrl(cloud, "new", pkce.challenge), {{"VANTORO_OPENER_NEW_ACCOUNT", "   "}});
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_NE(refused.output.find("answered 400"), std::string::npos) << refused.output;
}

TEST_F(SocialSignIn, CancellingAnswersAccessDeniedWithTheState) {
    // Cancelling is also an answer, so the opener exits with 0 and a link comes back. It carries
    // the error and the caller's state, but no code that could be exchanged.
    const auto opened = runOpener(signInUrl(cloud, "mine", newPkce().challenge), {{"VANTORO_OPENER_ANSWER", "cancel"}});
    ASSERT_EQ(opened.exitCode, 0) << opened.output;
    const auto link = linkParameters(opened.output);
    EXPECT_TRUE(opened.output.starts_with("vantoro://authorize?error=access_denied")) << opened.output;
    EXPECT_EQ(link.at("state"), "mine");
    EXPECT_EQ(link.count("code"), 0u);
}

TEST_F(SocialSignIn, ACodeIsRefusedToAnyoneWithoutTheVerifierAndIsSpentByTheFirstTry) {
    const Pkce pkce = newPkce();
    // Each call signs in again for a new code, since a code used in one case cannot serve in the
    // next. No account is named to the opener, because whose code it is does not matter here.
    const auto signInCode = [&] {
        return linkParameters(runOpener(signInUrl(cloud, "s", pkce.challenge)).output)["code"];
    };
    // Each row departs from a correct exchange in one value only, so its refusal can be put down
    // to that value.
    const struct {
        const char* what;
        std::string verifier, redirect, client;
    } refusals[] = {
        {"another verifier", newPkce().verifier, "vantoro://authorize", kAppId},
        {"a malformed verifier", "short", "vantoro://authorize", kAppId},
        {"another redirect", pkce.verifier, "vantoro://elsewhere", kAppId},
        {"another client", pkce.verifier, "vantoro://authorize", "123"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        const std::string code = signInCode();
        const Answer refused = exchange(code, r.verifier, r.redirect, r.client);
        EXPECT_EQ(refused.status, 400) << refused.body;
        EXPECT_EQ(refused.json["error"]["code"], 100);
        EXPECT_EQ(refused.json["error"]["type"], "OAuthException");
        // The second try has the right verifier, redirect and client, so its refusal shows that
        // the first try used the code up. The malformed verifier is left out, and the test claims
        // nothing about its code.
        if (r.verifier != "short") {
            EXPECT_EQ(exchange(code, pkce.verifier).status, 400);  // spent by the wrong try
        }
    }
    EXPECT_EQ(exchange("made-up-code", pkce.verifier).status, 400);
    EXPECT_EQ(graph(cloud, "POST", "oauth/access_token", {{"code", signInCode()}}).status, 400);  // no grant_type
}

TEST_F(SocialSignIn, ABrokenSignInLinkIsAnsweredOnThePageOrBackToTheGame) {
    // cpp-httplib does not follow redirects unless told to, so a Location header would be visible
    // in the answer.
    httplib::Client browser("127.0.0.1", cloud.port());
    const Pkce pkce = newPkce();
    // An answer address that is not the game's gets no redirect at all: it could be anyone's.
    for (const char* redirect : {"http://127.0.0.1:1/steal", "javascript:alert(1)", "vantoro://a?b=c", "",
                                 "vantoro://elsewhere", "VANTORO://authorize", "Vantoro://authorize"}) {
        SCOPED_TRACE(redirect);
        const std::string url = signInUrl(cloud, "s", pkce.challenge);
        std::string path = url.substr(url.find("/dialog"));
        // The link's own redirect_uri is swapped in its encoded form: 7 characters for the scheme,
        // 9 for "%3A%2F%2F" and 9 for "authorize" make the 25 replaced. The other parameters stay
        // correct, so only the address can be the reason for the 400.
        path.replace(path.find("vantoro%3A%2F%2Fauthorize"), 25, httplib::detail::encode_query_param(redirect));
        const auto page = browser.Get(path.c_str());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 400);
        EXPECT_FALSE(page->has_header("Location"));
        EXPECT_EQ(page->get_header_value("X-Frame-Options"), "DENY");
    }
    // A request the game got wrong is answered to the game, with its state.
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> more;
    } wrong[] = {
        {"plain challenge", {{"code_challenge_method", "plain"}}},
        {"implicit grant", {{"response_type", "token"}}},
    };
    for (const auto& w : wrong) {
        SCOPED_TRACE(w.what);
        const auto opened = runOpener(signInUrl(cloud, "st", pkce.challenge, w.more));
        const auto link = linkParameters(opened.output);
        // at() would throw on a missing name; asking count first turns that into an ordinary
        // failure that shows the opener's output.
        EXPECT_EQ(link.count("error") ? link.at("error") : "", "invalid_request") << opened.output;
        EXPECT_EQ(link.count("state") ? link.at("state") : "", "st");
    }
    // The code_challenge parameter is still sent here, but with an empty value.
    const auto noChallenge = runOpener(signInUrl(cloud, "st", ""));
    EXPECT_TRUE(noChallenge.output.starts_with("vantoro://authorize?error=invalid_request")) << noChallenge.output;
}

TEST_F(SocialSignIn, AccountsAreMadeTenAtOnceThenOneAtATime) {
    // The sign-in link's query is taken apart and posted back as form fields, together with a
    // name, so no page has to be loaded for each account.
    auto form = linkParameters(signInUrl(cloud, "s", newPkce().challenge));
    httplib::Client browser("127.0.0.1", cloud.port());
    // Returns the HTTP status of the post, or -1 when no answer came, which matches neither
    // expected value.
    const auto create = [&](int i) {
        httplib::Params params(form.begin(), form.end());
        params.emplace("name", "Player " + std::to_string(i));
        const auto page = browser.Post("/dialog/oauth/create", params);
        return page ? page->status : -1;
    };
    // Ten posts in a row are answered with a redirect and the eleventh with 429, Too Many
    // Requests. With the 30 seeded users that makes 40, so the refused post added nobody.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(create(i), 302) << i;
    EXPECT_EQ(create(10), 429);
    EXPECT_EQ(socialList(cloud)["users"].size(), 40u);
}

TEST_F(SocialSignIn, EveryGraphRequestChecksItsToken) {
    const std::string token = signIn(cloud, "alice");
    ASSERT_FALSE(token.empty());
    // A request without a token is code 104; a token that is sent but not known is 190 with
    // subcode 467. A subcode of 0 here means that the answer has none. The changed token keeps the
    // first 42 characters and gets a different one at index 42: B in place of A, otherwise A.
    const struct {
        const char* what;
        httplib::Params params;
        int code, subcode;
    } cases[] = {
        {"no token", {}, 104, 0},
        {"unknown token", {{"access_token", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"}}, 190, 467},
        {"malformed token", {{"access_token", "' OR 1=1 --"}}, 190, 467},
        {"a token with a letter changed", {{"access_token", token.substr(0, 42) + (token[42] == 'A' ? "B" : "A")}},
         190, 467},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // fql is sent without its q and still answers with the token's error, so the token is
        // checked before the parameters.
        for (const char* path : {"me", "fql", "me/apprequests"}) {
            const Answer refused = graph(cloud, "GET", path, c.params);
            EXPECT_EQ(refused.status, 400) << path;
            EXPECT_EQ(refused.json["error"]["code"], c.code) << path;
            EXPECT_EQ(refused.json["error"].value("error_subcode", 0), c.subcode) << path;
            EXPECT_EQ(refused.json["error"]["type"], "OAuthException");
        }
    }
    // The unchanged token still works, so the refusals above are not caused by a broken sign-in.
    EXPECT_EQ(graph(cloud, "GET", "me", {{"access_token", token}}).json["name"], "alice");
}

TEST(SocialTokens, AnExpiredTokenIsRefusedAsExpired) {
    // The lifetime is an option given when the process starts, so this test runs its own
    // CloudProcess and does not use the fixture. With 0 seconds a token is already out of date at
    // its first use.
    testsupport::CloudProcess shortLived({"--social-token-lifetime", "0"});
    ASSERT_TRUE(shortLived.running());
    const std::string token = signIn(shortLived, kBen);
    const Answer refused = graph(shortLived, "GET", "me", {{"access_token", token}});
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.json["error"]["code"], 190);
    // Subcode 463 marks an expired token, apart from the 467 of an unknown one, so a client can
    // tell when signing in again will help.
    EXPECT_EQ(refused.json["error"]["error_subcode"], 463);
    EXPECT_EQ(refused.json["error"]["message"], "Error validating access token: Session has expired.");
}

}  // namespace
