// The ad networks' stand-in against a real vantoro-cloud: ads loaded with their creatives kept
// under a digest of their address, no fill, a service that is away or too slow, answers that
// are refused; the full-screen ad's click, close, Esc and a video's countdown; networks that
// keep an ad per location and hold their listener only while its ad is up; banners that load
// the size that fits them and open their link or their ad when tapped; and the link opener,
// which takes only the allowed schemes and passes the link untouched, without a shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/encoding.h"
#include "platform/data/json.h"
#include "platform/device/settings.h"
#include "platform/ads/ad_banner_view.h"
#include "platform/ads/ad_client.h"
#include "platform/ads/ad_screen.h"
#include "platform/ads/interstitial_network.h"
#include "platform/services/url_opener.h"
#include "platform/storage/profile.h"
#include "platform/ui/label.h"
#include "platform/ui/screen_metrics.h"
#include "platform/ui/window.h"
#include "support/cloud_process.h"
#include "support/link_opener.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace {

using platform::AdClient;
using platform::AdKind;
using platform::AdLoadResult;
using platform::Json;

// Two kinds of time meet here. Countdowns and refreshes run on the manual clock and are driven
// with loop.advance(), while the cloud is a real process whose answers are awaited by pumping the
// loop.
class Ads : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock and the loop are put in place before the window and before any ad is asked
        // for, so that what is created later finds them.
        platform::Clock::setShared(&clock);
        platform::RunLoop::setMain(&loop);
        // The tests count on this 480x320 screen: the ad size they expect and the place where they
        // tap the close button both follow from it.
        platform::ScreenMetrics::setCurrent({platform::Idiom::Phone, {480, 320}, 1});
        window = std::make_unique<platform::Window>();
        window->makeCurrent();
        // The profile and the service address belong to the whole process, so the old values are
        // kept here, before they are replaced, for TearDown to put back.
        previousProfile = platform::Profile::shared().root();
        platform::Profile::setShared(profile.path());
        previousService = platform::Settings::shared().string("adServiceURL");
        platform::Settings::shared().setString("adServiceURL", cloud.url());
    }
    void TearDown() override {
        // The order matters. Loads still under way finish first and the loop then gets to run what
        // they left behind, while the window, the profile and the clock still exist. Only after
        // that are the shared pointers cleared, since the objects behind them are members that die
        // with the fixture.
        AdClient::shared().waitUntilIdle();
        loop.advance(5);
        window.reset();
        platform::Settings::shared().setString("adServiceURL", previousService);
        platform::Profile::setShared(previousProfile);
        platform::RunLoop::setMain(nullptr);
        platform::Clock::setShared(nullptr);
        platform::ScreenMetrics::setCurrent({});
    }

    // Turns the asynchronous load into a plain call: the callback fills `result` while the main
    // loop is pumped. If no answer comes in time, the expectation fails and the caller gets a
    // default result, not an empty optional to trip over.
    AdLoadResult load(const platform::AdRequest& request) {
        std::optional<AdLoadResult> result;
        AdClient::shared().load(request, [&](AdLoadResult r) { result = std::move(r); });
        EXPECT_TRUE(testsupport::pumpMainLoopUntil([&] { return result.has_value(); }));
        return result.value_or(AdLoadResult{});
    }
    static platform::AdRequest interstitial(const std::string& provider, const std::string& location = "GameOver") {
        platform::AdRequest r;
        r.provider = provider;
        r.kind = AdKind::Interstitial;
        r.location = location;
        return r;
    }
    // The reports the cloud kept for the ad of `id`, sorted (they travel apart, so they may
    // arrive in any order), once there are `count` of them.
    std::vector<std::string> reports(const std::string& id, size_t count) {
        std::vector<std::string> events;
        // Reports travel on their own: they come in a moment later.
        testsupport::waitUntil([&] {
            // Runs the loop on each poll, so that work waiting on the main loop can go on while
            // the test waits.
            loop.runOnce();
            // A reply that can't be parsed becomes an empty Json, so that poll finds no reports
            // and the next one asks again.
            const Json ads = platform::parseJson(cloud.command({"ads"})).value_or(Json());
            // Each poll reads the whole list afresh; without the clear, one report seen in two
            // polls would count as two.
            events.clear();
            for (const Json& served : ads["served"])
                if (served["id"] == id)
                    for (const Json& r : served["reports"]) events.push_back(r["event"]);
            // "At least" and not "exactly": a surplus report also ends the wait and then shows up
            // in the caller's comparison.
            return events.size() >= count;
        });
        // The outcome of the wait isn't checked here. If it ran out, the caller's comparison fails
        // and prints the reports that did arrive.
        std::sort(events.begin(), events.end());
        return events;
    }

    testsupport::CloudProcess cloud;
    testsupport::TempDir profile;
    std::filesystem::path previousProfile;
    std::string previousService;
    // The loop is built on the clock, so the clock has to be declared before it; members are
    // constructed in this order and destroyed in reverse.
    platform::ManualClock clock{1000.0};
    platform::RunLoop loop{clock};
    std::unique_ptr<platform::Window> window;
    testsupport::LogCapture log;
};

