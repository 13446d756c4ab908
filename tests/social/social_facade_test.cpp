// The social facade: its authentication listeners (held once, told once, kept when they do not
// take that kind of outcome), the login's outcomes and alerts (forced or silent, a sign-in that
// never answers), names in order by the user's language, and, against a real vantoro-cloud, the
// requests it answers and the random other player.
#include "social_fixture.h"

#include "commands/child_process.h"
#include "platform/cloud/queue_client.h"

namespace {

// Records callbacks in vectors rather than flags, so a test can check how often an outcome came as
// well as its value. It overrides both the login and the logout handler and returns true from
// each, which marks the outcome as taken: a listener that took one is dropped and must register
// again to hear the next.
struct Listener : ZulFacebookManagerEventListener {
    std::vector<bool> logins, logouts;
    std::vector<std::optional<ZulFacebookUser>> randoms;
    std::vector<ZulFacebookUsers> friends, users;
    std::vector<std::string> pictures;
    bool handleFinishedLoginProcedureWithSuccess(bool success) override {
        logins.push_back(success);
        return true;
    }
    bool handleFinishedLogoutProcedureWithSuccess(bool success) override {
        logouts.push_back(success);
        return true;
    }
    // An empty optional is stored too, so "answered with nobody" (one empty entry) stays distinct
    // from "not answered yet" (no entry).
    void handleReceivedRandomFacebookAppUserInformation(const std::optional<ZulFacebookUser>& user) override { randoms.push_back(user); }
    void handleReceivedCurrentUserFriends(const ZulFacebookUsers& f) override { friends.push_back(f); }
    void handleReceivedSeveralUsersInformation(const ZulFacebookUsers& u) override { users.push_back(u); }
    void handleReceivedPicture(const ZulFacebookUser::Picture&, const std::string& id) override { pictures.push_back(id); }
};

// Hears only logouts.
struct LogoutListener : ZulFacebookManagerEventListener {
    // The login handler is left at the base class's default, so a login outcome passes this
    // listener by and does not use up its registration.
    int logouts = 0;
    bool handleFinishedLogoutProcedureWithSuccess(bool) override {
        ++logouts;
        return true;
    }
};

using SocialFacade = SocialTest;

ZulFacebookManager& facebook() { return ZulFacebookManager::getInstance(); }

// An open session from a token put in the keychain (no service needed to open it).
void openWithStoredToken(double now) {
    // The session opens silently from the keychain, so the expiry must lie ahead of the test's
    // clock: callers pass that clock's time and the token lasts an hour more. The function returns
    // void because the ASSERT macros need it to.
    platform::SocialToken token;
    token.accessToken = "stored-token";
    token.expirationDate = now + 3600;
    ASSERT_TRUE(platform::SocialClient::shared().importToken(token));
    ASSERT_TRUE(platform::SocialClient::shared().openActiveSession({}, false, nullptr));
}

TEST_F(SocialFacade, ListenersAreHeldOnceToldOnceAndKeptForTheOutcomesTheyDoNotTake) {
    Listener both;
    LogoutListener logoutOnly;
    facebook().registerAuthenticationEventListener(&both);
    // The second registration of the same pointer must add nothing: the single login below has to
    // leave one entry in logins, not two.
    facebook().registerAuthenticationEventListener(&both);
    facebook().registerAuthenticationEventListener(&logoutOnly);
    openWithStoredToken(clock.now());
    facebook().performLoginForced(false);  // open already: told at once
    EXPECT_EQ(both.logins, std::vector<bool>{true});
    // Nobody registered again, so this login has no login listener left to tell and the count
    // stays at 1.
    facebook().performLoginForced(false);
    EXPECT_EQ(both.logins.size(), 1u) << "told once, then dropped";
    // Both listeners could take a logout, but only logoutOnly is still registered. The empty
    // both.logouts shows that taking the login removed that listener altogether, not just for
    // logins.
    facebook().performLogout();
    EXPECT_EQ(logoutOnly.logouts, 1) << "a login outcome left it registered";
    EXPECT_TRUE(both.logouts.empty());
    EXPECT_FALSE(facebook().checkIfUserIsCurrentlyLoggedIn());
}

TEST_F(SocialFacade, ASilentLoginWithoutATokenHearsNoAtOnce) {
    Listener listener;
    facebook().registerAuthenticationEventListener(&listener);
    facebook().performLoginForced(false);
    // The answer comes through the run loop, not inside the call. The small step on the manual
    // clock is enough to deliver it, which shows that no time-out is being waited for.
    loop.advance(0.01);
    EXPECT_EQ(listener.logins, std::vector<bool>{false});
}

TEST_F(SocialFacade, ASignInPageThatReachesNoBrowserShowsItsAlertWhenForcedAndACancelShowsNone) {
    testsupport::LogCapture log;
    Listener listener;
    // The first two rows fail in different ways, a program that exits with an error and one that
    // does not exist, yet both must end in an alert. The third repeats the first opener with a
    // silent login, which must fail without one.
    struct Case {
        const char* opener;
        bool forced;
        bool alert;
    } cases[] = {{"/bin/false", true, true}, {"/nonexistent/opener", true, true}, {"/bin/false", false, false}};
    for (const Case& c : cases) {
        // Without the clear, an alert logged by the forced cases would still be found in the
        // silent one.
        log.clear();
        platform::Settings::shared().setString("socialOpener", c.opener);
        // Each answer drops the listener, so it registers again for every case. As its vector
        // keeps growing, the wait compares with the size taken just before the login.
        facebook().registerAuthenticationEventListener(&listener);
        const size_t before = listener.logins.size();
        facebook().performLoginForced(c.forced);
        ASSERT_TRUE(pump([&] { return listener.logins.size() > before; })) << c.opener;
        EXPECT_FALSE(listener.logins.back());
        EXPECT_EQ(log.contains("alert \"Facebook\""), c.alert) << c.opener << " " << c.forced;
        // The page reached no browser: the log says that, and nothing that did not happen.
        EXPECT_EQ(log.contains("the sign-in failed (No web browser could be opened for the sign-in page.)"), c.forced)
            << c.opener;
        EXPECT_FALSE(log.contains("the browser took the sign-in page")) << c.opener;
    }
    // The player cancels on the sign-in page: no alert.
    log.clear();
    // This opener succeeds without showing anything, so the sign-in stays pending and the test can
    // play the browser's part itself by handing over the link.
    platform::Settings::shared().setString("socialOpener", "/bin/true");
    facebook().registerAuthenticationEventListener(&listener);
    facebook().performLoginForced(true);
    // Read only after the login has begun, as the state belongs to that sign-in; the link must
    // carry it to be matched with the pending one.
    const std::string state = platform::SocialClient::shared().pendingSignInState();
    ASSERT_TRUE(facebook().handleOpenURL("vantoro://authorize?error=access_denied&state=" + state));
    // Three answers from the cases above plus this one make 4.
    ASSERT_TRUE(pump([&] { return listener.logins.size() == 4; }));
    EXPECT_FALSE(listener.logins.back());
    EXPECT_FALSE(log.contains("alert"));
    // Settings outlive a single test, and the keys that TearDown puts back do not include this
    // one.
    platform::Settings::shared().setString("socialOpener", "xdg-open");
}

TEST_F(SocialFacade, LoginErrorsAreToldApartByTheirReasonAndInnerError) {
    auto error = [](int code, const char* reason, bool inner) {
        auto e = std::make_shared<platform::SocialError>();
        e->code = code;
        e->loginFailureReason = reason;
        if (inner) e->innerError = QVOFacebookSession::makeError("offline");
        return e;
    };
    // At most one of the three answers is true for an error. With code 2 the reason decides, and
    // the inner error splits the "failed" reason: without one it points to the settings, with one
    // to the internet. A cancel matches none. The same reasons under code 5 match none either, and
    // a null error is accepted and gives three times false.
    struct Case {
        QVOError error;
        bool settings, internet, browser;
    } cases[] = {
        {error(2, platform::kSocialLoginFailedReason, false), true, false, false},
        {error(2, platform::kSocialLoginDisallowedReason, false), true, false, false},
        {error(2, platform::kSocialLoginFailedReason, true), false, true, false},
        {error(2, platform::kSocialLoginCancelledReason, false), false, false, false},
        {error(2, platform::kSocialLoginNoBrowserReason, true), false, false, true},
        {error(5, platform::kSocialLoginFailedReason, true), false, false, false},
        {error(5, platform::kSocialLoginNoBrowserReason, true), false, false, false},
        {nullptr, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZulFacebookManager::isFBNotAllowedOnSettingsByError(c.error), c.settings);
        EXPECT_EQ(ZulFacebookManager::isFBLoginInternetProblem(c.error), c.internet);
        EXPECT_EQ(ZulFacebookManager::isFBLoginWithoutBrowser(c.error), c.browser);
    }
}

TEST_F(SocialFacade, NamesAreShortenedAndSortedAsTheUsersLanguageReadsThem) {
    // From three words up only the first and the last remain; names of one or two words come back
    // unchanged.
    EXPECT_EQ(ZulFacebookManager::adjustUserName("Maria da Silva Santos"), "Maria Santos");
    EXPECT_EQ(ZulFacebookManager::adjustUserName("Ana Maria"), "Ana Maria");
    EXPECT_EQ(ZulFacebookManager::adjustUserName("Tux"), "Tux");
    // The names tell language order from byte order. By bytes the capitals would come first and
    // the accented letter last: Anna, Zoe, alice, bob, Émile. The expected order ignores case and
    // puts É among the E's: alice, Anna, bob, Émile, Zoe, with the nameless user at the end.
    ZulFacebookUsers users{{"1", ZulFacebookUser("1", "bob")},   {"2", ZulFacebookUser("2", "Émile")},
                           {"3", ZulFacebookUser("3", "alice")}, {"4", ZulFacebookUser("4", std::nullopt)},
                           {"5", ZulFacebookUser("5", "Zoe")},   {"6", ZulFacebookUser("6", "Anna")}};
    EXPECT_EQ(ZulFacebookManager::getSortedIdsByNameFromUsers(users), (std::vector<std::string>{"3", "6", "1", "2", "5", "4"}));
    const ZulFacebookUser nameless("7", std::nullopt);
    // Named sorts before nameless, and swapping the two sides swaps the sign, as a sort needs. A
    // missing user counts the same as a nameless one, hence 0.
    EXPECT_LT(users["1"].compareByName(&nameless), 0);
    EXPECT_EQ(nameless.compareByName(nullptr), 0);
    EXPECT_GT(nameless.compareByName(&users["1"]), 0);
}

class SocialFacadeOnline : public SocialCloudTest {
protected:
    // Puts ids into the random opponents' queue as other players would.
    void enqueue(const std::vector<std::string>& ids) {
        auto sqs = AmazonClientManager::sqs();
        ASSERT_TRUE(sqs);
        for (const auto& id : ids) sqs->sendMessage(AmazonClientManager::queueUrl(ZulFacebookRandomAppUserRequestManager::kQueueName), id);
    }
    // Asks the cloud's own command instead of the game's queue client, so the count does not
    // depend on the code under test. An answer that is not a JSON array counts as 0.
    size_t queued() {
        auto json = platform::parseJson(cloud.command({"queue", ZulFacebookRandomAppUserRequestManager::kQueueName}));
        return json && json->is_array() ? json->size() : 0;
    }
};

TEST_F(SocialFacadeOnline, RequestsAnswerTheirListenersOrNothing) {
    Listener listener;
    ASSERT_TRUE(signIn("alice"));
    ASSERT_TRUE(currentUserId());
    facebook().requestCurrentUserFriendsThatHaveTheAppWithPictures(false, &listener);
    facebook().requestCurrentUserFriendsWithPictures(false, &listener);  // type 0: never answers
    facebook().requestUsersInfo({testsupport::kBenId, "b-guest-1"}, false, &listener);
    // The second id belongs to no account: it brings no picture callback, and further down it has
    // no cached user either.
    facebook().requestPicturesForUsers({testsupport::kAnnaId, "100000000000999"}, &listener);
    ASSERT_TRUE(pump([&] { return listener.friends.size() == 1 && listener.users.size() == 1 && listener.pictures.size() == 1; }));
    EXPECT_EQ(listener.friends[0].size(), 13u);
    EXPECT_EQ(listener.friends[0].at(testsupport::kAnnaId).name, "Anna");
    EXPECT_EQ(listener.users[0].size(), 1u) << "the guest id is no social id: left out of the query";
    EXPECT_EQ(listener.pictures, std::vector<std::string>{testsupport::kAnnaId});
    EXPECT_EQ(facebook().getCachedUserInformationForUserId(testsupport::kBenId)->name, "Ben");
    EXPECT_TRUE(facebook().getCachedUserPictureForUserId(testsupport::kAnnaId));
    EXPECT_FALSE(facebook().getCachedUserInformationForUserId("100000000000999"));
    // A further second on the clock gives the type 0 request a chance to answer; the count must
    // still be 1.
    loop.advance(1);
    EXPECT_EQ(listener.friends.size(), 1u);
}

TEST_F(SocialFacadeOnline, ARandomRequestAnswersOnceWithAGuestAPlayerOrNobody) {
    Listener listener;
    ASSERT_TRUE(signIn("alice"));
    enqueue({"b7F1-guest", testsupport::kBenId});
    // One request at a time, each awaited before the next, because a new request replaces the one
    // still pending. Two queued ids and three requests leave the last with an empty queue.
    for (size_t i = 1; i <= 3; ++i) {
        facebook().requestRandomFacebookAppUserWithUserIdNotIn(std::vector<std::string>{}, false, &listener, std::nullopt);
        ASSERT_TRUE(pump([&] { return listener.randoms.size() == i; }));
    }
    ASSERT_TRUE(listener.randoms[0]);
    EXPECT_EQ(listener.randoms[0]->facebookId, "b7F1-guest");
    // The guest's name is made up, while Ben's below has to come from the social service.
    EXPECT_TRUE(listener.randoms[0]->name->starts_with("Guest_"));
    ASSERT_TRUE(listener.randoms[1]);
    EXPECT_EQ(listener.randoms[1]->facebookId, testsupport::kBenId);
    EXPECT_EQ(listener.randoms[1]->name, "Ben") << "named by the users lookup";
    EXPECT_FALSE(listener.randoms[2]) << "an empty queue: nobody";
    EXPECT_EQ(queued(), 0u) << "taken ids leave the queue; no own id was given";
}

TEST_F(SocialFacadeOnline, AReplacedRandomRequestsLateResultIsDroppedAndATimeOutAnswersNobody) {
    Listener first, second;
    enqueue({"bFIRST", "bSECOND"});
    facebook().requestRandomFacebookAppUserWithUserIdNotIn(std::nullopt, false, &first, std::nullopt);
    facebook().requestRandomFacebookAppUserWithUserIdNotIn(std::nullopt, false, &second, std::nullopt);
    ASSERT_TRUE(pump([&] { return !second.randoms.empty(); }));
    // An empty list proves nothing while the older take is still running. Draining lets it finish,
    // and one turn of the loop delivers whatever it posted; only then does silence mean that the
    // result was dropped. That the second listener gets bSECOND shows the older take did use up
    // bFIRST.
    facebook().operationsQueue().drain();
    loop.runOnce();
    EXPECT_TRUE(first.randoms.empty()) << "replaced without an answer";
    ASSERT_EQ(second.randoms.size(), 1u);
    EXPECT_EQ(second.randoms[0]->facebookId, "bSECOND") << "its own take's result, not the older one's";

    // The cloud does not answer within the time-out: nobody; the late take finds no listener.
    Listener waiting;
    enqueue({"bLATE"});
    // Paused only after the id is queued, since sending needs a cloud that answers. The time-out
    // then passes on the manual clock, with no real waiting.
    cloud.pause();
    facebook().requestRandomFacebookAppUserWithUserIdNotIn(std::nullopt, false, &waiting, std::nullopt);
    loop.advance(ZulFacebookManager::kRequestTimeOut);
    ASSERT_EQ(waiting.randoms.size(), 1u);
    EXPECT_FALSE(waiting.randoms[0]);
    // The cloud must run again before the drain, so that the held-up take can complete. The count
    // staying at 1 shows that its late result adds no second answer.
    cloud.resume();
    facebook().operationsQueue().drain();
    loop.runOnce();
    EXPECT_EQ(waiting.randoms.size(), 1u);
}

}  // namespace

