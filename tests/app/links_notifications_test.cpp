// Links, notifications and the push token on the headless host: game links are checked, held
// until the multiplayer initialisation has finished and then handed to the multiplayer flow;
// local notifications come due on virtual time, are delivered and shown, and one that came due
// while the game was closed is shown at the next start; the reminders follow the remote day
// lists; received notifications reach the handler only with a sound "userInfo"; the push token
// is handed over as lower-case hexadecimal.
#include "shell_fixture.h"

#include "base/GameLink.h"
#include "Multiplayer/WebLinkToGame.h"
#include "platform/device/settings.h"
#include "platform/net/reachability.h"
#include "platform/core/clock.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"
#include "platform/data/json.h"
#include "platform/device/device_identifier.h"
#include "platform/services/push_relay.h"
#include "support/social_road.h"
#include "support/temp_dir.h"

#include <set>

namespace {

using shelltest::ShellTest;
using Links = ShellTest;
using Notifications = ShellTest;

const std::string kLink = "vantoro://newgame?id=1000123&name=Tux%20P.";

TEST(GameLinks, OnlySoundGameLinksAreAccepted) {
    auto ok = parseGameLink(kLink);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->id, "1000123");
    EXPECT_EQ(ok->name, "Tux P.");
    EXPECT_TRUE(parseGameLink("Vantoro://newgame/?name=Ana&id=b5F0-9a&x=1"));
    EXPECT_TRUE(parseGameLink("VANTORO://newgame?id=1&name=a")) << "a scheme is the same in any case";
    EXPECT_TRUE(parseGameLink("vAnToRo://newgame?id=1&name=a")) << "a scheme is the same in any case";
    const char* bad[] = {
        "vantoro-x://newgame?id=1&name=a",               // another scheme
        "vantoro://oldgame?id=1&name=a",                 // unknown host
        "vantoro://newgame/x?id=1&name=a",               // a path
        "vantoro://newgame?id=1",                        // no name
        "vantoro://newgame?id=1&id=2&name=a",            // twice
        "vantoro://newgame?id=1;rm&name=a",              // not an id
        "vantoro://newgame?id=1&name=%",                 // broken escape
        "vantoro://newgame?id=1&name=a%0Ab",             // a line break in the name
        "vantoro://newgame?id=1&name=%25s%25n%25n",      // fine as text; never a format
        "vantoro://newgame?id=1&name=%C3%28",            // not UTF-8
    };
    for (const char* link : bad) {
        if (std::string(link).find("%25s") != std::string::npos) {
            EXPECT_TRUE(parseGameLink(link)) << link;  // "%s%n%n" is a name like any other
            continue;
        }
        EXPECT_FALSE(parseGameLink(link)) << link;
    }
}

