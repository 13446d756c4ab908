// The game's banner strip (BannersManager) and the general banner controllers (BannerController,
// BannerContainerView): where the slots go for each position code and device, which of the
// iAd banner and the slots shows and in which order they lie, the hide for good, the AdMob unit,
// and the controllers' choice of the best loaded banner, their boost of AdMob banners and the
// ads controller's switch. Banner loads come from a real vantoro-cloud, or are told to the
// banners' listeners directly where only the choice matters.
#include <gtest/gtest.h>

#include <algorithm>

#include "ads_fixture.h"
#include "platform/device/device_profile.h"
#include "platform/ui/view_controller.h"
#include "services/ads/AdsController.h"
#include "services/ads/AdsControllerBannerDelegates.h"
#include "services/ads/AdsControllerExtensions.h"
#include "services/ads/BannerContainerView.h"
#include "services/ads/BannerController.h"
#include "services/ads/BannersManager.h"
#include "services/remote_config/RemoteConfig.h"

namespace {

using platform::AdBannerView;
using platform::Rect;
using platform::Size;

// The screen the strip tells of its iAd banner's calls; it declines every action.
struct Screen : platform::AdBannerView::Delegate {
    std::vector<std::string> calls;
    void bannerDidLoad(AdBannerView&) override { calls.push_back("loaded"); }
    void bannerDidFail(AdBannerView&, const std::string&) override { calls.push_back("failed"); }
    bool bannerActionShouldBegin(AdBannerView&, bool) override {
        calls.push_back("action");
        return false;
    }
};

class Banners : public AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        parent = std::make_shared<platform::View>(window->bounds());
        window->addSubview(parent);
        iAd = std::make_shared<AdBannerView>("iads", Rect{80, 270, 320, 50});
        parent->addSubview(iAd);
    }
    std::unique_ptr<BannersManager> strip(int position = BannerPositionTopCenter) {
        return std::make_unique<BannersManager>(3, parent.get(), iAd.get(), position, nullptr, "unit-1", &screen, true);
    }
    size_t indexOf(const platform::View* view) const {
        const auto& views = parent->subviews();
        return static_cast<size_t>(std::find_if(views.begin(), views.end(), [&](const auto& v) { return v.get() == view; }) -
                                   views.begin());
    }

    std::shared_ptr<platform::View> parent;
    std::shared_ptr<AdBannerView> iAd;
    Screen screen;
};

TEST_F(Banners, SlotsArePlacedOnTheIAdBannerByTheirPositionCode) {
    const Rect f{100, 200, 480, 60};
    const Size s{320, 50};
    const struct {
        int code;
        float x, y;
    } cases[] = {{0, 100, 200}, {1, 100, 210}, {2, 260, 200}, {3, 260, 210}, {4, 180, 210}, {5, 180, 200}, {6, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(BannersManager::slotFrame(c.code, f, s), (Rect{c.x, c.y, 320, 50})) << c.code;
    EXPECT_EQ(BannersManager::slotSize(false, 1), (Size{320, 50}));
    EXPECT_EQ(BannersManager::slotSize(true, 0), (Size{320, 50}));
    EXPECT_EQ(BannersManager::slotSize(true, 1), (Size{468, 60}));

    // The factory's tablet strip with the larger size switched on: 468x60, centred on the top edge.
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::make(platform::DeviceKind::Pad));
    RemoteConfig::sharedInstance().useLargerGADBannerSizeForiPad = true;
    iAd->setFrame({148, 678, 728, 90});
    auto tablet = BannersManagerFactory::createBannersManagerWithParentView(parent.get(), iAd.get(), 5, nullptr, &screen);
    ASSERT_EQ(tablet->gadBanners.size(), 3u);
    for (const auto& slot : tablet->gadBanners) EXPECT_EQ(slot->frame(), (Rect{278, 678, 468, 60}));
    EXPECT_EQ(tablet->gadBanners[0]->adUnitID(), RemoteConfig::sharedInstance().admobId);
}

TEST_F(Banners, ANewStripShowsItsSlotsOverTheDimmedIAdBannerUntilTheIAdBannerHasAnAd) {
    auto manager = strip();
    EXPECT_FLOAT_EQ(iAd->alpha(), 0.01f);
    for (const auto& slot : manager->gadBanners) {
        EXPECT_EQ(slot->superview(), parent.get());
        EXPECT_FLOAT_EQ(slot->alpha(), 1.0f);
        EXPECT_EQ(slot->frame(), (Rect{80, 270, 320, 50}));
        EXPECT_GT(indexOf(slot.get()), indexOf(iAd.get()));
    }
    EXPECT_GT(indexOf(manager->gadBanners[0].get()), indexOf(manager->gadBanners[2].get())) << "the first slot on top";

    // The iAd banner's own ad comes (it loads by itself once laid out in the window).
    window->layoutIfNeeded();
    ASSERT_TRUE(pumpUntil([&] { return iAd->isBannerLoaded(); }));
    EXPECT_TRUE(manager->isShowingIAD);
    EXPECT_FLOAT_EQ(iAd->alpha(), 1.0f);
    for (const auto& slot : manager->gadBanners) {
        EXPECT_FLOAT_EQ(slot->alpha(), 0.0f);
        EXPECT_LT(indexOf(slot.get()), indexOf(iAd.get()));
    }
    EXPECT_EQ(screen.calls, std::vector<std::string>{"loaded"}) << "the screen hears it first";
    manager->bannerDidFail(*iAd, "gone");
    EXPECT_FALSE(manager->isShowingIAD);
    EXPECT_TRUE(manager->bannerActionShouldBegin(*iAd, true)) << "YES whatever the screen answered";
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"loaded", "failed", "action"}));

    // Moved into another view, it shows there as the iAd banner's state says.
    auto other = std::make_shared<platform::View>(window->bounds());
    window->addSubview(other);
    manager->addBannersToView(other.get());
    EXPECT_EQ(iAd->superview(), other.get());
    EXPECT_EQ(manager->gadBanners[1]->superview(), other.get());
}

