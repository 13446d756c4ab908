// The social service's wall-post and app-request pages, followed by the test opener as a player
// would: each ends in a vantoro://dialog link with the caller's state and the result the game
// expects (a post id, a request id and its recipients, a cancel, or an error), spends its
// one-time ticket, and keeps what was posted or sent. The opener hands links to the game as
// `vantoro open LINK --data-dir DIR ...`.
#include <gtest/gtest.h>

#include <fstream>

#include "social_test_support.h"

namespace {

using namespace socialtest;

// Follows dialog links from the moment a ticket is issued to the link the opener ends on, then
// compares that link with what socialList says was stored. SetUp signs Ben in, and open() uses his
// token to get a new ticket for each dialog, runs the opener and returns its output. Tests that
// look at the page itself, or expect the opener to fail, skip open() and use an HTTP client or
// runOpener directly. Each test has its own cloud, so posts and requests are counted from zero.
class SocialDialogs : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // server or a token.
    void SetUp() override {
        ASSERT_TRUE(cloud.running());
        ben = signIn(cloud, kBen);
        ASSERT_FALSE(ben.empty());
    }

    // The link the opener reaches from the dialog, with these choices.
    std::string open(const std::string& dialog, const std::vector<std::pair<std::string, std::string>>& parameters,
                     const std::map<std::string, std::string>& environment = {}, const std::string& state = "d-1") {
        // A completed dialog spends its ticket, so each call needs a new one; reusing a ticket
        // would turn the second answer into error 190.
        const auto opened = runOpener(dialogUrl(cloud, dialog, dialogTicket(cloud, ben), state, parameters), environment);
        // An EXPECT is needed because the ASSERT macros return without a value and cannot be used
        // in a function that returns a string.
        EXPECT_EQ(opened.exitCode, 0) << opened.output;
        return opened.output;
    }

    testsupport::CloudProcess cloud;
    // The token from Ben's sign-in, which buys the dialog tickets; his user id is kBen.
    std::string ben;
};

TEST_F(SocialDialogs, AWallPostIsKeptAndAnsweredWithItsId) {
    const std::string picture = cloud.url("/vantoro/icone114.png");
    const std::string link = open("feed", {{"to", kAlice},
                                           {"name", "Ben <beat> you"},
                                           {"caption", "Vantoro"},
                                           {"description", "12.3 s on world 1"},
                                           {"picture", picture},
                                           {"link", cloud.url("/")}});
    // The prefix fixes the order of the link's parameters too, and d-1 is the default state of
    // open().
    ASSERT_TRUE(link.starts_with("vantoro://dialog?state=d-1&result=completed&post_id=")) << link;
    const auto answer = linkParameters(link);
    const platform::Json posts = socialList(cloud)["posts"];
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]["id"], answer.at("post_id"));
    EXPECT_EQ(posts[0]["from"], kBen);
    EXPECT_EQ(posts[0]["to"], kAlice);
    // The stored name keeps its angle brackets as typed; escaping belongs to the page that shows
    // it, not to the store.
    EXPECT_EQ(posts[0]["name"], "Ben <beat> you");
    EXPECT_EQ(posts[0]["description"], "12.3 s on world 1");
    EXPECT_EQ(posts[0]["picture"], picture);
    // A post with only a name and a wall, to Ben's own wall.
    EXPECT_NE(open("feed", {{"to", kBen}, {"name", "Me"}}).find("result=completed"), std::string::npos);
    EXPECT_EQ(socialList(cloud)["posts"].size(), 2u);
}