TEST_F(Ads, AnAdComesWithItsCreativeKeptUnderTheDigestOfItsAddress) {
    const AdLoadResult first = load(interstitial("chartboost"));
    ASSERT_TRUE(first.filled()) << first.reason;
    const platform::Ad& ad = *first.ad;
    EXPECT_EQ(ad.provider, "chartboost");
    EXPECT_EQ(ad.location, "GameOver");
    EXPECT_EQ(ad.size, (platform::Size{480, 320}));
    ASSERT_TRUE(ad.picture);
    // The creative is 960 pixels wide for an ad 480 wide, twice its size. The end of the test
    // relies on this width being different from 1.
    EXPECT_EQ(ad.picture->width, 960);
    const std::string creativeURL = cloud.url("/ads/v1/creatives/" + ad.campaign + "-interstitial.png");
    // The digest covers the whole address, host and port included, so the same path on another
    // service gets a file of its own.
    const std::filesystem::path kept = AdClient::cacheFile(creativeURL);
    EXPECT_EQ(kept, profile.path() / "Library" / "Caches" / "Ads" /
                        (platform::hexEncode(platform::sha256(creativeURL)) + ".png"));
    ASSERT_TRUE(std::filesystem::exists(kept));

    // The kept file is what the next ad of that campaign shows: put a 1x1 picture in its place.
    platform::Image dot;
    // One pixel of four bytes is a complete picture here, and its width of 1 can't be mistaken for
    // the real creative's 960.
    dot.width = dot.height = 1;
    dot.pixels = {255, 0, 0, 255};
    testsupport::writeFile(kept, platform::encodePng(dot));
    // The campaigns take turns: the first load got one, these three get the others, and the fifth
    // load comes round to the first again.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(load(interstitial("chartboost")).filled());  // the other campaigns
    const AdLoadResult again = load(interstitial("chartboost"));
    ASSERT_TRUE(again.filled());
    EXPECT_EQ(again.ad->campaign, ad.campaign);
    // A width of 1 shows that the picture was read from the kept file; a fresh download would have
    // given 960.
    EXPECT_EQ(again.ad->picture->width, 1);
}

TEST_F(Ads, NoFillAServiceAwayOrTooSlowAndRefusedAnswersEndInNoAd) {
    // The two ways of getting no ad are kept apart: a network that answers without an ad ends in
    // NoFill, one that gives no usable answer in Failed.
    cloud.command({"ads-provider", "applovin", "--fill-rate", "0"});
    EXPECT_EQ(load(interstitial("applovin")).outcome, AdLoadResult::Outcome::NoFill);

    // The numbers are chosen to tell giving up from waiting: the cloud answers after 4 s, the
    // client may wait 1 s, and the check allows 3 s. Giving up passes, sitting out the answer
    // doesn't.
    cloud.command({"ads-provider", "heyzap", "--answer-delay", "4"});
    testsupport::TempDir settings;
    testsupport::writeFile(settings / "s.json", R"({"adRequestTimeoutSeconds": 1})");
    ASSERT_TRUE(platform::Settings::shared().loadFile(settings / "s.json"));
    // Measured on the real clock, because the cloud's delay passes in real time and the fixture's
    // manual clock knows nothing of it.
    const auto start = std::chrono::steady_clock::now();
    const AdLoadResult slow = load(interstitial("heyzap"));
    EXPECT_EQ(slow.outcome, AdLoadResult::Outcome::Failed);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 3.0)
        << "a network that does not answer is given up";
    // The settings are shared, so the 1 s limit is raised again before anything else is loaded.
    testsupport::writeFile(settings / "s.json", R"({"adRequestTimeoutSeconds": 8})");
    ASSERT_TRUE(platform::Settings::shared().loadFile(settings / "s.json"));

    // A service away: nobody listens on port 1 (a stopped cloud's port can be taken at once by
    // another test program's).
    platform::Settings::shared().setString("adServiceURL", "http://127.0.0.1:1");
    EXPECT_EQ(load(interstitial("chartboost")).outcome, AdLoadResult::Outcome::Failed);
}