TEST_F(Banners, HiddenForGoodNothingShowsItAgain) {
    auto manager = strip();
    manager->hideAllBanners();
    manager->bannerDidLoad(*iAd);
    manager->addBannersToView(parent.get());
    manager->resumeShowingBanners();
    manager->showGADBanners();
    EXPECT_TRUE(iAd->isHidden());
    for (const auto& slot : manager->gadBanners) EXPECT_TRUE(slot->isHidden());
    EXPECT_FALSE(manager->isShowingIAD);

    // A strip without an iAd banner places its slots from a zero frame and hides without it.
    BannersManager bare(3, parent.get(), nullptr, BannerPositionTopCenter, nullptr, "unit-1", nullptr, true);
    EXPECT_EQ(bare.gadBanners[0]->frame(), (Rect{-160, 0, 320, 50}));
    bare.hideAllBanners();
    EXPECT_TRUE(bare.gadBanners[2]->isHidden());
}

TEST_F(Banners, TheAdMobUnitReloadsTheSlotsOnlyWhenItChanges) {
    auto manager = strip();
    for (const auto& slot : manager->gadBanners) EXPECT_EQ(slot->requestsMade(), 1);
    manager->updateAdMobId("unit-1");
    for (const auto& slot : manager->gadBanners) EXPECT_EQ(slot->requestsMade(), 1);
    manager->updateAdMobId("unit-2");
    for (const auto& slot : manager->gadBanners) {
        EXPECT_EQ(slot->requestsMade(), 2);
        EXPECT_EQ(slot->adUnitID(), "unit-2");
    }
}

// The general banner controllers: loads and failures are told to the shared listeners directly.
class BannerControllers : public AdsFixture {
protected:
    void SetUp() override {
        AdsFixture::SetUp();
        screen = std::make_shared<platform::ViewController>();
        AdsController::instance().setIsBannerEnabled(true);
    }
    // An AdMob banner comes with a listener of its own that hears nothing, so only the loads
    // the test tells count; an iAd banner's loads are real.
    std::shared_ptr<AdBannerView> banner(const char* provider) {
        auto b = std::make_shared<AdBannerView>(provider, Rect{0, 0, 320, 50});
        if (b->provider() == "admob") b->setDelegate(&quiet);
        window->addSubview(b);
        addBannerForLocation(*screen, b, "menu");
        return b;
    }
    BannerController& controller() { return *bannerControllerForLocation(*screen, "menu"); }
    void loaded(AdBannerView& b, bool ok) {
        AdsController& ads = AdsController::instance();
        platform::AdBannerView::Delegate* listener =
            b.provider() == "iads" ? static_cast<platform::AdBannerView::Delegate*>(ads.iAdsBannerDelegate.get())
                                   : ads.adMobBannerDelegate.get();
        if (ok)
            listener->bannerDidLoad(b);
        else
            listener->bannerDidFail(b, "none");
        runDeferred();
    }
    // Lets the controllers' deferred passes run.
    void runDeferred() {
        for (int i = 0; i < 3; ++i) loop.runOnce();
    }
    static std::vector<bool> shown(const std::vector<std::shared_ptr<AdBannerView>>& banners) {
        std::vector<bool> visible;
        for (const auto& b : banners) visible.push_back(!b->isHidden());
        return visible;
    }