TEST_F(SocialDialogs, ThePageShowsTheCallersTextsEscaped) {
    httplib::Client browser("127.0.0.1", cloud.port());
    const std::string url = dialogUrl(cloud, "feed", dialogTicket(cloud, ben), "s",
                                      {{"to", kAlice}, {"name", "<script>alert(1)</script>"}, {"caption", "\"><img src=x>"}});
    // The client already knows host and port and takes only a path, so everything before "/dialog"
    // is cut off.
    const auto page = browser.Get(url.substr(url.find("/dialog")).c_str());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_EQ(page->body.find("<script>"), std::string::npos);
    // The caption begins with a quote and a bracket to break out of an attribute value, which the
    // script text in the name would not try.
    EXPECT_EQ(page->body.find("<img src=x>"), std::string::npos);
    EXPECT_NE(page->body.find("&lt;script&gt;"), std::string::npos);
    EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    // The ticket travels in the page's address, and no-referrer keeps that address from being sent
    // along to other sites.
    EXPECT_EQ(page->get_header_value("Referrer-Policy"), "no-referrer");
    EXPECT_EQ(page->body.find("access_token"), std::string::npos);
}

TEST_F(SocialDialogs, RequestsGoToNamedFriendsOrToFriendsPickedOnThePage) {
    const std::string named = open("apprequests", {{"to", std::string(kAlice) + "," + kAnna}, {"message", "Race me"}});
    const auto answer = linkParameters(named);
    EXPECT_EQ(answer.at("result"), "completed");
    EXPECT_EQ(answer.at("to[0]"), kAlice);
    EXPECT_EQ(answer.at("to[1]"), kAnna);
    // linkParameters gives the keys decoded, so the raw link is searched to see that the brackets
    // of to[0] travel percent-encoded.
    EXPECT_NE(named.find("to%5B0%5D="), std::string::npos) << named;

    // The general request offers Ben's friends (filtered by whether they play); the opener ticks.
    const std::string picked = open("apprequests", {{"message", "Join me"}, {"filters", "app_non_users"}, {"data", "x"}},
                                    {{"VANTORO_OPENER_RECIPIENTS", "100000000000027"}});  // Uma
    EXPECT_EQ(linkParameters(picked).at("to[0]"), "100000000000027") << picked;
    // open() expects exit code 0, so a run that has to fail calls the opener directly.
    const auto notOffered = runOpener(
        dialogUrl(cloud, "apprequests", dialogTicket(cloud, ben), "s", {{"message", "m"}, {"filters", "app_non_users"}}),
        {{"VANTORO_OPENER_RECIPIENTS", kAlice}});  // alice plays: not offered
    EXPECT_EQ(notOffered.exitCode, 1);
    EXPECT_NE(notOffered.output.find("offers no friend"), std::string::npos) << notOffered.output;

    const platform::Json requests = socialList(cloud)["requests"];
    // One record is kept for each recipient: two for alice and Anna, one for Uma, and none for the
    // attempt that offered no friend.
    ASSERT_EQ(requests.size(), 3u);
    // A record's id is the request id from the link, an underscore and the recipient's id, so
    // records of one request share their first part.
    EXPECT_EQ(requests[0]["id"], answer.at("request") + "_" + kAlice);
    EXPECT_EQ(requests[2]["message"], "Join me");
    EXPECT_EQ(requests[2]["data"], "x");
    // A request sent without data has no such key at all, rather than an empty or null one.
    EXPECT_EQ(requests[0].count("data"), 0u);
}

TEST_F(SocialDialogs, AFrictionlessRequestToFormerRecipientsNeedsNoPage) {
    const std::filesystem::path log = cloud.dataDir() / "opener.log";
    const std::map<std::string, std::string> logged = {{"VANTORO_OPENER_LOG", log.string()}};
    open("apprequests", {{"to", kAlice}, {"message", "one"}, {"frictionless", "1"}}, logged);
    open("apprequests", {{"to", kAlice}, {"message", "two"}, {"frictionless", "1"}}, logged);
    // One recipient without an earlier request is enough to bring the page back for the whole
    // list.
    open("apprequests", {{"to", std::string(kAlice) + "," + kAnna}, {"message", "three"}, {"frictionless", "1"}}, logged);
    std::ifstream lines(log);
    std::vector<platform::Json> runs;
    // The log holds one JSON object a line and one line a run, in the order of the three calls
    // above.
    for (std::string line; std::getline(lines, line);) runs.push_back(*platform::parseJson(line));
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0]["pages"].size(), 2u);  // the page, then its form
    EXPECT_EQ(runs[1]["pages"].size(), 1u);  // alice had one already: sent at once
    EXPECT_EQ(runs[2]["pages"].size(), 2u);  // Anna had none
    for (const auto& run : runs) {
        EXPECT_EQ(run["status"], 0);
        EXPECT_EQ(run.dump().find("ticket=" + std::string(1, 'A')), std::string::npos);
        // The log keeps the address but puts dots in place of the ticket.
        EXPECT_NE(run["url"].get<std::string>().find("ticket=..."), std::string::npos);
    }
    // 1 + 1 + 2 records: the request sent without a form is stored like the others.
    EXPECT_EQ(socialList(cloud)["requests"].size(), 4u);
}

