// The wall-post and app-request dialogs against a real vantoro-cloud through the test opener: a
// post and requests reach the service and come back as the dialog's results (the closing link's
// query, or completed / not completed to a listener); a cancelled or failed dialog is told as one
// not completed.
#include "social_fixture.h"

#include "social/QVOFacebookDialogHelper.h"

namespace {

// Answers are kept in the order they come. The flag is all a listener gets, so a cancelled dialog
// and a failed one look the same to it.
struct DialogAnswers : ZulFacebookManagerDialogRequestEventListener {
    std::vector<bool> completed;
    void handleDialogExhibitionFinishedWithSuccessAndCompletedAction(bool done) override { completed.push_back(done); }
};

class SocialDialogs : public SocialCloudTest {
protected:
    void SetUp() override {
        SocialCloudTest::SetUp();
        // Each dialog test acts as alice. The sign-in also goes through the opener, so it is the
        // first entry in the opener's runs.
        ASSERT_TRUE(signIn("alice"));
    }
    // The dialog's answer in its completion form: the closing link's query, or the error.
    std::pair<std::optional<std::string>, QVOError> run(const std::function<void(QVOFacebookDialogHelper&, QVOFacebookDialogHelper::Completion)>& show) {
        bool answered = false;
        std::pair<std::optional<std::string>, QVOError> result;
        // Nothing here holds on to the helper: the temporary shared pointer ends with this
        // statement, while the answer may come only during the pump below. The locals can be
        // captured by reference because the function waits for that answer before it returns.
        show(*std::make_shared<QVOFacebookDialogHelper>(), [&](const std::optional<std::string>& query, const QVOError& e) {
            result = {query, e};
            answered = true;
        });
        EXPECT_TRUE(pump([&] { return answered; }));
        return result;
    }
};

TEST_F(SocialDialogs, AWallPostReachesTheServiceAndAnswersItsPostId) {
    const auto [query, error] = run([](QVOFacebookDialogHelper& d, auto done) {
        // The arguments land under other names at the service: the first text becomes the
        // description, Vantoro the caption and the last text the name, as the checks below show.
        d.postMessage("Race me on world 2!", testsupport::kAnnaId, "http://127.0.0.1:8080/vantoro/icone114.png",
                      "http://127.0.0.1:8080/", "Vantoro", "A new race", done);
    });
    ASSERT_FALSE(error);
    ASSERT_TRUE(query);
    // The post is read from the service itself, so a dialog that merely reported success would not
    // pass.
    const platform::Json posts = socialList()["posts"];
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(*query, "post_id=" + posts[0]["id"].get<std::string>());
    EXPECT_EQ(posts[0]["from"], testsupport::kAliceId);
    EXPECT_EQ(posts[0]["to"], testsupport::kAnnaId);
    EXPECT_EQ(posts[0]["name"], "A new race");
    EXPECT_EQ(posts[0]["caption"], "Vantoro");
    EXPECT_EQ(posts[0]["description"], "Race me on world 2!");
}

TEST_F(SocialDialogs, AFeedDialogWithoutTheOptionalValuesSendsOnlyNameAndWall) {
    run([](QVOFacebookDialogHelper& d, auto done) {
        d.postMessage(std::nullopt, testsupport::kAnnaId, std::nullopt, std::nullopt, std::nullopt, "Only a name", done);
    });
    // The dialog's answer is not looked at here. What counts is the page address that was opened,
    // found in the second run after the sign-in.
    ASSERT_TRUE(pump([&] { return road->openerRuns().size() == 2; })) << "the sign-in and the dialog";
    const auto runs = road->openerRuns();
    const auto page = platform::parseJson(runs.back())->at("url").get<std::string>();
    EXPECT_NE(page.find("/dialog/feed?"), std::string::npos) << page;
    // A value not given has to be left out altogether: a parameter sent empty would still contain
    // its name and equals sign, and be found.
    for (const char* absent : {"description=", "picture=", "link=", "caption="}) EXPECT_EQ(page.find(absent), std::string::npos) << page;
}

TEST_F(SocialDialogs, RequestsReachTheServiceAndTheirRecipientsComeBack) {
    const auto [query, error] = run([](QVOFacebookDialogHelper& d, auto done) {
        d.sendRequest("Your turn!", std::optional<std::string>("game=7"), testsupport::kBenId, done);
    });
    ASSERT_FALSE(error);
    ASSERT_TRUE(query);
    EXPECT_NE(query->find("request="), std::string::npos) << *query;
    // The query comes back still encoded: %5B0%5D is [0], so this is the first entry of the
    // recipient list.
    EXPECT_NE(query->find("to%5B0%5D=" + std::string(testsupport::kBenId)), std::string::npos) << *query;
    // A general request names no recipient, so the test opener is told beforehand whom to pick on
    // the page.
    road->recipients(testsupport::kAnnaId);
    const auto general = run([](QVOFacebookDialogHelper& d, auto done) { d.sendGeneralRequest("Come and race", done); });
    ASSERT_TRUE(general.first);
    EXPECT_NE(general.first->find("to%5B0%5D=" + std::string(testsupport::kAnnaId)), std::string::npos);
    const platform::Json requests = socialList()["requests"];
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["to"], testsupport::kBenId);
    EXPECT_EQ(requests[0]["message"], "Your turn!");
    EXPECT_EQ(requests[0]["data"], "game=7");
    EXPECT_EQ(requests[1]["to"], testsupport::kAnnaId);
    // Three runs are the sign-in, the request to Ben and the general one, so the last entry is the
    // page whose filter is checked.
    ASSERT_TRUE(pump([&] { return road->openerRuns().size() == 3; }));
    const auto page = platform::parseJson(road->openerRuns().back())->at("url").get<std::string>();
    EXPECT_NE(page.find("filters=all"), std::string::npos) << page;
}

