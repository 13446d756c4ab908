// The prompts that send the player elsewhere and the notices the game schedules for itself, in
// the running game against a real vantoro-cloud: the rating prompt's roads and their events,
// the start-up cross-promotion pop-up (once per campaign, across restarts), promotional pushes
// sent with `vantoro-cloud push` (to the running game and to a closed one), and local
// notifications defined by the served configuration (in the profile while the game is away,
// gone when it comes back, and one missed while the game was closed opened at the next start).

#include "Multiplayer/AmazonKeyChainWrapper.h"
#include "base/ZulSecureUDID.h"
#include "platform/core/calendar.h"
#include "platform/core/clock.h"
#include "platform/device/device_profile.h"
#include "platform/device/settings.h"
#include "services/promo/CrossPromoPopupManager.h"
#include "services/promo/QVOLocalNotificationAsPushModule.h"
#include "services/promo/RatingPopupManager.h"
#include "services/remote_config/LinksManager.h"
#include "shell_fixture.h"
#include "support/analytics_events.h"
#include "support/cloud_process.h"
#include "support/game_reset.h"
#include "support/link_opener.h"
#include "support/python.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {

using shelltest::ShellTest;

// The shared cloud process serves as the file server here; a fixture that needs other settings
// takes these options and changes its own field, as the push tests do with the start time.
testsupport::AppHarness::Options served() {
    testsupport::AppHarness::Options o;
    o.fileServerURL = testsupport::CloudProcess::shared().url();  // also the push relay's
    return o;
}

// "yyyy/MM/dd HH:mm:ss" of a moment in a time zone.
std::string dateText(double reference, const std::string& zone = "UTC") {
    // The parts are those of the wall clock in the given zone, so the text has to be read back in
    // the same zone. Entries built with the default UTC go with sections that do not ask for local
    // time. A four-digit year gives 19 characters, well inside the 32 of the buffer.
    const platform::DateParts p = platform::localDateParts(reference, zone);
    char text[32];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
    return text;
}

// Keeps the order of logging and the repeats, so a caller can compare whole sequences or count. A
// longer name matches too: "CrossPromoNotification.NotificationReceived" also brings
// "CrossPromoNotification.NotificationReceived.Redirecting", so a count of one exact event needs
// its full name as the prefix.
std::vector<std::string> eventsStartingWith(const std::string& prefix) {
    std::vector<std::string> kept;
    for (const std::string& name : testsupport::loggedEventNames())
        if (name.rfind(prefix, 0) == 0) kept.push_back(name);
    return kept;
}

// The base for the tests here. A test serves its configuration first, then starts the game and
// waits for the load, since the game reads what the cloud holds at that moment. The options come
// in through the constructor so that a derived fixture can start the game on another clock.
class Promotions : public ShellTest {
protected:
    explicit Promotions(testsupport::AppHarness::Options options = served()) : ShellTest(std::move(options)) {}
    void SetUp() override {
        ASSERT_TRUE(testsupport::CloudProcess::shared().running());
        ShellTest::SetUp();
        // The cloud process is shared between tests, so a configuration served by an earlier one
        // would still be there. Empty defaults put each test of this fixture on the same ground
        // before it serves anything itself.
        ASSERT_TRUE(testsupport::CloudProcess::shared().putFile("/vantoro/config.json", R"({"defaults": {}})"));
    }
    // Wraps the given values in "defaults" and replaces the whole file: a second call does not
    // merge with the first. Serving "ice-2" after "ice-1" therefore leaves a single pop-up
    // section, the new one.
    void serveConfiguration(const platform::Json& defaults) {
        ASSERT_TRUE(testsupport::CloudProcess::shared().putFile("/vantoro/config.json", platform::Json{{"defaults", defaults}}.dump()));
    }
    // Two kinds of waiting follow each other. Advancing moves the game's virtual time through its
    // start-up steps; pumping the main loop then waits in real time for the answer of the cloud,
    // which is a separate process and does not follow the virtual clock.
    void startAndLoad() {
        ASSERT_TRUE(app.start(delegate()));
        app.advance(0.2);
        ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return delegate().remoteConfigIsLoaded; }));
    }
    // The alert on screen with this title, if any.
    platform::Alert* alertTitled(const std::string& title) {
        // Returns the first visible match as a plain pointer that the window still owns, so use it
        // at once and look it up again after the game has moved on. An alert that was dismissed
        // but is still listed does not count, which lets null mean "not on screen".
        for (const auto& alert : app.window().alerts())
            if (alert->isVisible() && alert->title() == title) return alert.get();
        return nullptr;
    }
    // Closes the game and starts it again on the same profile. The order in the callback matters:
    // first the caller's work while no game runs, then the reset of the listed parts, and last the
    // delegate for the new run, so that it does not begin with the state of the old one. What was
    // saved to the profile stays, which is what the tests across restarts rely on.
    bool restart(const std::function<void()>& whileClosed = {}) {
        return app.restart([&]() -> platform::ApplicationDelegate& {
            if (whileClosed) whileClosed();
            testsupport::resetGame({.parts = testsupport::GamePart::GameCore | testsupport::GamePart::Delegate |
                                             testsupport::GamePart::AdsAndPromos | testsupport::GamePart::RemoteConfig});
            return AppDelegate::shared();
        });
    }
    // Gathers the links the game opens, in order. The list grows through a whole test, restarts
    // included, so waits and indices count from the start of the test.
    testsupport::LinkOpener opener;
};