TEST_F(SocialDialogs, CancelledRefusedAndSpentDialogsAnswerTheGameSo) {
    // The whole link is compared, so a cancel must carry nothing besides the state and the result.
    EXPECT_EQ(open("feed", {{"to", kAlice}, {"name", "x"}}, {{"VANTORO_OPENER_ANSWER", "cancel"}}),
              "vantoro://dialog?state=d-1&result=cancelled");
    EXPECT_EQ(open("apprequests", {{"message", "x"}}, {{"VANTORO_OPENER_ANSWER", "cancel"}}),
              "vantoro://dialog?state=d-1&result=cancelled");
    const struct {
        const char* what;
        const char* dialog;
        std::vector<std::pair<std::string, std::string>> parameters;
    } refused[] = {
        {"a wall of a stranger", "feed", {{"to", kAvery}, {"name", "x"}}},
        {"a wall of nobody", "feed", {{"to", "999"}, {"name", "x"}}},
        {"a post without a name", "feed", {{"to", kAlice}}},
        {"a script for a link", "feed", {{"to", kAlice}, {"name", "x"}, {"link", "javascript:alert(1)"}}},
        {"a request to a stranger", "apprequests", {{"to", kAvery}, {"message", "x"}}},
        {"a request to oneself", "apprequests", {{"to", kBen}, {"message", "x"}}},
        {"a request to a text", "apprequests", {{"to", "alice"}, {"message", "x"}}},
        {"a request without a message", "apprequests", {{"to", kAlice}}},
        {"an unknown filter", "apprequests", {{"message", "x"}, {"filters", "everyone"}}},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        // open() still expects exit code 0: a refused dialog is a finished run for the opener, and
        // the refusal travels inside the link.
        const auto answer = linkParameters(open(r.dialog, r.parameters));
        EXPECT_EQ(answer.at("state"), "d-1");
        EXPECT_EQ(answer.at("result"), "error");
        // All the rows share one code, so the traced label is what tells which case failed.
        EXPECT_EQ(answer.at("error_code"), "100");
        EXPECT_FALSE(answer.at("error_message").empty());
    }
    // A ticket is spent by the dialog's answer; a made-up one is no ticket at all.
    const std::string ticket = dialogTicket(cloud, ben);
    const std::string url = dialogUrl(cloud, "feed", ticket, "again", {{"to", kAlice}, {"name", "x"}});
    EXPECT_NE(runOpener(url).output.find("result=completed"), std::string::npos);
    // The same address is opened a second time. Its state still comes back, so the game can match
    // the error to its dialog.
    const auto spent = linkParameters(runOpener(url).output);
    EXPECT_EQ(spent.at("error_code"), "190");
    EXPECT_EQ(spent.at("state"), "again");
    EXPECT_EQ(linkParameters(runOpener(dialogUrl(cloud, "feed", "forged", "s", {{"to", kAlice}, {"name", "x"}})).output)
                  .at("error_code"),
              "190");
    // The one post comes from the first use of the ticket; cancels, refusals, the second use and
    // the forged ticket stored nothing.
    EXPECT_EQ(socialList(cloud)["posts"].size(), 1u);
    EXPECT_EQ(socialList(cloud)["requests"].size(), 0u);
}