// The name goes into the match and before other players' eyes: text that is not UTF-8, that
// holds controls or line breaks, turns the text around it or shows nothing is refused; names of
// any script are taken.
TEST(GameLinks, ANameMustBeWellFormedTextThatShows) {
    struct Case {
        const char* nome;  // percent-escaped, as in the link
        const char* porque;
    };
    const Case recusados[] = {
        {"%ED%A0%80%E2%80%AEevil%C2%9B", "a surrogate, an override and a C1 control"},
        {"a%ED%A0%80", "a surrogate (U+D800)"},
        {"a%ED%BF%BFb", "a surrogate (U+DFFF)"},
        {"%C0%AFa", "an overlong '/'"},
        {"%E0%80%AFa", "a three-byte overlong '/'"},
        {"%F0%80%80%80a", "a four-byte overlong NUL"},
        {"%F4%90%80%80", "past U+10FFFF"},
        {"a%E2%82", "cut short"},
        {"a%80", "a lone continuation byte"},
        {"a%01", "a C0 control"},
        {"a%7F", "DEL"},
        {"Ana%C2%85", "a C1 control (NEL)"},
        // Whatever breaks the name's line in an alert, where a second line could pass for the
        // game's own: in the middle, at either end, alone.
        {"Ana%E2%80%A8B", "a line separator"},
        {"%E2%80%A8Ana", "a leading line separator"},
        {"Ana%E2%80%A8", "a trailing line separator"},
        {"%E2%80%A8", "only a line separator"},
        {"Ana%E2%80%A9B", "a paragraph separator"},
        {"%E2%80%A9Ana", "a leading paragraph separator"},
        {"Ana%E2%80%A9", "a trailing paragraph separator"},
        {"%E2%80%A9", "only a paragraph separator"},
        {"%C2%85Ana", "a leading NEL"},
        {"%C2%85", "only NEL"},
        {"Ana%0AB", "a line feed"},
        {"Ana%0D", "a trailing carriage return"},
        {"%0D%0AAna", "a leading CR LF"},
        {"Ana%C2%9B", "a C1 control (CSI)"},
        {"Ana%E2%80%AE", "a right-to-left override"},
        {"Ana%E2%80%AA", "a left-to-right embedding"},
        {"%E2%81%A6Ana", "a left-to-right isolate"},
        {"Ana%E2%81%A9", "a pop directional isolate"},
        {"%20%20", "spaces only"},
        {"%C2%A0%E3%80%80", "no-break and ideographic spaces"},
        {"%E2%80%8B%E2%80%8B", "zero-width spaces"},
        {"%C2%AD", "a soft hyphen"},
        {"%EF%BB%BF", "a byte-order mark"},
        {"%E3%85%A4", "a Hangul filler"},
        {"%E2%A0%80", "a blank braille pattern"},
        {"%CC%81%CC%81", "combining marks with nothing to sit on"},
        {"%EF%B8%8F", "a variation selector"},
    };
    for (const Case& caso : recusados) {
        const std::string link = std::string("vantoro://newgame?id=1&name=") + caso.nome;
        EXPECT_FALSE(parseGameLink(link)) << caso.porque << ": " << link;
    }
    const std::pair<const char*, const char*> aceitos[] = {
        {"Tom%C3%A1s", "Tomás"},
        {"Jos%C3%A9%20e%CC%81", "Jos\xC3\xA9 e\xCC\x81"},
        {"%E7%8E%8B%E5%B0%8F%E6%98%8E", "王小明"},
        {"%D8%B9%D9%84%D9%8A", "علي"},
        {"%F0%9F%90%A7", "🐧"},
        {"%20Ana%20", " Ana "},
    };
    for (const auto& [nome, lido] : aceitos) {
        const auto link = parseGameLink(std::string("vantoro://newgame?id=1&name=") + nome);
        ASSERT_TRUE(link) << lido;
        EXPECT_EQ(link->name, lido);
    }
}

// A link refused is refused for one reason, told without the link.
TEST(GameLinks, EachRefusalHasItsReason) {
    const std::pair<const char*, GameLinkFault> cases[] = {
        {"javascript:alert(1)", GameLinkFault::Malformed},
        {"vantoro://newgame?id=1", GameLinkFault::Malformed},
        {"vantoro://newgame?id=1&name=%", GameLinkFault::Malformed},
        {"vantoro://newgame?id=&name=Ana", GameLinkFault::EmptyId},
        {"vantoro://newgame?id=1;rm&name=Ana", GameLinkFault::IdRefused},
        {"vantoro://newgame?id=1&name=", GameLinkFault::BlankName},
        {"vantoro://newgame?id=1&name=%20%C2%A0%E2%80%8B", GameLinkFault::BlankName},
        {"vantoro://newgame?id=1&name=Ana%0A", GameLinkFault::NameRefused},
        {"vantoro://newgame?id=1&name=%20%0A", GameLinkFault::NameRefused},  // a control weighs more than the blank
        {"vantoro://newgame?id=1&name=%C3%28", GameLinkFault::NameRefused},
        // Longer than the cloud's names: 65 bytes (64 are taken below).
        {"vantoro://newgame?id=1&name=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa%C3%A1%C3%A1a",
         GameLinkFault::NameRefused},
    };
    EXPECT_TRUE(parseGameLink("vantoro://newgame?id=1&name=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa%C3%A1%C3%A1"));
    std::set<std::string> reasons;
    for (const auto& [link, fault] : cases) {
        const GameLinkReading read = readGameLink(link);
        EXPECT_FALSE(read.link) << link;
        EXPECT_EQ(read.fault, fault) << link;
        reasons.insert(gameLinkFaultReason(read.fault));
    }
    EXPECT_EQ(reasons.size(), 5u) << "a reason for each fault";
    for (const std::string& reason : reasons) EXPECT_EQ(reason.find("1;rm"), std::string::npos);
    // The name's reason states the cloud's rule for a player's name.
    EXPECT_NE(gameLinkFaultReason(GameLinkFault::NameRefused).find("1 to 64 bytes"), std::string::npos);
}