// --- The rating prompt ----------------------------------------------------------------------------

TEST_F(Promotions, TheRatingPromptsRoadsAndTheirEvents) {
    struct Case {
        const char* name;
        const char* mode;
        bool invertPre, invert;
        // An index is a position on screen, not a meaning: the same 0 rates in one case and
        // refuses in another, depending on the two invert flags.
        std::vector<int> presses;  // button indices, in order
        std::vector<std::string> events;
        bool opensRatingPage;
    };
    // The flags act on one alert each. In the third case the first alert is not inverted, so 0 is
    // yes, while the second is, so 1 is "Rate it". The second alert is logged before the yes that
    // brought it up, and "RatingDisplayed" comes once for the pair. The trailing spaces belong to
    // the event names.
    const Case cases[] = {
        {"one alert, rated", "OnePopup", false, false, {0},
         {"Rating PopUp", "RatingDisplayed", "Rating - clicou <Rate it> ", "RatingAccepted"}, true},
        {"another mode is one alert; inverted, index 0 refuses", "Sometimes", false, true, {0},
         {"Rating PopUp", "RatingDisplayed", "Rating - clicou <No, thanks> ", "RatingRefused"}, false},
        {"two alerts: yes, then rated (inverted)", "TwoPopups", false, true, {0, 1},
         {"Rating PrePopUp", "RatingDisplayed", "Rating PopUp", "Rating Pre Popup - clicou Yes ",
          "Rating - clicou <Rate it> ", "RatingAccepted"},
         true},
        {"two alerts: no (inverted pre-pop-up)", "TwoPopups", true, false, {0},
         {"Rating PrePopUp", "RatingDisplayed", "Rating Pre Popup - clicou No", "RatingRefused"}, false},
    };
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.2);
    RemoteConfig& config = RemoteConfig::sharedInstance();
    config.ratingTestName = "rate-test-7";
    config.ratingTitle = "Rate Vantoro";
    config.ratingPrePopupTitle = "Do you like Vantoro?";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        config.ratingMode = c.mode;
        config.ratingPrePopupInvertButtons = c.invertPre;
        config.ratingInvertButtons = c.invert;
        // The cases share one running game, and its log and opened links keep growing. Remembering
        // the sizes here lets each case look at its own additions, whatever the earlier ones left
        // behind.
        const size_t before = testsupport::loggedEvents().size();
        const size_t returns = eventsStartingWith("Returned from rating page").size();
        const size_t opened = opener.links().size();
        RatingPopupManager::sharedInstance().showRatingPopup();
        // An alert must be up before each press. For the presses 0 and 1 this also proves that the
        // yes brought up the second alert, and the check after the loop proves that a refusal on
        // the first one brings up nothing more.
        for (int index : c.presses) {
            ASSERT_NE(app.topAlert(), nullptr);
            ASSERT_TRUE(app.answerAlert(index));
            app.advance(0.1);
        }
        EXPECT_EQ(app.topAlert(), nullptr);
        std::vector<std::string> events;
        const auto all = testsupport::loggedEvents();
        // The log also holds events that have nothing to do with the prompt, so names that do not
        // begin with "Rating" are passed over. "Returned from rating page" falls out here as well
        // and is counted separately below.
        for (size_t i = before; i < all.size(); ++i) {
            if (all[i].name.rfind("Rating", 0) != 0) continue;
            events.push_back(all[i].name);
            // The prompt's own events carry the test's name; the maker's standard ones do not.
            if (all[i].name.rfind("Rating ", 0) == 0)
                EXPECT_EQ(all[i].parameters.value("testName", ""), "rate-test-7") << all[i].name;
        }
        EXPECT_EQ(events, c.events);
        // The flag must be set only on the roads that open the page. It is read before the game is
        // left, because coming back clears it, and that clearing also lets the next case begin
        // with false.
        EXPECT_EQ(delegate().recordsJogo->wasRedirectedToRatingPage, c.opensRatingPage);
        if (c.opensRatingPage) {
            ASSERT_TRUE(opener.waitForLinks(opened + 1));
            EXPECT_EQ(opener.links().back(), LinksManager::getRatingLink());
            // Back from the store: the return is reported once, and the progress file keeps it.
            app.application().resignActive();
            app.application().becomeActive();
            // Leaves and returns a second time on purpose. With the flag already cleared this
            // round must log nothing, so the count below rises by one and not by two.
            app.application().resignActive();
            app.application().becomeActive();
            EXPECT_FALSE(delegate().recordsJogo->wasRedirectedToRatingPage);
        }
        // On the refusing roads the game was not left and the count must stay as it was; after a
        // rating it must be exactly one higher.
        EXPECT_EQ(eventsStartingWith("Returned from rating page").size(), returns + (c.opensRatingPage ? 1 : 0));
    }
}

