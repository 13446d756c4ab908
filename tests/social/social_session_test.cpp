// The session with the social service, against a real vantoro-cloud through the test opener:
// sign-in as a seeded user (the session opens, the signed-in id is kept, the token lives in the
// keychain and nowhere else), answers with a state the game did not ask for, a cancelled or
// failed sign-in, the move of an old token kept in the user defaults, a token the service no
// longer takes, and the FQL texts the session sends.
#include "social_fixture.h"

#include <future>

#include "social/QVOFacebookUtils.h"
#include "platform/core/notification_center.h"

#include "support/python.h"

namespace {

using platform::SocialSessionState;
using SocialSession = SocialCloudTest;
using SocialTexts = SocialTest;

QVOFacebookSessionWithCache& session() { return QVOFacebookSessionWithCache::instance(); }

// Gives an empty string alike for no keychain item, an item that is not JSON and one without an
// "accessToken" field, so callers must check the result before they search for it or reuse it.
std::string keychainToken() {
    const auto item = platform::Keychain::shared().get(platform::SocialTokenCache::kItem);
    if (!item) return "";
    const auto json = platform::parseJson(*item);
    return json ? json->value("accessToken", "") : "";
}

// Follows one token through its life: signing in, the places it may be written to, a restart that
// reuses it, and the closing that removes it. The steps build on each other, so their order
// matters.
TEST_F(SocialSession, SigningInAsASeededUserOpensTheSessionAndKeepsTheTokenOnlyInTheKeychain) {
    testsupport::LogCapture log;
    ZulFacebookManager::getInstance();  // observes the session and learns the signed-in id
    std::vector<int> states;
    // The observer reads the client's state when the notification arrives, not a value carried by
    // it. Comparing the whole list with one 513 therefore also proves that the sign-in posted a
    // single notification up to the observer's removal.
    const auto token = platform::NotificationCenter::shared().addObserver(
        QVOFacebookSession::kSessionStateChangedNotification,
        [&](const platform::Notification&) { states.push_back(static_cast<int>(platform::SocialClient::shared().state())); });
    ASSERT_TRUE(signIn("alice"));
    platform::NotificationCenter::shared().removeObserver(token);
    EXPECT_EQ(states, std::vector<int>{513});
    EXPECT_EQ(static_cast<int>(platform::SocialClient::shared().state()), 513);
    // The signed-in id may arrive after the session has opened, so it is waited for, while the
    // state above can be checked at once.
    ASSERT_TRUE(pump([&] { return defaults.contains("FBUserLoggedId"); }));
    EXPECT_EQ(defaults.string("FBUserLoggedId"), testsupport::kAliceId);
    EXPECT_EQ(session().loggedUserId(), testsupport::kAliceId);

    // The token: in the keychain's private file, never in the defaults, the log or the links.
    const std::string secret = keychainToken();
    // An empty secret would be found at position 0 of any text, and a very short one could turn up
    // by chance, so the searches below mean something only with a token of real length.
    ASSERT_GE(secret.size(), 20u);
    // The defaults are written out first, because the next line searches the file on disk and not
    // the values in memory.
    defaults.synchronize();
    EXPECT_EQ(testsupport::readFile(defaults.path()).find(secret), std::string::npos);
    EXPECT_EQ(log.all().find(secret), std::string::npos);
    for (const auto& [link, taken] : road->links()) {
        EXPECT_TRUE(taken);
        EXPECT_EQ(link.find(secret), std::string::npos) << "the answer link carries a code, not the token";
    }
    // The next start opens the session from the keychain, without the sign-in page.
    platform::SocialClient::shared().resetForTests();
    // With its login argument false the session may not show a sign-in page, so it can open only
    // if the keychain item outlived the reset of the client. The count of opener runs then still
    // stands at one from the first sign-in.
    bool opened = false;
    session().openSessionWithAllowLoginUI(false, {}, [&](bool open, const QVOError&) { opened = open; });
    EXPECT_TRUE(pump([&] { return opened; }));
    EXPECT_TRUE(pump([&] { return road->openerRuns().size() == 1; })) << "one sign-in page in all";
    // Closing forgets the signed-in id and the token.
    session().closeSession();
    EXPECT_FALSE(defaults.contains("FBUserLoggedId"));
    EXPECT_FALSE(platform::Keychain::shared().get(platform::SocialTokenCache::kItem));
    EXPECT_FALSE(session().isSessionOpen());
}

// Sends four answers to one pending sign-in: a foreign state, no state, the right state with a bad
// code, and the right state again. Only the third is taken.
TEST_F(SocialSession, AnAnswerLinkIsTakenOnlyWithTheStateOfTheSignInThisGameStarted) {
    testsupport::LogCapture log;
    // /bin/true ends at once without following the page, so no real answer arrives and the sign-in
    // stays pending while the test supplies its own links.
    platform::Settings::shared().setString("socialOpener", "/bin/true");  // the page is opened and left alone
    // Collecting the answers in a list, rather than in one flag, lets the test see that the
    // handler was called and read what the first call carried.
    std::vector<std::pair<bool, QVOError>> answers;
    session().openSessionWithAllowLoginUI(true, {}, [&](bool open, const QVOError& e) { answers.emplace_back(open, e); });
    const std::string state = platform::SocialClient::shared().pendingSignInState();
    ASSERT_FALSE(state.empty());
    // Through `vantoro open`, as a link from a browser comes: another state is refused, and the
    // command says so.
    // The command runs beside this game's main loop, which answers it.
    auto sending = std::async(std::launch::async, [&] {
        return testsupport::runCommand({testsupport::SocialRoad::vantoroProgram().string(), "open",
                                        "vantoro://authorize?code=abc&state=someone-else", "--data-dir",
                                        profile.path().string()});
    });
    // Waiting for the link has to come before sending.get(): get() blocks this thread, and the
    // command would then be waiting for an answer that only this thread's loop can give.
    ASSERT_TRUE(road->waitForLinks(1));
    const auto sent = sending.get();
    EXPECT_EQ(sent.exitCode, 1) << "the game refused it: " << sent.output;
    EXPECT_FALSE(road->links()[0].second);
    EXPECT_TRUE(log.contains("refused a sign-in answer"));
    EXPECT_FALSE(platform::SocialClient::shared().handleOpenURL("vantoro://authorize?code=abc"));
    // A refused link must leave the pending state as it was. Otherwise a stray link could end a
    // sign-in that the player is still completing in the browser.
    EXPECT_EQ(platform::SocialClient::shared().pendingSignInState(), state) << "the sign-in still waits";
    // Its own state with a code the service never issued: taken, then the sign-in fails.
    EXPECT_TRUE(platform::SocialClient::shared().handleOpenURL("vantoro://authorize?code=forged&state=" + state));
    // No loop turn lies between the two identical links, so the state is used up when the first
    // one is taken and not when the service later rejects the code.
    EXPECT_FALSE(platform::SocialClient::shared().handleOpenURL("vantoro://authorize?code=forged&state=" + state))
        << "a state is spent by its first answer";
    // Taking the link and failing the sign-in are separate events: handleOpenURL has already
    // returned true, and the failure reaches the handler only while the loop is pumped.
    ASSERT_TRUE(pump([&] { return !answers.empty(); }));
    EXPECT_FALSE(answers[0].first);
    ASSERT_TRUE(answers[0].second);
    EXPECT_EQ(answers[0].second->loginFailureReason, platform::kSocialLoginFailedReason);
    EXPECT_TRUE(answers[0].second->innerError);
    EXPECT_EQ(static_cast<int>(platform::SocialClient::shared().state()), 257);
    EXPECT_FALSE(session().isSessionOpen());
}

// A real sign-in supplies a token that the service accepts. It is then planted under the old keys,
// as though an earlier game had left it there.
TEST_F(SocialSession, AnOldTokenInTheUserDefaultsIsMovedIntoTheKeychainAndRemoved) {
    ASSERT_TRUE(signIn("Ben"));
    const std::string token = keychainToken();
    platform::SocialClient::shared().closeActiveSession(true);
    // The client starts over without an open session, so isSessionOpen can turn true below only
    // through the migration.
    platform::SocialClient::shared().resetForTests();
    defaults.setString("FBAccessTokenKey", token);
    // The expiry is counted from the fixture's clock: 86400 seconds ahead is one day, so the
    // planted token is still good when the migration looks at it.
    defaults.setObject("FBExpirationDateKey", platform::Value::date(clock.now() + 86400));
    defaults.synchronize();

    ZulFacebookManager::getInstance().migrateToFBSDK3();
    EXPECT_TRUE(pump([] { return QVOFacebookSessionWithCache::instance().isSessionOpen(); }));
    EXPECT_EQ(keychainToken(), token);
    EXPECT_FALSE(defaults.contains("FBAccessTokenKey"));
    EXPECT_FALSE(defaults.contains("FBExpirationDateKey"));
    EXPECT_EQ(testsupport::readFile(defaults.path()).find(token), std::string::npos);
    EXPECT_EQ(currentUserId(), testsupport::kBenId);

    // An expired one, or one without its date, is removed and opens nothing.
    session().closeSession();
    // The first round plants a date one second in the past. The second plants none and relies on
    // the first migration having removed FBExpirationDateKey, which the last check of the round
    // confirms.
    for (bool withDate : {true, false}) {
        defaults.setString("FBAccessTokenKey", token);
        if (withDate) defaults.setObject("FBExpirationDateKey", platform::Value::date(clock.now() - 1));
        ZulFacebookManager::getInstance().migrateToFBSDK3();
        // One turn of the loop lets a queued opening run, so a session that opened late would be
        // caught by the next check.
        loop.runOnce();
        EXPECT_FALSE(session().isSessionOpen());
        EXPECT_FALSE(defaults.contains("FBAccessTokenKey"));
        EXPECT_FALSE(defaults.contains("FBExpirationDateKey"));
    }
    EXPECT_FALSE(platform::Keychain::shared().get(platform::SocialTokenCache::kItem));
}

// The errors are compared without pumping the loop, so each handler must have run before its
// request returned. Their order in the list is the order of the calls.
TEST_F(SocialSession, RequestsOfAClosedSessionAnswerAtOnceWithTheSessionError) {
    std::vector<std::string> errors;
    auto note = [&](const QVOError& e) { errors.push_back(e ? e->domain + "/" + std::to_string(e->code) : "none"); };
    QVOFacebookSession& base = QVOFacebookSession::instance();
    base.requestCurrentUserNameAndIdWithCompletionHandler([&](auto&, auto&, const QVOError& e) { note(e); });
    base.requestOrderedUserFriendsThatHaveTheAppWithCompletionHandler([&](auto, const QVOError& e) { note(e); });
    base.requestAppRequestToCurrentUserWithCompletionHandler([&](auto, const QVOError& e) { note(e); });
    base.deleteAppRequestWithId("1_2", [&](const QVOError& e) { note(e); });
    // An empty list of ids gets its own error although the session is closed too, so that check
    // comes before the one for an open session.
    base.requestFBUserInformationById({}, [&](auto, const QVOError& e) { note(e); });
    // The caching session answers the same friends request with "User not logged" where the base
    // session above said "Session is not opened.", so callers cannot rely on one text for both.
    session().requestOrderedUserFriendsThatHaveTheAppWithCompletionHandler([&](auto, const QVOError& e) { note(e); });
    EXPECT_EQ(errors, (std::vector<std::string>{"Session is not opened./1", "Session is not opened./1",
                                                "Session is not opened./1", "Session is not opened./1",
                                                "No users requested/1", "User not logged/1"}));
}

// Uses a cloud of its own because the statement below has no WHERE clause and ages every token in
// that database, which would disturb sign-ins on a shared one.
TEST_F(SocialSession, ATokenTheServiceNoLongerTakesClosesTheSession) {
    testsupport::CloudProcess own;
    road.reset();
    testsupport::SocialRoad road2(own, profile.path() / "second",
                                  [](const std::string& link) { return platform::SocialClient::shared().handleOpenURL(link); });
    road2.pickAccount("alice");
    bool opened = false;
    session().openSessionWithAllowLoginUI(true, {}, [&](bool open, const QVOError&) { opened = open; });
    ASSERT_TRUE(pump([&] { return opened; }));
    // The token runs out once the session is open (however long the sign-in took).
    const auto expired = testsupport::runSqlite((own.dataDir() / "cloud.sqlite").string(),
                                                "UPDATE social_tokens SET expires = issued - 1");
    ASSERT_EQ(expired.exitCode, 0) << expired.output;
    // Two levels of emptiness are told apart here: the outer optional says whether the handler has
    // run, the inner error whether it reported a failure.
    std::optional<QVOError> answer;
    QVOFacebookSession::instance().requestCurrentUserNameAndIdWithCompletionHandler(
        [&](auto&, auto&, const QVOError& e) { answer = e; });
    ASSERT_TRUE(pump([&] { return answer.has_value(); }));
    ASSERT_TRUE(*answer);
    EXPECT_EQ((*answer)->graphCode, 190);
    // Nothing here calls closeSession. The failed request by itself has to close the session and
    // remove the keychain item, or the next start would try the dead token again.
    EXPECT_FALSE(session().isSessionOpen());
    EXPECT_FALSE(platform::Keychain::shared().get(platform::SocialTokenCache::kItem));
}

// The first argument picks is_app_user 1 or 0, the second drops that condition, and the ids are
// players to leave out. Without any to leave out, the blanks on both sides of the missing clause
// remain, hence two spaces before ORDER BY.
TEST_F(SocialTexts, FriendQueriesCarryOnlyDigitIdsAndTheExactSpacing) {
    EXPECT_EQ(QVOFacebookSession::getQueryFQLToRequestFriendsThatHaveTheapp(true, false, {}),
              "SELECT uid, name FROM user WHERE uid in(SELECT uid2 FROM friend WHERE uid1 = me()) AND is_app_user = 1  "
              "ORDER BY name");
    EXPECT_EQ(QVOFacebookSession::getQueryFQLToRequestFriendsThatHaveTheapp(true, false, {"1", "2"}),
              "SELECT uid, name FROM user WHERE uid in(SELECT uid2 FROM friend WHERE uid1 = me()) AND is_app_user = 1 AND "
              "NOT (uid in (1,2)) ORDER BY name");
    // An id with anything but digits is dropped whole and not trimmed to its digits: "3) OR (1=1"
    // does not leave a 3 behind, and only 4 reaches the query.
    EXPECT_EQ(QVOFacebookSession::getQueryFQLToRequestFriendsThatHaveTheapp(false, false, {"3) OR (1=1", "4"}),
              "SELECT uid, name FROM user WHERE uid in(SELECT uid2 FROM friend WHERE uid1 = me()) AND is_app_user = 0 AND "
              "NOT (uid in (4)) ORDER BY name");
    // When no id survives, the NOT clause goes as well, so the query does not end up with an empty
    // "in ()" list.
    EXPECT_EQ(QVOFacebookSession::getQueryFQLToRequestFriendsThatHaveTheapp(false, true, {"x"}),
              "SELECT uid, name FROM user WHERE uid in(SELECT uid2 FROM friend WHERE uid1 = me())  ORDER BY name");
    EXPECT_EQ(QVOFacebookSession::getQueryFQLToRequestUserInformationWithIds({"5", "b12", "6"}),
              "SELECT uid, name FROM user WHERE uid in (5,6)");
}

TEST_F(SocialTexts, AnswersBecomeUsersWithTextIds) {
    // Ids may come as JSON numbers or as text. 100000000000002 does not fit in 32 bits, so it must
    // pass through a wider type to keep its last digit.
    auto users = QVOFacebookUtils::deserializeFacebookFriendsData(
        platform::Json::parse(R"({"data": [{"uid": 100000000000002, "name": "Anna"}, {"uid": "7", "name": "B"}]})"));
    ASSERT_TRUE(users);
    ASSERT_EQ(users->size(), 2u);
    EXPECT_EQ((*users)[0]->profileId(), "100000000000002");
    EXPECT_EQ((*users)[1]->name(), "B");
    // An object without "data" is a valid answer with no friends, while a wrong entry or a top
    // level that is not an object fails the whole list. Callers must therefore tell an empty list
    // from no list.
    EXPECT_TRUE(QVOFacebookUtils::deserializeFacebookFriendsData(platform::Json::parse("{}"))->empty());
    EXPECT_FALSE(QVOFacebookUtils::deserializeFacebookFriendsData(platform::Json::parse(R"({"data": [1]})")));
    EXPECT_FALSE(QVOFacebookUtils::deserializeFacebookFriendsData(platform::Json::parse("[]")));
    // A whole number held as floating point must lose its fraction, or the id would read "3.0" and
    // match nothing.
    EXPECT_EQ(QVOFacebookUtils::convertToString(platform::Json(3.0)), "3");
}

}  // namespace