// A short link of the game's short-link service, as `vantoro open` takes it: on the service's own
// site (its host in any case, its port, the default one written or not; https for a site that is
// not this machine, whichever scheme the link names), under its path, beyond its root.
TEST(GameLinks, AShortLinkOfTheServiceIsOneOnItsOwnSite) {
    platform::Settings& settings = platform::Settings::shared();
    const std::string before = settings.string("shortLinkServiceURL", "");
    const std::pair<const char*, std::vector<std::pair<const char*, bool>>> services[] = {
        {"http://127.0.0.1:8080/",
         {{"http://127.0.0.1:8080/s/Ab3dE", true},
          {"http://127.0.0.1:8080/s/Ab3dE/", true},
          {"http://127.0.0.1:8080/s/Ab3dE?from=mail", true},
          {"HTTP://127.0.0.1:8080/s/Ab3dE", true},
          {"http://127.0.0.1:8080/", false},
          {"http://127.0.0.1:8081/s/Ab3dE", false},
          {"http://127.0.0.1/s/Ab3dE", false},
          {"http://127.0.0.2:8080/s/Ab3dE", false},
          {"http://user@127.0.0.1:8080/s/Ab3dE", false},
          {"http://127.0.0.1:8080@example.org/s/Ab3dE", false},
          {"ftp://127.0.0.1:8080/s/Ab3dE", false},
          {"vantoro://newgame?id=1&name=a", false}}},
        {"https://Links.Example.org/go",
         {{"https://links.example.org/go/Ab3dE", true},
          {"http://links.example.org/go/Ab3dE", true},
          {"https://links.example.org:443/go/Ab3dE", true},
          {"https://links.example.org/go", false},
          {"https://links.example.org/gone/Ab3dE", false},
          {"https://links.example.org:8443/go/Ab3dE", false}}},
    };
    for (const auto& [service, links] : services) {
        settings.setString("shortLinkServiceURL", service);
        for (const auto& [link, ours] : links) EXPECT_EQ(isShortLinkOfTheService(link), ours) << service << " " << link;
    }
    settings.setString("shortLinkServiceURL", before);
}

TEST_F(Links, AGameLinkWaitsForTheMultiplayerInitialisationThenReachesTheFlow) {
    RemoteConfig::sharedInstance().multiplayerEnabled = true;
    ASSERT_TRUE(app.start(delegate()));
    // Before the initialisation (0.02 s after the activation) the link is only kept.
    EXPECT_TRUE(app.application().openURL(kLink));
    EXPECT_EQ(delegate().urlSaved, kLink);
    EXPECT_FALSE(MultiplayerFlowManager::sharedFlowManager().savedUrl());
    // The silent login finds no stored token and says so at once: multiplayer starts as a
    // guest, and the link goes to the flow.
    app.advance(0.05);
    EXPECT_TRUE(delegate().hasFinishedInitialization);
    EXPECT_EQ(MultiplayerFlowManager::sharedFlowManager().savedUrl(), kLink);
    EXPECT_FALSE(delegate().urlSaved);
    EXPECT_TRUE(MultiplayerFlowManager::sharedFlowManager().isInMultiplayerMode);
    EXPECT_EQ(GameLevelManager::sharedGameLevelManager().loginType(), GameLevelManager::kLoginGuest);
    // Once initialised, a link goes to the flow at once.
    const std::string second = "vantoro://newgame?id=42&name=Ana";
    EXPECT_TRUE(app.application().openURL(second));
    EXPECT_EQ(MultiplayerFlowManager::sharedFlowManager().savedUrl(), second);
}