// --- The start-up pop-up -----------------------------------------------------------------------------

TEST_F(Promotions, TheStartUpPopUpShowsOncePerCampaignAcrossRestarts) {
    // Builds the full set of defaults for one campaign. The activation date lies far in the past,
    // so the date rule is met in whatever zone it is read, and the campaign id is the one thing
    // that differs between calls.
    auto section = [](const char* campaign) {
        return platform::Json{{"CrossPromoPopup",
                               {{"title", "Penguins on ice"}, {"message", "Try our other game"},
                                {"confirmation_text", "Sure"}, {"denial_text", "Later"}, {"campaign_id", campaign},
                                {"promotion_link", "https://games.example/ice?from=vantoro"},
                                {"activation_date", "2001/01/01 00:00:00"}}}};
    };
    serveConfiguration(section("ice-1"));
    startAndLoad();
    platform::Alert* popup = alertTitled("Penguins on ice");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->buttonTitles(), (std::vector<std::string>{"Sure", "Later"}));
    popup->clickButton(0);
    ASSERT_TRUE(opener.waitForLinks(1));
    // The link already has a query, so the device's identifier is joined with "&". Accepting is
    // index 0 here because the buttons are not inverted.
    EXPECT_EQ(opener.links()[0], "https://games.example/ice?from=vantoro&uid=" + ZulSecureUDID::identifier());
    EXPECT_EQ(eventsStartingWith("CrossPromoNotification."),
              (std::vector<std::string>{"CrossPromoNotification.OpenAtStartup.Popup.Show",
                                        "CrossPromoNotification.OpenAtStartup.Popup.ClickedYes"}));
    // Another activation and another run: the campaign was shown.
    app.application().resignActive();
    app.application().becomeActive();
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return delegate().remoteConfigIsLoaded; }));
    // The check that follows looks for something absent, so a second pop-up first gets half a
    // second of virtual time in which it could appear.
    app.advance(0.5);
    EXPECT_EQ(alertTitled("Penguins on ice"), nullptr);
    // The cloud still serves "ice-1", so what keeps the pop-up away in this run is the saved list
    // of campaigns and not a changed configuration.
    ASSERT_TRUE(restart());
    app.advance(0.2);
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return delegate().remoteConfigIsLoaded; }));
    EXPECT_EQ(alertTitled("Penguins on ice"), nullptr);
    // A new campaign shows again.
    serveConfiguration(section("ice-2"));
    ASSERT_TRUE(restart());
    app.advance(0.2);
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return delegate().remoteConfigIsLoaded; }));
    ASSERT_NE(alertTitled("Penguins on ice"), nullptr);
    alertTitled("Penguins on ice")->clickButton(1);
    EXPECT_EQ(eventsStartingWith("CrossPromoNotification.OpenAtStartup.Popup.ClickedNo").size(), 1u);
    // The saved list has the campaigns in the order they were shown: "ice-1", which was accepted,
    // then "ice-2", which was declined. Either answer counts as shown, and the two blocked
    // attempts in between added no entry.
    const platform::Value shown = ZulFileSaver::recoverObjectWithKey(CrossPromoPopupManager::kCampaignsKey, false);
    ASSERT_TRUE(shown.isArray());
    ASSERT_EQ(shown.asArray().size(), 2u);
    EXPECT_EQ(shown.asArray()[1].asString(), "ice-2");
}