TEST_F(Ads, AnswersThatAreNotAnAdAreRefused) {
    const platform::AdRequest request = interstitial("chartboost");
    // The first two rows are good answers, one with a path on the service and one with a full
    // address. The next five each spoil one thing: the scheme, the path, the missing id, a width
    // of zero and a width of 1e9. The last three have a fill of the wrong type, a plain refusal
    // and no object at all.
    const struct {
        const char* answer;
        bool accepted;
    } cases[] = {
        {R"({"fill": true, "id": "a", "creative": "/ads/v1/creatives/x.png", "width": 480, "height": 320})", true},
        {R"({"fill": true, "id": "a", "creative": "https://cdn.example/x.png", "width": 480, "height": 320})", true},
        {R"({"fill": true, "id": "a", "creative": "file:///etc/passwd", "width": 480, "height": 320})", false},
        {R"({"fill": true, "id": "a", "creative": "../../cloud.sqlite", "width": 480, "height": 320})", false},
        {R"({"fill": true, "creative": "/x.png", "width": 480, "height": 320})", false},
        {R"({"fill": true, "id": "a", "creative": "/x.png", "width": 0, "height": 320})", false},
        {R"({"fill": true, "id": "a", "creative": "/x.png", "width": 1e9, "height": 320})", false},
        {R"({"fill": "yes"})", false},
        {R"({"fill": false})", false},
        {"[1, 2]", false},
    };
    for (const auto& c : cases) {
        std::string url, why;
        const auto ad = AdClient::parseAnswer(c.answer, request, &url, &why);
        EXPECT_EQ(ad.has_value(), c.accepted) << c.answer << " " << why;
        // The first row gives only the path "/ads/v1/creatives/x.png", so an address starting with
        // "http" shows that the path was completed with the service's own address.
        if (ad) {
            EXPECT_TRUE(url.starts_with("http")) << url;
        }
    }
    // "No fill" is a proper answer and not a broken one, so it has to give this exact reason.
    std::string url, why;
    EXPECT_FALSE(AdClient::parseAnswer(R"({"fill": false})", request, &url, &why));
    EXPECT_EQ(why, "no fill");
}

TEST_F(Ads, TheFullScreenAdReportsItsImpressionClickAndCloseAndOpensItsLink) {
    // In place before the first tap, so that the link is caught by the test's opener.
    testsupport::LinkOpener opener;
    std::vector<std::string> calls;
    const auto show = [&] {
        const AdLoadResult loaded = load(interstitial("chartboost", "LevelCleared"));
        EXPECT_TRUE(loaded.filled());
        platform::AdScreen::Callbacks callbacks;
        callbacks.displayed = [&] { calls.push_back("displayed"); };
        callbacks.clicked = [&] { calls.push_back("clicked"); };
        // The flag tells who ended the ad: "closed" stands for the player, "hidden" for an ad that
        // went by itself, as it does after a click.
        callbacks.hidden = [&](bool byPlayer) { calls.push_back(byPlayer ? "closed" : "hidden"); };
        auto screen = platform::AdScreen::present(loaded.ad, std::move(callbacks));
        EXPECT_TRUE(screen);
        return screen;
    };
    auto clicked = show();
    // The ad reports that it is displayed from the main loop and not from within present(), so the
    // loop has to turn once before the call is seen.
    loop.runOnce();
    EXPECT_EQ(calls, std::vector<std::string>{"displayed"});
    // The views get their places from the layout, and without them the tap would have nothing to
    // hit.
    window->layoutIfNeeded();
    window->tap(window->bounds().center());  // on the creative
    EXPECT_EQ(calls, (std::vector<std::string>{"displayed", "clicked", "hidden"}));
    EXPECT_TRUE(window->subviews().empty());
    ASSERT_TRUE(opener.waitForLinks(1));
    EXPECT_EQ(opener.links()[0], clicked->ad().link);
    // A click takes the ad away without a "dismiss" report; that one belongs to an ad the player
    // closed, as below.
    EXPECT_EQ(reports(clicked->ad().id, 2), (std::vector<std::string>{"click", "impression"}));

    calls.clear();
    // The loop is not run between showing and tapping this time, so the "displayed" call is still
    // outstanding when the ad is closed and must not come after all.
    auto closed = show();
    window->layoutIfNeeded();
    // 26 points in from the right edge and 26 down from the top, which is (454, 26) on the 480
    // wide screen.
    window->tap({480 - 26, 26});  // the close button
    EXPECT_EQ(calls, std::vector<std::string>{"closed"}) << "closed before it was told displayed";
    EXPECT_EQ(reports(closed->ad().id, 2), (std::vector<std::string>{"dismiss", "impression"}));

    calls.clear();
    // The returned screen is dropped at once, and the ad still stays up until the back action
    // closes it.
    show();
    EXPECT_TRUE(window->backAction());
    EXPECT_EQ(calls, std::vector<std::string>{"closed"}) << "Esc closes it";
    // Still one link, the one from the click: neither way of closing the ad opens anything.
    EXPECT_EQ(opener.links().size(), 1u);
}

// Both rounds play 6 s of the 15, which leaves 9 on the countdown. Stopping there is 6 / 15 = 40
// percent. The other round goes on for 9.5 s to 15.5 s, just past the end, and counts as fully
// watched.
TEST_F(Ads, AVideoCountsDownAndEndsWatchedOnlyWhenItRanToTheEnd) {
    for (const bool toTheEnd : {true, false}) {
        platform::AdRequest request;
        request.provider = "applovin";
        request.kind = AdKind::Video;
        const AdLoadResult loaded = load(request);
        ASSERT_TRUE(loaded.filled());
        ASSERT_EQ(loaded.ad->duration, 15);
        std::vector<std::string> calls;
        platform::AdScreen::Callbacks callbacks;
        // The percentage is rounded to a whole number, so the comparison doesn't depend on
        // floating-point remainders.
        callbacks.playbackEnded = [&](double percent, bool fully) {
            calls.push_back((fully ? "watched " : "stopped ") + std::to_string(std::lround(percent)));
        };
        callbacks.hidden = [&](bool byPlayer) { calls.push_back(byPlayer ? "closed" : "hidden"); };
        auto screen = platform::AdScreen::present(loaded.ad, std::move(callbacks));
        // The cast gives null both when the outlet is missing and when it isn't a label, so the
        // ASSERT below covers the two.
        auto* countdown = dynamic_cast<platform::Label*>(screen->viewWithOutlet("adCountdown"));
        ASSERT_NE(countdown, nullptr);
        EXPECT_EQ(countdown->text(), "15");
        loop.advance(6);
        EXPECT_EQ(countdown->text(), "9");
        if (toTheEnd) {
            loop.advance(9.5);
            EXPECT_EQ(calls, std::vector<std::string>{"watched 100"});
            // A video that has ended stays up until it is closed, and closing it then doesn't
            // report the playback a second time.
            screen->close();
            EXPECT_EQ(calls, (std::vector<std::string>{"watched 100", "closed"}));
            EXPECT_EQ(reports(loaded.ad->id, 3), (std::vector<std::string>{"complete", "dismiss", "impression"}));
        } else {
            screen->close();
            // Closing early reports the playback first and the closing after it.
            EXPECT_EQ(calls, (std::vector<std::string>{"stopped 40", "closed"}));
        }
    }
}

// A listener that writes down the network's calls.
struct Journal : platform::InterstitialNetwork::Listener {
    // One list for all the calls, so that their order can be checked as well; each entry ends with
    // the location it was for.
    std::vector<std::string> calls;
    void didCacheInterstitial(const std::string& l) override { calls.push_back("cached " + l); }
    void didFailToLoadInterstitial(const std::string& l) override { calls.push_back("failed " + l); }
    void didDisplayInterstitial(const std::string& l) override { calls.push_back("displayed " + l); }
    void didClickInterstitial(const std::string& l) override { calls.push_back("clicked " + l); }
    void didCloseInterstitial(const std::string& l) override { calls.push_back("closed " + l); }
    void didDismissInterstitial(const std::string& l) override { calls.push_back("dismissed " + l); }
};

TEST_F(Ads, ANetworkKeepsAnAdPerLocationAndItsListenerOnlyWhileAnAdIsUp) {
    platform::InterstitialNetwork network("chartboost");
    auto journal = std::make_shared<Journal>();
    network.setListener(journal);
    network.cacheInterstitial("GameOver");
    // The request made before startSession() is dropped and not kept for later, which is why the
    // same location is asked for again below.
    EXPECT_FALSE(network.isLoading("GameOver")) << "nothing loads before the session starts";
    network.startSession("0123");
    network.cacheInterstitial("GameOver");
    network.cacheInterstitial("GameOver");  // one load a location
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return !network.isLoading("GameOver"); }));
    // A single "cached" entry for two requests: the second found the location already loading and
    // started nothing.
    EXPECT_EQ(journal->calls, std::vector<std::string>{"cached GameOver"});
    EXPECT_FALSE(network.hasCachedInterstitial("LevelCleared"));
    // Ads are kept by location: the one loaded for "GameOver" doesn't serve "LevelCleared".
    EXPECT_FALSE(network.showInterstitial("LevelCleared"));

    ASSERT_TRUE(network.showInterstitial("GameOver"));
    // Showing an ad uses it up, so the location is empty from this moment and not only once the ad
    // closes.
    EXPECT_FALSE(network.hasCachedInterstitial("GameOver"));
    // A weak pointer watches the journal without keeping it alive.
    std::weak_ptr<Journal> alive = journal;
    journal.reset();  // its owner lets go while the ad is up
    // The test has let go of its own pointer, so what keeps the journal alive here is the network,
    // for as long as the ad is up.
    ASSERT_FALSE(alive.expired());
    loop.runOnce();
    network.adOnScreen()->close();
    // Closing the ad ends the network's hold, and with no other owner left the journal goes at
    // once.
    EXPECT_TRUE(alive.expired());

    // A listener that went is not called.
    auto gone = std::make_shared<Journal>();
    network.setListener(gone);
    network.cacheInterstitial("LevelCleared");
    gone.reset();
    // The load goes on without its listener: the ad still arrives and is kept for the location.
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return !network.isLoading("LevelCleared"); }));
    EXPECT_TRUE(network.hasCachedInterstitial("LevelCleared"));
}