TEST_F(Links, WithoutMultiplayerALinkStaysKeptAndBadLinksAreRefused) {
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.5);
    EXPECT_FALSE(delegate().hasFinishedInitialization);
    EXPECT_TRUE(app.application().openURL(kLink));
    app.advance(0.5);
    EXPECT_EQ(delegate().urlSaved, kLink);
    EXPECT_FALSE(MultiplayerFlowManager::sharedFlowManager().savedUrl());

    log.clear();
    EXPECT_FALSE(app.application().openURL("vantoro://newgame?id=1;rm&name=%25s"));
    EXPECT_TRUE(log.contains("refused a malformed game link"));
    EXPECT_EQ(delegate().urlSaved, kLink);  // the waiting link is kept
    EXPECT_FALSE(log.contains("%s")) << "the link is never written out";
    // Any other link is the Facebook facade's, which takes none here: a sign-in answer this game
    // did not ask for, and anything else.
    const size_t malformed = log.linesWith("malformed game link").size();
    EXPECT_FALSE(app.application().openURL("vantoro://authorize?code=abc&state=not-ours"));
    EXPECT_TRUE(log.contains("refused a sign-in answer"));
    EXPECT_EQ(log.linesWith("malformed game link").size(), malformed) << "not taken for a game link";
    EXPECT_FALSE(app.application().openURL("https://example.org/page"));
    EXPECT_TRUE(log.contains("no part of the game takes this link"));
}

// The social service's sign-in answer takes the road of every link from outside: the page hands
// it to `vantoro open`, which gives it to the running game through its socket; the game's
// open-URL path passes it to the social facade, and the session opens.
TEST_F(Links, ASignInAnswerReachesTheSocialFacadeThroughTheGamesSocket) {
    testsupport::CloudProcess cloud;
    testsupport::SocialRoad road(cloud, app.profileDir(), nullptr);
    road.pickAccount("Anna");
    ASSERT_TRUE(app.start(delegate()));
    platform::Reachability::shared().setReachable(true);  // the harness starts offline; the service is on this machine
    struct Listener : ZulFacebookManagerEventListener {
        std::vector<bool> logins;
        bool handleFinishedLoginProcedureWithSuccess(bool success) override {
            logins.push_back(success);
            return true;
        }
    } listener;
    ZulFacebookManager::getInstance().registerAuthenticationEventListener(&listener);
    ZulFacebookManager::getInstance().performLoginForced(true);
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return !listener.logins.empty(); }));
    EXPECT_EQ(listener.logins, std::vector<bool>{true});
    EXPECT_TRUE(ZulFacebookManager::getInstance().checkIfUserIsCurrentlyLoggedIn());
    EXPECT_TRUE(testsupport::pumpMainLoopUntil([&] { return defaults->string("FBUserLoggedId") == testsupport::kAnnaId; }));
    EXPECT_FALSE(log.contains("malformed game link"));
}

TEST_F(Links, ALaunchWithALinkKeepsIt) {
    testsupport::AppHarness::Options options;
    options.launch.url = kLink;
    testsupport::AppHarness withLink(options);
    ASSERT_TRUE(withLink.start(delegate()));
    EXPECT_EQ(delegate().urlSaved, kLink);
}