// Calls the pop-up manager directly with one section per rule, rather than serving a configuration
// for each. The table changes one condition at a time from a section that shows, so a failure
// points at the rule in its name. The last part follows a single manager across its activation
// date.
TEST_F(Promotions, TheStartUpRulesDateCountryLevelAndFirstSession) {
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.2);
    const double now = app.host().now();
    const std::string here = platform::DeviceProfile::current().countryCode;
    struct Case {
        const char* name;
        platform::Json section;
        bool firstSession, playing, shows;
    };
    int n = 0;
    // Starts from a section that meets the rules, active for 60 seconds and read as UTC, and lets
    // the extra values replace or add keys. The counter gives each call a new campaign id: shown
    // campaigns are remembered outside the manager, so a repeated id would keep a later case from
    // showing for the wrong reason.
    auto section = [&](platform::Json extra) {
        platform::Json s = {{"title", "Promo"}, {"campaign_id", "case-" + std::to_string(++n)},
                            {"activation_date", dateText(now - 60)}, {"use_local_time_zone", false}};
        for (auto& [key, value] : extra.items()) s[key] = value;
        return s;
    };
    const Case cases[] = {
        {"all rules met", section({}), false, false, true},
        {"a level is played", section({}), false, true, false},
        {"first session skipped", section({{"skip_first_session", true}}), true, false, false},
        {"first session not skipped", section({}), true, false, true},
        {"\"all\" countries", section({{"country_codes_enabled", {"all"}}}), false, false, true},
        {"no countries", section({{"country_codes_enabled", platform::Json::array()}}), false, false, true},
        {"this country", section({{"country_codes_enabled", {"ZZ", here}}}), false, false, true},
        {"another country", section({{"country_codes_enabled", {"ZZ"}}}), false, false, false},
        {"not yet active", section({{"activation_date", dateText(now + 60)}}), false, false, false},
        {"a date that cannot be read", section({{"activation_date", "2001-01-01 00:00"}}), false, false, false},
        {"no campaign id", [&] { auto s = section({}); s.erase("campaign_id"); return s; }(), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new manager per case carries over no section or alert from the one before. Whether a
        // level is being played is handed over as a function, and the first session as a plain
        // value.
        CrossPromoPopupManager manager;
        manager.setValues(c.section, "CrossPromoPopup");
        manager.tryToShowPopupAtStartup(c.firstSession, [&] { return c.playing; });
        EXPECT_EQ(manager.alertOnScreen() != nullptr, c.shows);
        // Closes the alert so that the next case does not start with one on screen.
        if (manager.alertOnScreen()) manager.alertOnScreen()->dismiss(1);
    }
    // A date one minute ahead: nothing now, shown once the minute has passed, then never again.
    CrossPromoPopupManager manager;
    manager.setValues(section({{"activation_date", dateText(now + 60)}, {"invert_buttons", true},
                               {"confirmation_text", "Yes!"}, {"denial_text", "No"},
                               {"promotion_link", "http://games.example/a?b=1"}}),
                      "CrossPromoPopup");
    manager.tryToShowPopupAtStartup(false, [] { return false; });
    EXPECT_EQ(manager.alertOnScreen(), nullptr);
    // The date is 60 seconds after the moment read above, so 61 seconds of virtual time carry the
    // clock past it. The same manager is asked again without new values: the first attempt, made
    // too early, must not have marked the campaign as shown.
    app.advance(61);
    manager.tryToShowPopupAtStartup(false, [] { return false; });
    ASSERT_NE(manager.alertOnScreen(), nullptr);
    // Inverted: the no text first, and index 1 opens the link.
    EXPECT_EQ(manager.alertOnScreen()->buttonTitles(), (std::vector<std::string>{"No", "Yes!"}));
    EXPECT_EQ(manager.alertOnScreen()->backButtonIndex(), 0) << "Esc declines";
    // The index follows the order on screen, so with inverted buttons 1 accepts, where it declined
    // in the restart test.
    manager.alertOnScreen()->clickButton(1);
    ASSERT_TRUE(opener.waitForLinks(1));
    EXPECT_EQ(opener.links()[0], "http://games.example/a?b=1&uid=" + ZulSecureUDID::identifier());
    // The campaign has now been shown, so a further attempt on the same manager brings up nothing
    // although its date is past.
    manager.tryToShowPopupAtStartup(false, [] { return false; });
    EXPECT_EQ(manager.alertOnScreen(), nullptr);
}

// --- Promotional notifications -------------------------------------------------------------------------