// A banner delegate that writes down the banner's calls and answers the action as told.
struct BannerJournal : platform::AdBannerView::Delegate {
    std::vector<std::string> calls;
    // The answer to bannerActionShouldBegin. Setting it to false lets a test see that a tap is
    // asked about and then goes no further.
    bool allow = true;
    void bannerDidLoad(platform::AdBannerView&) override { calls.push_back("loaded"); }
    void bannerDidFail(platform::AdBannerView&, const std::string&) override { calls.push_back("failed"); }
    // `leaves` is true when the action would take the player out to a link, as with "admob" below,
    // and false when the ad opens over the game, as with "iads".
    bool bannerActionShouldBegin(platform::AdBannerView&, bool leaves) override {
        calls.push_back(leaves ? "action leaving" : "action");
        return allow;
    }
    void bannerWillLeaveApplication(platform::AdBannerView&) override { calls.push_back("leaves"); }
    void bannerWillPresentScreen(platform::AdBannerView&) override { calls.push_back("presents"); }
    void bannerDidDismissScreen(platform::AdBannerView&) override { calls.push_back("dismissed"); }
};

TEST_F(Ads, BannersLoadTheSizeThatFitsAndOpenTheirLinkOrTheirAdWhenTapped) {
    // The frame gets the widest standard size that fits: 480x60 takes 468x60 and 1024x90 takes
    // 728x90. A frame too small for them all, such as 200x30, still gets 320x50.
    const struct {
        platform::Size frame, size;
    } sizes[] = {{{320, 50}, {320, 50}}, {{480, 60}, {468, 60}}, {{1024, 90}, {728, 90}}, {{200, 30}, {320, 50}}};
    for (const auto& s : sizes) EXPECT_EQ(platform::AdBannerView::standardSizeFitting(s.frame), s.size);

    testsupport::LinkOpener opener;
    for (const std::string provider : {"admob", "iads"}) {
        SCOPED_TRACE(provider);
        // The banner sits in a holder of its own, so the window has one subview for it; a second
        // one can then only be the ad opened on top.
        auto holder = std::make_shared<platform::View>(window->bounds());
        window->addSubview(holder);
        auto banner = std::make_shared<platform::AdBannerView>(provider, platform::Rect{80, 270, 468, 60});
        holder->addSubview(banner);
        BannerJournal journal;
        banner->setDelegate(&journal);
        banner->loadRequest();
        ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return !banner->isLoading(); }));
        ASSERT_TRUE(banner->isBannerLoaded());
        EXPECT_EQ(banner->ad()->size, (platform::Size{468, 60}));
        // The first tap is refused and the second allowed. The journal shows two questions but
        // only one "leaves" or "presents", so a refusal stops the action after asking.
        journal.allow = false;
        banner->tapped();
        journal.allow = true;
        banner->tapped();
        if (provider == "admob") {
            EXPECT_EQ(journal.calls, (std::vector<std::string>{"loaded", "action leaving", "action leaving", "leaves"}));
            ASSERT_TRUE(opener.waitForLinks(1));
            EXPECT_EQ(opener.links().back(), banner->ad()->link);
        } else {
            EXPECT_EQ(journal.calls, (std::vector<std::string>{"loaded", "action", "action", "presents"}));
            ASSERT_EQ(window->subviews().size(), 2u) << "the ad opened over the game";
            // The ad opened over the game closes with the back action, and the banner passes this
            // on to its delegate.
            EXPECT_TRUE(window->backAction());
            EXPECT_EQ(journal.calls.back(), "dismissed");
        }
        // One click for two taps: the refused one isn't reported. Only "iads" has a "dismiss",
        // because "admob" opened a link and had no screen to close.
        const std::vector<std::string> expected =
            provider == "admob" ? std::vector<std::string>{"click", "impression"}
                                : std::vector<std::string>{"click", "dismiss", "impression"};
        EXPECT_EQ(reports(banner->ad()->id, expected.size()), expected);
        // Clears the window for the next provider, whose check counts exactly two subviews.
        window->removeSubview(holder.get());
    }

    // No ad: the banner says so, and it asks again once the refresh comes while it is shown.
    cloud.command({"ads-provider", "mopub", "--fill-rate", "0"});
    auto banner = std::make_shared<platform::AdBannerView>("mopub", platform::Rect{0, 0, 320, 50});
    window->addSubview(banner);
    BannerJournal journal;
    banner->setDelegate(&journal);
    banner->loadRequest();
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return !banner->isLoading(); }));
    EXPECT_EQ(journal.calls, std::vector<std::string>{"failed"});
    // 61 s on the manual clock is enough for one refresh and too short for two, so the count goes
    // from 1 to 2.
    loop.advance(61);
    EXPECT_EQ(banner->requestsMade(), 2);
    banner->setHidden(true);
    // The second request is allowed to finish first. Otherwise a request still under way, and not
    // the hidden banner, could be why no third one is made.
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return !banner->isLoading(); }));
    loop.advance(61);
    EXPECT_EQ(banner->requestsMade(), 2) << "a hidden banner asks for nothing";
    window->removeSubview(banner.get());
}