TEST_F(Notifications, ALocalNotificationComesDueOnVirtualTimeAndIsDelivered) {
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.5);  // the first activation has cleared what was scheduled
    platform::LocalNotification n;
    n.alertBody = "Race again!";
    n.fireDate = app.host().now() + 2.0;
    n.userInfo = {{"dt", "reminder"}};
    platform::LocalNotifications::shared().schedule(n);
    app.advance(1.9);
    EXPECT_TRUE(NotificationHandler::sharedInstance().handled.empty());
    app.advance(0.2);  // due; the handler takes it 0.1 s after delivery
    ASSERT_EQ(NotificationHandler::sharedInstance().handled.size(), 1u);
    EXPECT_EQ(NotificationHandler::sharedInstance().handled[0].userInfo, n.userInfo);
    EXPECT_EQ(NotificationHandler::sharedInstance().handled[0].currentApplicationState, 0);  // active
    EXPECT_EQ(shownOnDesktop, std::vector<std::string>{"Race again!"});
    for (const auto& waiting : platform::LocalNotifications::shared().scheduled()) EXPECT_NE(waiting.alertBody, "Race again!");
}

// Changes made in one turn reach the file together at the end of the turn (each write waits
// for the disk); stopping writes what is pending.
TEST_F(Notifications, TheListReachesTheFileOnceATurnAndAtStop) {
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.5);
    platform::LocalNotifications& notifications = platform::LocalNotifications::shared();
    const std::filesystem::path file = notifications.file();
    std::filesystem::remove(file);
    auto stored = [&] {
        std::vector<std::string> bodies;
        const std::optional<platform::Json> json = platform::parseJson(testsupport::readFile(file), "test");
        if (json && json->contains("notifications"))
            for (const auto& entry : (*json)["notifications"]) bodies.push_back(entry.value("alertBody", ""));
        return bodies;
    };
    for (const char* body : {"one", "two", "three"}) {
        platform::LocalNotification n;
        n.alertBody = body;
        n.fireDate = app.host().now() + 3600;
        notifications.schedule(n);
    }
    std::vector<std::string> scheduled;  // the game's reminders too
    for (const auto& n : notifications.scheduled()) scheduled.push_back(n.alertBody);
    ASSERT_GE(scheduled.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(scheduled.begin(), scheduled.begin() + 3),
              (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_FALSE(std::filesystem::exists(file)) << "written before the turn ended";
    app.advance(0.01);
    EXPECT_EQ(stored(), scheduled);
    notifications.cancelAll();
    notifications.stop();
    EXPECT_TRUE(stored().empty());
}

TEST_F(Notifications, OneThatCameDueWhileTheGameWasClosedIsShownAtTheNextStart) {
    testsupport::writeFile(app.profileDir() / "Library" / "notifications.json",
                           R"({"notifications":[{"alertBody":"Missed you","alertAction":"Play","fireDate":1.0,"badgeNumber":1},
                               {"alertBody":"Later","fireDate":1e12}]})");
    ASSERT_TRUE(app.start(delegate()));
    EXPECT_EQ(shownOnDesktop, std::vector<std::string>{"Missed you"});
    EXPECT_TRUE(NotificationHandler::sharedInstance().handled.empty()) << "shown, not delivered";
}

TEST_F(Notifications, RemindersFollowTheRemoteDayListsWhenNothingIsScheduled) {
    RemoteConfig::sharedInstance().localNotificationsDays = {1, 2};
    RemoteConfig::sharedInstance().dailyBonusNotificationDays = {3};
    ASSERT_TRUE(app.start(delegate()));
    const double now = app.host().now() + 0.01;  // the progress is loaded 0.01 s after the launch
    app.advance(0.05);  // the reminders are scheduled with it
    auto scheduled = platform::LocalNotifications::shared().scheduled();
    ASSERT_EQ(scheduled.size(), 3u);
    const double days[] = {86400, 172800, 259200};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(scheduled[i].fireDate - now, days[i], 1e-6);
        EXPECT_EQ(scheduled[i].alertAction, "Play");
        EXPECT_EQ(scheduled[i].badgeNumber, 1);
    }
    EXPECT_EQ(scheduled[0].alertBody, delegate().recordsJogo->getNotificationMessage());
    EXPECT_EQ(scheduled[2].alertBody, RemoteConfig::sharedInstance().dailyBonusNotificationMessage);
    // Entering the background with some already scheduled adds none.
    app.application().enterBackground();
    EXPECT_EQ(platform::LocalNotifications::shared().scheduled().size(), 3u);
    // Becoming active clears them all and the badge; the next background schedules them anew.
    app.application().setIconBadgeNumber(1);
    app.application().becomeActive();
    EXPECT_TRUE(platform::LocalNotifications::shared().scheduled().empty());
    EXPECT_EQ(app.application().iconBadgeNumber(), 0);
    app.application().enterBackground();
    EXPECT_EQ(platform::LocalNotifications::shared().scheduled().size(), 3u);
}