TEST_F(Promotions, PromotionalNotificationsOpenTheirLinkOrShowTheirPopUp) {
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.2);
    const std::string uid = "&uid=" + ZulSecureUDID::identifier();
    NotificationHandler& handler = NotificationHandler::sharedInstance();
    // From the lock screen (inactive): the link opens at once; in front: nothing opens.
    const platform::Json promo = {{"dt", "promo"}, {"url", "https://games.example/p?x=1"}};
    // The second argument is the state of the application: 1 for inactive, as when the notice
    // itself was opened, and 0 for a game in front. The handler acts after a short delay, so each
    // call is followed by an advance of virtual time before anything is checked.
    handler.handleReceivedNotificationWithUserInfo(promo, 1, 0.1);
    app.advance(0.2);
    ASSERT_TRUE(opener.waitForLinks(1));
    EXPECT_EQ(opener.links()[0], "https://games.example/p?x=1" + uid);
    handler.handleReceivedNotificationWithUserInfo(promo, 0, 0.1);
    app.advance(0.2);
    // Both calls are in this list. Each one is counted as received, and the name after it tells
    // the outcome: the first was redirected, the second found the game already open and left its
    // link alone.
    EXPECT_EQ(eventsStartingWith("CrossPromoNotification.NotificationReceived"),
              (std::vector<std::string>{"CrossPromoNotification.NotificationReceived",
                                        "CrossPromoNotification.NotificationReceived.Redirecting",
                                        "CrossPromoNotification.NotificationReceived",
                                        "CrossPromoNotification.NotificationReceived.AppIsOpened"}));
    // A pop-up with the defaults for what is missing.
    handler.handleReceivedNotificationWithUserInfo({{"dt", "promo"}, {"url", "https://games.example/q?y=2"}, {"sp", true}},
                                                   0, 0.1);
    app.advance(0.2);
    ASSERT_NE(app.topAlert(), nullptr);
    // The notice gave a link and "sp" but no texts, so the title, the message and both buttons
    // come from the defaults.
    EXPECT_EQ(app.topAlert()->title(), "New App is Available");
    EXPECT_EQ(app.topAlert()->message(), "Do you want to check it out?");
    EXPECT_EQ(app.topAlert()->buttonTitles(), (std::vector<std::string>{"Yes", "No"}));
    app.answerAlert(0);
    ASSERT_TRUE(opener.waitForLinks(2));
    EXPECT_EQ(opener.links()[1], "https://games.example/q?y=2" + uid) << "the identifiers appended once";
    // Keys missing or of the wrong kind, and links of other schemes: ignored or refused, logged.
    struct Bad {
        const char* name;
        platform::Json userInfo;
        const char* logged;
    };
    // The first three have a value of the wrong kind and are dropped as a whole, even where the
    // link itself could be opened. The last has the right kinds and gets as far as the opening,
    // where its scheme is refused; hence the different text expected in the log.
    const Bad bad[] = {
        {"a link that is no text", {{"dt", "promo"}, {"url", 7}}, "ignored a promotion"},
        {"a title that is no text", {{"dt", "promo"}, {"url", "https://a.example/"}, {"sp", true}, {"ti", {1}}},
         "ignored a promotion"},
        {"\"sp\" that is no truth", {{"dt", "promo"}, {"url", "https://a.example/"}, {"sp", {true}}}, "ignored a promotion"},
        {"a file link", {{"dt", "promo"}, {"url", "file:///etc/passwd?"}}, "was not opened"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        // Three cases expect the same text, so without clearing, a line left by an earlier case
        // would satisfy a later one.
        log.clear();
        handler.handleReceivedNotificationWithUserInfo(b.userInfo, 1, 0.1);
        app.advance(0.2);
        EXPECT_TRUE(log.contains(b.logged));
        EXPECT_EQ(app.topAlert(), nullptr);
    }
    app.advance(0.5);
    // Still the two links opened before the bad cases. They were handled as state 1, which opens a
    // good link at once, so this count would show one that got through.
    EXPECT_EQ(opener.links().size(), 2u);
}

// "sp" given as a text reads as the configuration reads truths in text; a promotion without
// "url" is still counted and shows its pop-up, and opens nothing.
TEST_F(Promotions, PromotionsReadTextTruthsAndCountOnesWithoutALink) {
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.2);
    NotificationHandler& handler = NotificationHandler::sharedInstance();
    // Upper and lower case both occur among the texts, and the false ones are real values: a text
    // that is merely present and not empty must not count as a yes.
    const struct {
        const char* sp;
        bool popUp;
    } truths[] = {{"true", true}, {"1", true}, {"YES", true}, {"false", false}, {"0", false}, {"no", false}};
    for (const auto& t : truths) {
        SCOPED_TRACE(t.sp);
        // State 0 matters here: the notices have a link, and with the game in front the ones
        // without a pop-up do not open it. Together with answering the pop-ups with index 1, that
        // keeps the list of links empty for the final check.
        handler.handleReceivedNotificationWithUserInfo({{"dt", "promo"}, {"url", "https://a.example/t"}, {"sp", t.sp}}, 0, 0.1);
        app.advance(0.2);
        EXPECT_EQ(app.topAlert() != nullptr, t.popUp);
        if (app.topAlert()) app.answerAlert(1);
    }
    EXPECT_EQ(eventsStartingWith("CrossPromoNotification.NotificationReceived.Popup.Show").size(), 3u);

    // Without a link: opened from the notice, it is counted and opens nothing; with "sp", its
    // pop-up shows and its yes opens nothing.
    const size_t before = eventsStartingWith("CrossPromoNotification.NotificationReceived").size();
    handler.handleReceivedNotificationWithUserInfo({{"dt", "promo"}}, 1, 0.1);
    app.advance(0.2);
    const std::vector<std::string> events = eventsStartingWith("CrossPromoNotification.NotificationReceived");
    // Drops the events that were there before this notice and compares the rest. The lower of the
    // two sizes bounds the start of the range, so a log that came out shorter gives a failed
    // comparison instead of an iterator past the end.
    EXPECT_EQ(std::vector<std::string>(events.begin() + static_cast<long>(std::min(before, events.size())), events.end()),
              (std::vector<std::string>{"CrossPromoNotification.NotificationReceived",
                                        "CrossPromoNotification.NotificationReceived.Redirecting"}));
    handler.handleReceivedNotificationWithUserInfo({{"dt", "promo"}, {"sp", true}, {"ti", "No link"}}, 0, 0.1);
    app.advance(0.2);
    ASSERT_NE(alertTitled("No link"), nullptr);
    app.answerAlert(0);
    app.advance(0.5);
    // The pop-ups of the table were declined, so the one yes in the log is the answer to the
    // notice without a link.
    EXPECT_EQ(eventsStartingWith("CrossPromoNotification.NotificationReceived.Popup.ClickedYes").size(), 1u);
    EXPECT_TRUE(opener.links().empty());
}