TEST(UrlOpener, OpensOnlyAllowedSchemesAndPassesTheLinkWithoutAShell) {
    testsupport::LinkOpener opener;
    testsupport::TempDir dir;
    const std::vector<std::string> schemes = {"http", "https", "itms-apps"};
    // A shell would split this link at the semicolon and run the touch, or replace the $(id).
    // Handed over as one plain argument, it stays a link.
    const std::string tricky = "https://example.com/?a=1;touch " + (dir / "made").string() + "&b=$(id)";
    const struct {
        std::string link;
        bool opened;
    } cases[] = {
        {"https://127.0.0.1:8080/ads/v1/pages/super-penguin", true},
        {"HTTP://example.com/", true},
        {"itms-apps://itunes.apple.com/app/id000000000", true},
        {tricky, true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"vantoro://newgame?id=1", false},
        {"-https://example.com", false},
        {"", false},
    };
    // Counts the links that should reach the opener, four in this table, so that the wait below
    // knows when all of them are in.
    size_t expected = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(platform::UrlOpener::open(c.link, schemes), c.opened) << c.link;
        if (c.opened) ++expected;
    }
    ASSERT_TRUE(opener.waitForLinks(expected));
    // The openers run side by side: the links come in any order.
    const auto links = opener.links();
    // The search compares whole strings, so a link that was cut, quoted or expanded on the way
    // would not be found.
    EXPECT_NE(std::find(links.begin(), links.end(), tricky), links.end()) << "the tricky link came whole";
    // Checked only after the links have arrived: by then a command hidden in the link would have
    // had its chance to run and leave the file.
    EXPECT_FALSE(std::filesystem::exists(dir / "made"));
    EXPECT_EQ(platform::UrlOpener::schemeOf("Itms-Apps://x"), "itms-apps");
}

}  // namespace