TEST_F(SocialDialogs, ADialogThatCannotAnswerTheGameAnswersOnThePage) {
    httplib::Client browser("127.0.0.1", cloud.port());
    // A web address, a local file and an empty value: none is a place to send the result, so the
    // server must answer 400 and not redirect.
    for (const char* redirect : {"https://127.0.0.1/", "file:///etc/passwd", ""}) {
        SCOPED_TRACE(redirect);
        // The path is put together by hand to choose the redirect address; a new ticket and valid
        // post fields leave that address as the only fault.
        const std::string path = "/dialog/feed?redirect_uri=" + httplib::detail::encode_query_param(redirect) +
                                 "&state=s&ticket=" + dialogTicket(cloud, ben) + "&to=" + kAlice + "&name=x";
        const auto page = browser.Get(path.c_str());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 400);
        EXPECT_FALSE(page->has_header("Location"));
    }
    // Without a usable state the answer goes back without one (the game drops it).
    const auto noState = runOpener(dialogUrl(cloud, "feed", dialogTicket(cloud, ben), "a b", {{"to", kAlice}, {"name", "x"}}));
    // The redirect address is usable here, so the error does reach the game by link. The state "a
    // b" holds a space and is left out entirely, not sent back cleaned up.
    EXPECT_TRUE(noState.output.starts_with("vantoro://dialog?result=error&error_code=100")) << noState.output;
    EXPECT_EQ(browser.Get("/dialog/elsewhere")->status, 404);
}

TEST_F(SocialDialogs, TheOpenerHandsTheLinkToTheGameWithItsProfile) {
    // A stand-in game that writes down how it was run.
    const std::filesystem::path game = cloud.dataDir() / "fake-vantoro", said = cloud.dataDir() / "said.txt";
    {
        // The stream closes at the end of this block, so the script is fully written and no longer
        // open for writing when the opener runs it.
        std::ofstream script(game);
        // Each argument goes on its own line, so a space inside an argument can be told from a gap
        // between two. The exit code 7 is one the opener's own failures below do not use.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" << said.string() << "'; done\nexit 7\n";
    }
    std::filesystem::permissions(game, std::filesystem::perms::owner_all);
    const auto opened = runOpener(dialogUrl(cloud, "feed", dialogTicket(cloud, ben), "g", {{"to", kAlice}, {"name", "x"}}),
                                  {{"VANTORO_OPENER_GAME", game.string()},
                                   {"VANTORO_OPENER_DATA_DIR", "/tmp/some profile"},
                                   {"VANTORO_OPENER_GAME_ARGS", "--settings '/tmp/a b.json' --verbose"}});
    EXPECT_EQ(opened.exitCode, 7) << opened.output;
    std::ifstream lines(said);
    std::vector<std::string> argv;
    for (std::string line; std::getline(lines, line);) argv.push_back(line);
    // The seven are `open`, the link, --data-dir and its folder, --settings and its file, and
    // --verbose.
    ASSERT_EQ(argv.size(), 7u);
    EXPECT_EQ(argv[0], "open");
    EXPECT_TRUE(argv[1].starts_with("vantoro://dialog?state=g&result=completed&post_id=")) << argv[1];
    // The quotes in the extra arguments are read as a shell would read them: '/tmp/a b.json'
    // arrives as one argument without its quotes. The folder, taken from its own variable, needs
    // no quotes.
    EXPECT_EQ(std::vector<std::string>(argv.begin() + 2, argv.end()),
              (std::vector<std::string>{"--data-dir", "/tmp/some profile", "--settings", "/tmp/a b.json", "--verbose"}));

    EXPECT_EQ(runOpener(cloud.url("/dialog/feed"), {{"VANTORO_OPENER_GAME", game.string()}}).exitCode, 2);
    EXPECT_EQ(runOpener("http://127.0.0.1:1/nobody").exitCode, 1);
}

}  // namespace