// The relay's waits are signed with credentials the cloud checks against its own clock: virtual
// time starts now.
class PromotionalPushes : public Promotions {
protected:
    // The base needs its options before the body of this constructor runs, so a lambda called on
    // the spot copies the served ones and changes the start time alone.
    PromotionalPushes() : Promotions([] {
        testsupport::AppHarness::Options o = served();
        o.startTime = platform::SystemClock().now();
        return o;
    }()) {}
};

// Follows a push the whole way: the command hands it to the cloud, the game's relay takes it over,
// and the notification handler turns it into a pop-up. The first half does so with the game
// running, the second with the push sent between two runs.
TEST_F(PromotionalPushes, APromotionalPushReachesTheRunningGameAndAClosedOneAtItsNextStart) {
    testsupport::TempDir folder;
    // Reads the token at the time of the call, so the running game must already have registered;
    // the checks below make sure of it before the first use.
    auto send = [&](const std::string& title) {
        const std::filesystem::path file = folder.path() / "promo.json";
        testsupport::writeFile(file, platform::Json{{"url", "https://games.example/push"}, {"sp", true}, {"ti", title},
                                                    {"msg", "A new race"}, {"bl", "Show me"}, {"br", "Not now"}}
                                         .dump());
        testsupport::CloudProcess::shared().command({"push", "--token", *delegate().pushNotificationToken, "--promo", file.string()});
    };
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.05);  // the progress, the push registration and its token: the relay starts
    ASSERT_TRUE(delegate().pushNotificationToken);
    ASSERT_TRUE(platform::PushRelay::shared().isRunning());
    // Read before sending, so that a delivery which arrives quickly still counts as new. The wait
    // that follows pumps the main loop because the push comes from another process, in real time.
    const int before = platform::PushRelay::shared().delivered();
    send("Pushed while playing");
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return platform::PushRelay::shared().delivered() > before; }));
    app.advance(0.2);  // the notification handler's delay
    ASSERT_NE(alertTitled("Pushed while playing"), nullptr);
    EXPECT_EQ(alertTitled("Pushed while playing")->buttonTitles(), (std::vector<std::string>{"Show me", "Not now"}));
    alertTitled("Pushed while playing")->clickButton(1);
    EXPECT_EQ(eventsStartingWith("CrossPromoNotification.NotificationReceived.Popup.ClickedNo").size(), 1u);

    // Sent while the game is closed: it waits at the relay and shows at the next start.
    const std::string token = *delegate().pushNotificationToken;
    ASSERT_TRUE(restart([&] {
        const std::filesystem::path file = folder.path() / "closed.json";
        testsupport::writeFile(file, R"({"url": "https://games.example/later", "sp": true, "ti": "Pushed while closed"})");
        testsupport::CloudProcess::shared().command({"push", "--token", token, "--promo", file.string()});
    }));
    // The relay's answer on the run loop (in real time), then the handler's delay on virtual time.
    testsupport::advanceUntil(app, [&] { return alertTitled("Pushed while closed") != nullptr; });
    ASSERT_NE(alertTitled("Pushed while closed"), nullptr);
    alertTitled("Pushed while closed")->clickButton(0);
    // The first push was declined, so this is the first link of the whole test. The payload is
    // sparse: it names no buttons, and index 0 still accepts.
    ASSERT_TRUE(opener.waitForLinks(1));
    EXPECT_EQ(opener.links()[0], "https://games.example/later&uid=" + ZulSecureUDID::identifier());
}