TEST_F(SocialDialogs, TheFacadeTellsItsListenerCompletedCancelledOrFailed) {
    // One listener serves all three dialogs. Each answer is waited for before the next dialog
    // starts, which ties the positions in the list to the calls.
    DialogAnswers listener;
    ZulFacebookManager& facebook = ZulFacebookManager::getInstance();
    facebook.sendRequest("Race?", testsupport::kBenId, &listener);
    ASSERT_TRUE(pump([&] { return listener.completed.size() == 1; }));
    // The opener's answer stays as set until it is changed, so it is put back to accept before the
    // third dialog. Otherwise that one would end as cancelled and prove nothing about errors.
    road->answer("cancel");
    facebook.postMessage("hi", testsupport::kAnnaId, std::nullopt, std::nullopt, std::nullopt, "Hello", &listener);
    ASSERT_TRUE(pump([&] { return listener.completed.size() == 2; }));
    road->answer("accept");
    // Uma (100000000000027) is no friend of alice: the page answers an error.
    facebook.sendRequest("Race?", "100000000000027", &listener);
    ASSERT_TRUE(pump([&] { return listener.completed.size() == 3; }));
    EXPECT_EQ(listener.completed, (std::vector<bool>{true, false, false}));
    // Only the first request was stored: the cancelled post and the refused request left nothing
    // at the service.
    EXPECT_EQ(socialList()["requests"].size(), 1u);
    EXPECT_TRUE(socialList()["posts"].empty());
}

// The handler is static and takes its input as arguments, so no cloud or sign-in is needed.
TEST(SocialDialogResults, TheClosingLinkBecomesTheHandlersAnswer) {
    using platform::SocialDialogResult;
    // This folds the two callback values into one word, looking at the query first. A result of
    // error therefore also shows that no query was passed along with it, and an empty query stays
    // distinct from none.
    auto answer = [](SocialDialogResult kind, const std::string& url, QVOError error) {
        std::optional<std::string> query;
        QVOError seen;
        QVOFacebookDialogHelper::handleResultOfDialog(kind, url, error, [&](const std::optional<std::string>& q, const QVOError& e) {
            query = q;
            seen = e;
        });
        return query ? *query : seen ? "error" : "none";
    };
    EXPECT_EQ(answer(SocialDialogResult::completed, "vantoro://dialog?post_id=1_2", nullptr), "post_id=1_2");
    EXPECT_EQ(answer(SocialDialogResult::completed, "vantoro://dialog?", nullptr), "") << "an empty query counts";
    // Without a question mark there is no query at all, unlike the line above, where one is
    // present with nothing after it.
    EXPECT_EQ(answer(SocialDialogResult::completed, "vantoro://dialog", nullptr), "none");
    EXPECT_EQ(answer(SocialDialogResult::notCompleted, "vantoro://dialog?x=1", nullptr), "none");
    // An error outweighs both the completed result and the query in the link.
    EXPECT_EQ(answer(SocialDialogResult::completed, "vantoro://dialog?x=1", QVOFacebookSession::makeError("e")), "error");
    EXPECT_EQ(QVOFacebookDialogHelper::parseURLParams("a=1&b=x%20y")->at("b"), "x y");
    // One piece without an equals sign fails the whole parse: a=1 is not returned on its own.
    EXPECT_FALSE(QVOFacebookDialogHelper::parseURLParams("a=1&b"));
}

}  // namespace
