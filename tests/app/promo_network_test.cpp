// The maker's promo network against a real vantoro-cloud: a campaign document with three
// campaigns chosen by version, country and budget, their images fetched into the file cache
// once, the full-screen pop-up and its buttons, the campaign file read back by Python's
// plistlib, and the random choice by relevance.
#include "platform/core/notification_center.h"
#include "platform/core/random.h"
#include "platform/device/device_profile.h"
#include "platform/gfx/image.h"
#include "platform/ui/button.h"
#include "services/promo/PromoRemoteConfig.h"
#include "services/promo/ZulPromoBannerView.h"
#include "services/promo/ZulPromoController.h"
#include "services/promo/ZulPromoViewController.h"
#include "shell_fixture.h"
#include "support/cloud_process.h"
#include "support/link_opener.h"
#include "support/python.h"

namespace {

using shelltest::ShellTest;

// Runs while the fixture is being constructed, so the shared cloud process is asked for its
// address before SetUp asserts that it is running.
testsupport::AppHarness::Options servedFromNetwork() {
    testsupport::AppHarness::Options o;
    o.fileServerURL = testsupport::CloudProcess::shared().url();
    return o;
}

// A 4 by 4 opaque picture in one shade of red: 16 pixels of four bytes each, 64 bytes before
// encoding. The same bytes serve as a file to upload and as input for decodePng.
std::string png(std::uint8_t red) {
    platform::Image image;
    image.width = image.height = 4;
    for (int i = 0; i < 16; ++i) image.pixels.insert(image.pixels.end(), {red, 0, 0, 255});
    return platform::encodePng(image);
}

// Each test starts with a running app, a device fixed to Portugal and version 2.9, and a new promo
// controller pointed at the cloud process. State that has to outlive a controller must be on disk,
// since fresh() replaces both the controller and the remote configuration.
class PromoNetwork : public ShellTest {
protected:
    PromoNetwork() : ShellTest(servedFromNetwork()) {}
    void SetUp() override {
        ASSERT_TRUE(testsupport::CloudProcess::shared().running());
        ShellTest::SetUp();
        ASSERT_TRUE(app.start(delegate()));
        app.advance(0.2);
        // Only the country and the version are changed on a copy of the current profile; the copy
        // has no effect until setCurrent. Campaign countries and minimum versions are judged
        // against these two values, so they are set before fresh() builds the controller.
        device = platform::DeviceProfile::current();
        device.countryCode = "PT";
        device.shortVersion = "2.9";
        platform::DeviceProfile::setCurrent(device);
        // The callback captures the fixture, so the token is kept for TearDown to remove it before
        // the fixture goes away.
        imagesToken = platform::NotificationCenter::shared().addObserver(
            kAllImagesReceived, [this](const platform::Notification&) { ++imagesReceived; });
        fresh();
    }
    void TearDown() override {
        platform::NotificationCenter::shared().removeObserver(imagesToken);
        // The controller and its configuration are dropped before the base class takes down the
        // app they ran in.
        ZulPromoController::setInstance(nullptr);
        PromoRemoteConfig::resetForTests();
        ShellTest::TearDown();
    }
    // A new run's controller over the same profile.
    ZulPromoController& fresh() {
        // Configuration and controller are replaced together, so nothing held in memory passes
        // into the new run. A reference to the earlier controller must not be used after this
        // call.
        PromoRemoteConfig::resetForTests();
        ZulPromoController::setInstance(std::make_unique<ZulPromoController>());
        ZulPromoController& promo = ZulPromoController::instance();
        promo.setConfigURL(testsupport::CloudProcess::shared().url("/vantoro/campaigns.json"));
        promo.start();
        return promo;
    }
    // Keeps the order of the list, so comparisons with the result check order as well as
    // membership.
    static std::vector<std::string> ids(const std::vector<std::shared_ptr<Campaign>>& campaigns) {
        std::vector<std::string> out;
        for (const auto& c : campaigns) out.push_back(c->campaignId);
        return out;
    }