// A phone gets its pushes whether or not multiplayer registers again: a player who switched
// multiplayer off (here by the configuration) still gets promotional pushes in later runs.
TEST_F(PromotionalPushes, APromotionalPushReachesAPlayerWithoutMultiplayerInLaterRuns) {
    serveConfiguration({{"multiplayer_enabled_", false}});
    startAndLoad();
    ASSERT_FALSE(MultiplayerUtils::isMultiplayerModeAvailable());
    ASSERT_TRUE(delegate().pushNotificationToken) << "the first run registers";
    // Kept as a copy because the delegate of the next run has none. It is then the measure for the
    // relay, which must go on with this same token and not a new one.
    const std::string token = *delegate().pushNotificationToken;
    ASSERT_TRUE(restart());
    app.advance(0.2);
    ASSERT_FALSE(MultiplayerUtils::isMultiplayerModeAvailable());
    EXPECT_FALSE(delegate().pushNotificationToken) << "a run without multiplayer does not register again";
    ASSERT_TRUE(platform::PushRelay::shared().isRunning());
    EXPECT_EQ(platform::PushRelay::shared().token(), token);

    testsupport::TempDir folder;
    testsupport::writeFile(folder.path() / "promo.json", R"({"url": "https://games.example/solo", "sp": true, "ti": "For a solo player"})");
    testsupport::CloudProcess::shared().command({"push", "--token", token, "--promo", (folder.path() / "promo.json").string()});
    testsupport::advanceUntil(app, [&] { return alertTitled("For a solo player") != nullptr; });
    ASSERT_NE(alertTitled("For a solo player"), nullptr);
    // The waits were signed as this device's (registered with the token vending for it): the
    // cloud bound the token to this device, whose pushes no other device can take.
    const auto owner = testsupport::runPython(
        "import sqlite3, sys\n"
        "print(sqlite3.connect(sys.argv[1]).execute('SELECT device FROM push_tokens WHERE token = ?', "
        "(sys.argv[2],)).fetchone()[0], end='')\n",
        {(testsupport::CloudProcess::shared().dataDir() / "cloud.sqlite").string(), token});
    // Checked first because the script ends with an error when the table has no row for the token,
    // and its output then tells why. On success it prints the device without a line break, so the
    // text can be compared as it is; a device without an identifier gives "none" and a plain
    // mismatch.
    ASSERT_EQ(owner.exitCode, 0) << owner.output;
    EXPECT_EQ(owner.output, AmazonKeyChainWrapper::getUidForDevice().value_or("none"));
}

// --- Local notifications from the configuration ----------------------------------------------------------

TEST_F(Promotions, TheConfigurationsNotificationsWaitWhileTheGameIsAwayAndGoWhenItIsBack) {
    // The options leave the start time alone, so the game's clock begins at this default, and
    // dates reckoned from it are surely past or future. Of the three entries below, one is three
    // hours ahead and for this country, one is an hour past, and one is for another country; the
    // first alone may be scheduled.
    const double start = platform::HeadlessHost::kDefaultStartTime;
    const std::string here = platform::DeviceProfile::current().countryCode;
    platform::Json entries = platform::Json::array();
    entries.push_back({{"message", "The hills miss you"},
                       {"date", dateText(start + 3 * 3600)},
                       {"userInfo", {{"dt", "promo"}, {"url", "https://games.example/n"}}},
                       {"countries", platform::Json::array({here})}});
    entries.push_back({{"message", "Long gone"}, {"date", dateText(start - 3600)}});
    entries.push_back({{"message", "Elsewhere"}, {"date", dateText(start + 3600)}, {"countries", platform::Json::array({"ZZ"})}});
    serveConfiguration({{"LocalNotification", entries}});
    startAndLoad();
    // The configuration's notifications among those scheduled (the shell's reminders aside).
    auto ours = [](const std::string& body) { return body == "The hills miss you" || body == "Long gone" || body == "Elsewhere"; };
    auto bodies = [&] {
        std::vector<std::string> b;
        for (const auto& n : platform::LocalNotifications::shared().scheduled())
            if (ours(n.alertBody)) b.push_back(n.alertBody);
        return b;
    };
    app.advance(0.5);
    EXPECT_TRUE(bodies().empty()) << "nothing while the game is in front";
    // Each round leaves the game, looks at the schedule and the file, and comes back. Entries left
    // over from the first round would show as a second copy in the exact comparison of the next
    // one.
    for (int away = 0; away < 2; ++away) {  // leaving twice stacks no copies
        app.application().resignActive();
        app.advance(0.1);
        ASSERT_EQ(bodies(), std::vector<std::string>{"The hills miss you"});
        platform::LocalNotification n;
        for (const auto& s : platform::LocalNotifications::shared().scheduled())
            if (s.alertBody == "The hills miss you") n = s;
        EXPECT_EQ(n.alertAction, "Play");
        EXPECT_EQ(n.badgeNumber, 1);
        // Three hours are 10800 seconds. The date went through a text with whole seconds and back,
        // so this narrow tolerance also relies on a start time without a fraction.
        EXPECT_NEAR(n.fireDate, start + 3 * 3600, 1e-6);
        EXPECT_EQ(n.userInfo.value("url", ""), "https://games.example/n");
        // In the profile's file, as the next run reads it.
        app.advance(0.01);
        bool whole = false;
        const auto kept = platform::readLocalNotifications(
            testsupport::readFile(platform::LocalNotifications::shared().file()), &whole);
        ASSERT_TRUE(whole);
        std::vector<std::string> inFile;
        for (const auto& k : kept)
            if (ours(k.alertBody)) inFile.push_back(k.alertBody);
        EXPECT_EQ(inFile, std::vector<std::string>{"The hills miss you"});
        app.application().becomeActive();
        // Looks at the full schedule and not just at the bodies filtered above, because coming
        // back must clear the shell's own reminders too.
        EXPECT_TRUE(platform::LocalNotifications::shared().scheduled().empty()) << "the reminders too";
        EXPECT_EQ(app.application().iconBadgeNumber(), 0);
    }
}

TEST_F(Promotions, OneThatCameDueWhileTheGameWasClosedOpensItWithItsPayload) {
    // Written before the first start, so the game finds it as if an earlier run had left it. The
    // fire date of 1.0 lies far before the clock of this run, which makes the notice one that came
    // due while the game was closed.
    testsupport::writeFile(app.profileDir() / "Library" / "notifications.json",
                           R"({"notifications":[{"alertBody":"A new game from us","alertAction":"Play","fireDate":1.0,
                               "badgeNumber":1,"userInfo":{"dt":"promo","url":"https://games.example/m","sp":true,
                               "ti":"Missed promotion"}}]})");
    ASSERT_TRUE(app.start(delegate()));
    EXPECT_EQ(shownOnDesktop, std::vector<std::string>{"A new game from us"});
    app.advance(0.5);
    // Exactly one, so the missed notice is not handed over twice. Its state is 1, as for a notice
    // the player opened, and since the payload has "sp" it leads to the pop-up with its own title
    // instead of straight to the link.
    ASSERT_EQ(NotificationHandler::sharedInstance().handled.size(), 1u);
    EXPECT_EQ(NotificationHandler::sharedInstance().handled[0].currentApplicationState, 1) << "opened from it";
    ASSERT_NE(alertTitled("Missed promotion"), nullptr);
}