TEST_F(Notifications, ReceivedNotificationsReachTheHandlerOnlyWithASoundUserInfo) {
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.5);
    GameLevelManager::sharedGameLevelManager().setCurrentUser(User("b1", "Guest_1"));  // offline: the cloud fails fast
    struct Case {
        const char* name;
        platform::Json payload;
        bool handed;
    };
    const Case cases[] = {
        {"promotion", {{"userInfo", {{"dt", "promo"}, {"url", "http://127.0.0.1/x"}}}}, true},
        {"no userInfo", {{"aps", {{"alert", "your turn"}}}}, false},
        {"userInfo not a dictionary", {{"userInfo", "promo"}}, false},
        {"not a dictionary", platform::Json::array({1, 2}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotificationHandler::resetForTests();
            log.clear();
        GameSyncronizer::clearSynchronizedGameDataAtLeastOneTime();
        app.application().receiveRemoteNotification(c.payload);
        GameSyncronizer::waitUntilIdle();
        app.advance(0.2);
        // A multiplayer push always leads to a synchronisation.
        EXPECT_TRUE(GameSyncronizer::checkIfSynchronizedGameDataAtLeastOneTime());
        EXPECT_FALSE(GameLevelManager::sharedGameLevelManager().isSyncing());
        EXPECT_EQ(NotificationHandler::sharedInstance().handled.size(), c.handed ? 1u : 0u);
        EXPECT_EQ(log.contains("ignored a remote notification"), !c.handed);
    }
}

TEST_F(Notifications, TheLaunchNotificationsAreHandedOverOnceAsInactive) {
    testsupport::AppHarness::Options options;
    options.launch.remoteNotification = {{"userInfo", {{"dt", "promo"}}}};
    options.launch.hasLocalNotification = true;
    options.launch.localNotification.userInfo = {{"k", 1}};
    testsupport::AppHarness launched(options);
    ASSERT_TRUE(launched.start(delegate()));
    launched.advance(0.5);
    auto& handled = NotificationHandler::sharedInstance().handled;
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[0].userInfo, options.launch.localNotification.userInfo);
    EXPECT_EQ(handled[1].userInfo, (platform::Json{{"dt", "promo"}}));
    EXPECT_EQ(handled[0].currentApplicationState, 1);
    EXPECT_EQ(handled[1].currentApplicationState, 1);
    launched.application().resignActive();
    launched.application().becomeActive();
    launched.advance(0.5);
    EXPECT_EQ(handled.size(), 2u);
}

TEST_F(Notifications, ThePushTokenIsHandedOverAsLowerCaseHex) {
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.05);
    const std::string expected = platform::hexEncode(platform::sha256(platform::deviceIdentifier()));
    ASSERT_TRUE(delegate().pushNotificationToken);
    EXPECT_EQ(*delegate().pushNotificationToken, expected);
    EXPECT_EQ(delegate().pushNotificationToken->size(), 64u);
    // The pushes of that token come through the cloud's relay.
    EXPECT_TRUE(platform::PushRelay::shared().isRunning());
    EXPECT_EQ(platform::PushRelay::shared().token(), expected);
    // A failed registration leaves no token.
    platform::PushRegistration::setFailsForTests(true);
    platform::PushRegistration::registerForRemoteNotificationTypes(7);
    app.advance(0.01);
    EXPECT_FALSE(delegate().pushNotificationToken);
}

}  // namespace