namespace {

// A sign-in page opened in the browser and left there: no time-out gives up on it, a silent login
// meanwhile (the game coming back to the front) neither ends it nor answers its listeners NO, and
// when the player finishes it minutes later, every listener hears that the login succeeded.
TEST_F(SocialFacadeOnline, ASignInPageLeftOpenWaitsForThePlayerAndASignInFinishedLateIsTaken) {
    testsupport::TempDir browser;
    const auto page = browser.path() / "page.txt";
    // The page's address appears whole: the opener writes it aside, then renames it into place.
    const std::string pageFile = page.string();
    testsupport::writeFile(browser.path() / "opener", "#!/bin/sh\nprintf '%s' \"$1\" > '" + pageFile + ".part' && mv '" +
                                                       pageFile + ".part' '" + pageFile + "'\n");
    // A newly written file is not executable, and the opener is started as a program.
    std::filesystem::permissions(browser.path() / "opener", std::filesystem::perms::owner_all);
    platform::Settings::shared().setString("socialOpener", (browser.path() / "opener").string());
    Listener choice, shell;
    facebook().registerAuthenticationEventListener(&choice);
    facebook().performLoginForced(true);
    ASSERT_TRUE(pump([&] { return std::filesystem::exists(page); }));
    // Goes three minutes past the login time-out on the manual clock, so a time-out that ended the
    // sign-in would already have told choice false.
    loop.advance(ZulFacebookManager::kLoginTimeOut + 180);
    facebook().registerAuthenticationEventListener(&shell);
    facebook().performLoginForced(false);
    // A silent login without a token is normally answered with false within a hundredth of a
    // second; a whole second without an answer shows that this one joined the open sign-in
    // instead.
    loop.advance(1);
    EXPECT_TRUE(choice.logins.empty()) << "the page is still open";
    EXPECT_TRUE(shell.logins.empty());

    // The player signs in on the page now; the answer comes back through `vantoro open`.
    road->pickAccount("alice");
    // The child plays the browser, following the address the opener saved. The loop is pumped
    // before wait() because the listeners are told on the main loop; wait() then only collects the
    // exit status.
    ChildProcess player = ChildProcess::start({testsupport::SocialRoad::openerScript().string(), testsupport::readFile(page)});
    ASSERT_TRUE(pump([&] { return !choice.logins.empty() && !shell.logins.empty(); }));
    EXPECT_EQ(player.wait(testsupport::kRealTimeLimit.count()), 0);
    // Exactly one entry each: no false came before the success, and neither listener was told
    // twice.
    EXPECT_EQ(choice.logins, std::vector<bool>{true});
    EXPECT_EQ(shell.logins, std::vector<bool>{true});
    EXPECT_TRUE(facebook().checkIfUserIsCurrentlyLoggedIn());
}

}  // namespace