    std::shared_ptr<platform::ViewController> screen;
    platform::AdBannerView::Delegate quiet;
};

TEST_F(BannerControllers, TheFirstLoadedBannerInTheProviderOrderShows) {
    AdsController::instance().bannerProviders = std::vector<std::string>{"iads", "admob"};
    auto admob = banner("admob");
    auto iads = banner("iads");
    runDeferred();
    EXPECT_EQ(shown({admob, iads}), (std::vector<bool>{false, false})) << "nothing loaded yet";
    loaded(*admob, true);
    EXPECT_EQ(controller().provider, "admob");
    EXPECT_EQ(shown({admob, iads}), (std::vector<bool>{true, false}));
    iads->loadRequest();
    ASSERT_TRUE(pumpUntil([&] { return iads->isBannerLoaded(); }));
    loaded(*iads, true);
    EXPECT_EQ(shown({admob, iads}), (std::vector<bool>{false, true}));
    EXPECT_EQ(controller().provider, "iads");

    // The ads controller's banners off: every banner is hidden; on again, the best comes back.
    AdsController::instance().setIsBannerEnabled(false);
    runDeferred();
    EXPECT_EQ(shown({admob, iads}), (std::vector<bool>{false, false}));
    AdsController::instance().setIsBannerEnabled(true);
    runDeferred();
    EXPECT_EQ(shown({admob, iads}), (std::vector<bool>{false, true}));
    // A failed AdMob load hides it even when it was the one shown.
    AdsController::instance().bannerProviders = std::vector<std::string>{"admob", "iads"};
    controller().sortBanners();
    runDeferred();
    EXPECT_EQ(shown({admob, iads}), (std::vector<bool>{true, false}));
    loaded(*admob, false);
    EXPECT_EQ(shown({admob, iads}), (std::vector<bool>{false, true}));
}

TEST_F(BannerControllers, AdMobBannersAreBoostedAndDroppedKeepingTheFirst) {
    AdsController& ads = AdsController::instance();
    ads.adMobBannerBoost = 3;
    auto first = banner("admob");
    runDeferred();
    ASSERT_EQ(controller().adMobBanners.size(), 3u);
    for (const auto& copy : controller().adMobBanners) {
        EXPECT_EQ(copy->frame(), first->frame());
        EXPECT_EQ(copy->superview(), first->superview());
        EXPECT_GE(copy->requestsMade(), 1) << "each loads on its own";
    }
    const auto second = controller().adMobBanners[1], third = controller().adMobBanners[2];
    loaded(*second, true);
    loaded(*third, true);
    ads.adMobBannerBoost = 1;
    platform::NotificationCenter::shared().post("adMobBannerCountChanged");
    runDeferred();
    EXPECT_EQ(controller().adMobBanners, std::vector<std::shared_ptr<AdBannerView>>{first});
    EXPECT_EQ(second->superview(), nullptr);
    EXPECT_EQ(activeBannerController(*third), nullptr);
}

TEST_F(BannerControllers, AContainerOnATabletHoldsALeaderboardBesideEachOtherBanner) {
    platform::DeviceProfile::setCurrent(platform::DeviceProfile::make(platform::DeviceKind::Pad));
    auto container = std::make_shared<BannerContainerView>(Rect{100, 600, 728, 90}, screen.get(), "world");
    ASSERT_TRUE(container->gBannerView1 && container->iAdBannerView && container->mpBannerView && container->zulPromoBanner);
    EXPECT_EQ(container->gBannerView1->frame(), (Rect{20, -24, 728, 90}));
    EXPECT_EQ(container->iAdBannerView->frame(), (Rect{0, 0, 728, 90}));
    BannerController* world = bannerControllerForLocation(*screen, "world");
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->iAdsBanner, container->iAdBannerView);
    EXPECT_EQ(world->moPubBanner, container->mpBannerView);
    EXPECT_EQ(world->provider, "mopub") << "the network of the last banner added";
    EXPECT_EQ(container->subviews().size(), 4u);
}

}  // namespace