TEST_F(Promotions, TheSectionsEntriesKeepWhatAppliesHere) {
    ASSERT_TRUE(app.start(delegate()));
    app.advance(0.2);
    // Changes a copy of the profile and then makes it the current one, so the country and time
    // zone tests below do not depend on the machine they run on.
    platform::DeviceProfile device = platform::DeviceProfile::current();
    device.countryCode = "PT";
    device.timeZone = "Asia/Tokyo";  // 9 hours ahead of GMT, no summer time
    platform::DeviceProfile::setCurrent(device);
    // The entry meant for players with push disabled must fall away, and that shows something only
    // if push is registered here before the section is read.
    platform::PushRegistration::registerForRemoteNotificationTypes(7);
    app.advance(0.1);
    const platform::Json section = platform::Json::array({
        {{"message", "gmt"}, {"date", "2030/05/01 10:00:00"}},
        {{"message", "local"}, {"date", "2030/05/01 10:00:00"}, {"useLocalTimeZone", true}, {"buttonMessage", "Go"}},
        {{"message", "gmt"}, {"date", "2030/05/01 10:00:05"}},  // 5 s from the first: the same
        {{"message", "gmt"}, {"date", "2030/05/01 10:00:10"}},  // 10 s: another
        {{"message", "fr"}, {"date", "2030/05/01 10:00:00"}, {"countries", {"FR"}}},
        {{"message", "pt"}, {"date", "2030/05/01 10:00:00"}, {"countries", {"FR", "PT"}}},
        {{"message", "anywhere"}, {"date", "2030/05/01 10:00:00"}, {"countries", platform::Json::array()}},
        {{"message", "no push"}, {"date", "2030/05/01 10:00:00"}, {"onlyForDisabledPush", true}},
        {{"message", ""}, {"date", "2030/05/01 10:00:00"}},
        platform::Json::object({{"message", "no date"}}),
        {{"message", "bad date"}, {"date", "2030-05-01 10:00"}},
        "not an object",
    });
    QVOLocalNotificationAsPushModule module;
    module.setValues(section, "LocalNotification");
    std::vector<std::string> messages;
    // The order of the section is kept. Of the three entries called "gmt" two remain: the one 5
    // seconds after the first is taken as the same notice, the one at 10 seconds is not. "local"
    // has the same clock text as the first but counts as a notice of its own. An empty list of
    // countries means no limit.
    for (const auto& unit : module.localNotificationsToSchedule()) messages.push_back(unit.message);
    EXPECT_EQ(messages, (std::vector<std::string>{"gmt", "local", "gmt", "pt", "anywhere"}));
    const auto& units = module.localNotificationsToSchedule();
    const double gmtTen = platform::referenceFromLocal(2030, 5, 1, 10, 0, 0, "UTC");
    EXPECT_EQ(units[0].dateToSend, gmtTen);
    // Ten o'clock in Tokyo is one o'clock GMT, so this moment lies 9 times 3600 seconds before the
    // first one, although both entries carry the same text.
    EXPECT_EQ(units[1].dateToSend, gmtTen - 9 * 3600) << "ten o'clock in Tokyo";
    EXPECT_EQ(units[0].buttonMessage, "Play");
    EXPECT_EQ(units[1].buttonMessage, "Go");
    // One object alone is a section too; anything else empties the list.
    module.setValues(section[0], "LocalNotification");
    EXPECT_EQ(module.localNotificationsToSchedule().size(), 1u);
    // New values replace the old list rather than adding to it: it went from five entries to one
    // with the single object, and a text now leaves none.
    module.setValues("text", "LocalNotification");
    EXPECT_TRUE(module.localNotificationsToSchedule().empty());
}

}  // namespace