    platform::DeviceProfile device;
    unsigned long long imagesToken = 0;
    int imagesReceived = 0;
};

TEST_F(PromoNetwork, ServedCampaignsAreChosenByVersionCountryAndBudgetWithImagesCachedOnce) {
    // Each entry tests one rule: "run" passes them all, "fly" asks for a newer version and "ski"
    // for another country. Version 2.10 against 2.9 shows that parts are compared as numbers;
    // compared as text, 2.10 would sort below 2.9 and "fly" would be active.
    const platform::Json document = {
        {"campaigns", platform::Json::array({
                          {{"id", "run"}, {"image", "run.png"}, {"type", "interstitial"}, {"app_id", "101"},
                           {"relevance", 1}, {"count", 2}, {"active", true}, {"min_version", "2.9"},
                           {"country", platform::Json::array({"PT", "BR"})}},
                          {{"id", "fly"}, {"image", "fly.png"}, {"type", "interstitial"}, {"app_id", "102"},
                           {"relevance", 3}, {"count", 0}, {"active", true}, {"min_version", "2.10"}},
                          {{"id", "ski"}, {"image", "ski.png"}, {"type", "interstitial"}, {"app_id", "103"},
                           {"relevance", 5}, {"count", 0}, {"active", true}, {"country", platform::Json::array({"FR"})}},
                      })}};
    ASSERT_TRUE(testsupport::CloudProcess::shared().putFile("/vantoro/campaigns.json", document.dump()));
    // The document gives only a file name; the served path is built from the campaign's id, as in
    // /vantoro/mkt/run/iphone/run.png.
    for (const char* id : {"run", "fly", "ski"})
        ASSERT_TRUE(testsupport::CloudProcess::shared().putFile(std::string("/vantoro/mkt/") + id + "/iphone/" + id + ".png", png(200)));

    ZulPromoController& promo = ZulPromoController::instance();
    promo.checkForNewCampaigns();
    // The server is a separate process, so the test pumps the main loop until the images
    // notification arrives.
    ASSERT_TRUE(testsupport::pumpMainLoopUntil([&] { return imagesReceived > 0; }));
    ASSERT_EQ(ids(promo.allCampaigns), (std::vector<std::string>{"run", "fly", "ski"}));
    EXPECT_FALSE(promo.allCampaigns[1]->isActive) << "2.10 is above 2.9";
    EXPECT_EQ(promo.allCampaigns[1]->timesToShow, 1000000000) << "no budget: unlimited";
    EXPECT_EQ(ids(promo.validCampaignsToShow()), std::vector<std::string>{"run"}) << "ski is for France only";
    EXPECT_EQ(ids(promo.cachedCampaignsToShow()), std::vector<std::string>{"run"});
    // Images are fetched for all three campaigns, including the two that may not be shown here.
    EXPECT_EQ(log.linesWith("Nova imagem no cache").size(), 3u);
    EXPECT_EQ(promo.allCampaigns[0]->campaignImageURL, testsupport::CloudProcess::shared().url("/vantoro/mkt/run/iphone/run.png"));

    // Shown full screen twice (its budget), then no more.
    testsupport::LinkOpener opener;
    std::vector<std::string> shown;
    int failures = 0;
    // Returns whether a pop-up was shown; one callback records the campaign's id, the other counts
    // refusals.
    auto show = [&] {
        return promo.showPromoViewAtLocation(
            "LevelCleared", [&](Campaign& c) { shown.push_back(c.campaignId); }, [&] { ++failures; });
    };
    ASSERT_TRUE(show());
    ASSERT_TRUE(promo.promoView->isShown());
    EXPECT_EQ(promo.promoView->installButton->frame().size.width, app.window().bounds().size.width * 0.8f);
    std::vector<std::string> posted;
    // Listens only around the tap on the close button, so the list holds just what closing posts.
    const auto closed = platform::NotificationCenter::shared().addObserver(
        kZulPromoClosed, [&](const platform::Notification& n) { posted.push_back(n.name); });
    promo.promoView->closeButton->sendActions(platform::ControlEvent::TouchUpInside);
    platform::NotificationCenter::shared().removeObserver(closed);
    EXPECT_FALSE(promo.promoView->isShown());
    EXPECT_EQ(posted, std::vector<std::string>{kZulPromoClosed});
    ASSERT_TRUE(show());
    promo.promoView->installButton->sendActions(platform::ControlEvent::TouchUpInside);
    ASSERT_TRUE(opener.waitForLinks(1));
    EXPECT_EQ(opener.links()[0], platform::Settings::shared().string("storeWebHost") + "/app/id101?mt=8");
    // The budget of 2 went on the two calls above, so this one returns false and runs the failure
    // callback.
    EXPECT_FALSE(show());
    EXPECT_EQ(shown, (std::vector<std::string>{"run", "run"}));
    EXPECT_EQ(failures, 1);
    app.advance(0.01);  // the list reaches its file after the call

    // The campaign file, read by plistlib: the archive's campaigns with their shows left.
    const testsupport::ProcessResult read = testsupport::runPython(
        "import plistlib, sys\n"
        "a = plistlib.load(open(sys.argv[1], 'rb'))\n"
        "o = a['$objects']\n"
        "root = o[a['$top']['root'].data]\n"
        "keys = [o[k.data] for k in root['NS.keys']]\n"
        "camps = [o[v.data] for v in o[root['NS.objects'][keys.index('allCampaingns')].data]['NS.objects']]\n"
        "print(' '.join('%s:%d' % (o[c['campaignId'].data], c['timesToShow']) for c in camps))\n",
        {ZulPromoController::filePath().string()});
    ASSERT_EQ(read.exitCode, 0) << read.output;
    // "run" has 2 - 2 = 0 shows left; the others keep the unlimited value, never having been
    // shown.
    EXPECT_EQ(read.output, "run:0 fly:1000000000 ski:1000000000\n");

    // The next run: the list from the file (its countries not kept), the images from the cache.
    log.clear();
    // Cleared before the new controller starts, so the checks below count only the second run.
    imagesReceived = 0;
    ZulPromoController& next = fresh();
    ASSERT_EQ(ids(next.allCampaigns), (std::vector<std::string>{"run", "fly", "ski"}));
    // "run" has no shows left and "fly" is still inactive; "ski" passes because without its
    // country list it is no longer limited to France.
    EXPECT_EQ(ids(next.validCampaignsToShow()), std::vector<std::string>{"ski"}) << "until the next refresh";
    next.requestAllCampaignsImages();
    EXPECT_EQ(imagesReceived, 3) << "each image at once from the file";
    EXPECT_TRUE(log.linesWith("url de pedido").empty()) << "no image fetched again within the day";
    int cached = 0;
    for (const auto& entry : std::filesystem::directory_iterator(app.profileDir() / "Documents" / "URLCache")) {
        EXPECT_EQ(entry.path().filename().string().size(), 64u + 4u) << "named by a digest of the address";
        ++cached;
    }
    // Still one file per image, so the second run added none.
    EXPECT_EQ(cached, 3);
}

TEST_F(PromoNetwork, TheDocumentsEntriesAndTheChoiceByRelevance) {
    ZulPromoController& promo = ZulPromoController::instance();
    // Entries go straight into the configuration, without the server. "c" has the highest
    // relevance but an unknown type, "e" the same relevance but is switched off, and "d" is a
    // banner, so only "a" and "b" compete for the pop-up.
    PromoRemoteConfig::sharedInstance().campaignArray = platform::Json::array({
        {{"id", "a"}, {"type", "interstitial"}, {"relevance", 1}, {"count", 5}, {"active", true}},
        {{"id", "b"}, {"type", "interstitial"}, {"relevance", 3}, {"count", 0}, {"active", true}},
        {{"id", "c"}, {"type", "video"}, {"relevance", 9}, {"active", true}},
        {{"id", "d"}, {"type", "banner"}, {"relevance", 1}, {"count", 3}, {"active", true}},
        {{"id", "e"}, {"type", "interstitial"}, {"relevance", 9}, {"active", false}},
    });
    promo.insertCampaignsFromRemoteConfig();
    ASSERT_EQ(promo.allCampaigns.size(), 5u);
    EXPECT_FALSE(promo.allCampaigns[2]->isActive) << "an unknown type";
    EXPECT_TRUE(promo.allCampaigns[3]->isBanner);
    EXPECT_EQ(ids(promo.validCampaignsToShow()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(promo.campaignToShow(), nullptr) << "no image yet";
    auto picture = std::make_shared<const platform::Image>(platform::decodePng(png(10)));
    for (const auto& c : promo.allCampaigns) c->campImage = picture;

    // Relevances 1 and 3: the second about three times in four.
    platform::Random::shared().reseed(31);
    // Expected count: 4000 * 3 / (1 + 3) = 3000, and the fixed seed repeats the same draws. "a" is
    // picked about 1000 times with a budget of 5, so choosing a campaign does not spend a show.
    int second = 0;
    for (int i = 0; i < 4000; ++i) second += promo.campaignToShow()->campaignId == "b";
    EXPECT_NEAR(second, 3000, 150);

    // A refresh keeps the shows left of the campaigns it still lists.
    promo.allCampaigns[0]->timesToShow = 2;
    // The configuration still says 5 for "a", so a 2 afterwards can only have been carried over.
    promo.insertCampaignsFromRemoteConfig();
    EXPECT_EQ(promo.allCampaigns[0]->timesToShow, 2);
    // The location and banner checks below need campaigns with an image, so the pictures are set
    // again after the refresh.
    for (const auto& c : promo.allCampaigns) c->campImage = picture;

    // Locations: none set meets every one; once set, only those.
    EXPECT_TRUE(promo.isMeetingLocation("GameOver"));
    promo.setZulPromoInterstitialPlacements({"LevelCleared"});
    EXPECT_FALSE(promo.hasCachedCampaignToShowAtLocation("GameOver"));
    EXPECT_TRUE(promo.hasCachedCampaignToShowAtLocation("LevelCleared"));

    // The banner: its campaign spends a show; loaded with its image in the right country.
    std::shared_ptr<ZulPromoBannerView> banner = promo.bannerViewWithSize({320, 50}, {0, 0}, "world");
    // "d" is the only active banner; making the view takes its budget from 3 to 2.
    ASSERT_NE(banner->campaign, nullptr);
    EXPECT_EQ(banner->campaign->campaignId, "d");
    EXPECT_EQ(banner->campaign->timesToShow, 2);
    EXPECT_TRUE(banner->isBannerLoaded());
    // The device is in Portugal, and the same view changes its answer, so the country is checked
    // at each call.
    banner->campaign->countryArray = {"FR"};
    EXPECT_FALSE(banner->isBannerLoaded());
}

}  // namespace
