/*
 * Decides which ad banner of a screen location is visible, at most one at a time. Banners enter
 * through addBannerForLocation, which finds or makes the location's controller in a table kept per
 * screen; addBanner then wires up the delegate and request that the banner's network needs. New
 * banners, load results and loaded campaigns lead to sortBanners, which queues sortNow on the main
 * run loop. sortNow walks the provider order and shows the first loaded banner. Queued work holds
 * the controller weakly, so it must be owned by a shared_ptr.
 */
#include "services/ads/BannerController.h"

#include <algorithm>
#include <any>

#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/ui/view_controller.h"
#include "services/ads/AdsController.h"
#include "services/ads/AdsControllerBannerDelegates.h"
#include "services/ads/AdsControllerExtensions.h"
#include "services/promo/ZulPromoBannerView.h"

BannerController::BannerController(std::string location, platform::ViewController* screen)
    : moPubBannerDelegate(std::make_shared<AdsControllerMPBannerDelegate>(screen)),
      viewController(screen),
      name(std::move(location)) {
    platform::NotificationCenter& center = platform::NotificationCenter::shared();
    // The observers capture a bare this, so the destructor has to remove every token kept here.
    observers_.push_back(center.addObserver("adMobUnitIdChanged", [this](const auto&) { adMobUnitIdChanged(); }));
    observers_.push_back(center.addObserver("adMobBannerCountChanged", [this](const auto&) { adMobBannerCountChanged(); }));
    observers_.push_back(center.addObserver("bannerEnabledChanged", [this](const auto&) { bannerEnabledChanged(); }));
    observers_.push_back(center.addObserver("allCampaignsLoaded", [this](const auto& n) { campaignsLoaded(n); }));
}

BannerController::~BannerController() {
    for (auto token : observers_) platform::NotificationCenter::shared().removeObserver(token);
    // These are the banners that setActiveBannerController linked to this controller, so their
    // links are dropped before it goes. The promo banner was not linked and needs no such step.
    for (const auto& banner : adMobBanners) forgetBannerExtensions(*banner);
    for (platform::View* banner : {static_cast<platform::View*>(iAdsBanner.get()), static_cast<platform::View*>(moPubBanner.get())})
        if (banner) forgetBannerExtensions(*banner);
}

// Runs a step after the current call has returned, or not at all if the controller has gone by
// then.
void BannerController::later(void (BannerController::*step)()) {
    std::weak_ptr<BannerController> weak = weak_from_this();
    platform::RunLoop::main().post([weak, step] {
        if (auto self = weak.lock()) ((*self).*step)();
    });
}

void BannerController::addContainer(const std::shared_ptr<platform::View>& container) {
    bannerContainers.push_back(container);
}

// 2.
void BannerController::addBanner(const std::shared_ptr<platform::View>& banner) {
    // The view's type, then its provider name, selects the setup. An ad view with any other
    // provider name is not stored; it only causes another sort.
    if (auto promo = std::dynamic_pointer_cast<ZulPromoBannerView>(banner)) {
        provider = "zulpromo";
        setupZulPromoBanner(promo);
    } else if (auto ad = std::dynamic_pointer_cast<platform::AdBannerView>(banner)) {
        if (ad->provider() == "iads") {
            setupIAdsBanner(ad);
        } else if (ad->provider() == "admob") {
            provider = "admob";
            setupAdMobBanner(ad);
        } else if (ad->provider() == "mopub") {
            provider = "mopub";
            setupMoPubBanner(ad);
        }
    }
    sortBanners();
}

void BannerController::setupIAdsBanner(const std::shared_ptr<platform::AdBannerView>& banner) {
    iAdsBanner = banner;
    banner->setDelegate(AdsController::instance().iAdsBannerDelegate.get());
    setActiveBannerController(*banner, this);
}

void BannerController::setupAdMobBanner(const std::shared_ptr<platform::AdBannerView>& banner) {
    adMobBanners.push_back(banner);
    banner->rootViewController = viewController;
    setActiveBannerController(*banner, this);
    // A delegate that is already set is kept; the shared AdMob one is only the default.
    if (banner->delegate() == nullptr) banner->setDelegate(AdsController::instance().adMobBannerDelegate.get());
    updateAdMobUnitId(*banner);
    // Runs after the banner has joined the list, because the boost copies the first banner and
    // does nothing while the list is empty.
    boostAdMobBanners();
}

void BannerController::setupZulPromoBanner(const std::shared_ptr<ZulPromoBannerView>& banner) { zulPromoBanner = banner; }

void BannerController::setupMoPubBanner(const std::shared_ptr<platform::AdBannerView>& banner) {
    moPubBanner = banner;
    // The unit id, delegate and controller link are all in place before the request goes out, so
    // its answer can find its way back here.
    banner->setAdUnitID(AdsController::instance().mpAdUnitId);
    banner->setDelegate(moPubBannerDelegate.get());
    setActiveBannerController(*banner, this);
    banner->loadRequest();
}

// 3.
void BannerController::updateAdMobUnitId(platform::AdBannerView& banner) {
    banner.setAdUnitID(AdsController::instance().adMobUnitID);
    banner.loadRequest();
}

// 4.
bool BannerController::shouldShowBanners() const {
    // Three conditions must hold together: banners are enabled, the player has not purchased, and
    // this is not a first session with first-session banners off. For example, with banners
    // enabled and no purchase, a first session shows them only if isBannerEnabledOnFirstSession is
    // set.
    const AdsController& ads = AdsController::instance();
    return ads.isBannerEnabled() && !(ads.isFirstSession && !ads.isBannerEnabledOnFirstSession) &&
           !AdsController::userDidPurchase();
}

void BannerController::sortBanners() { later(&BannerController::sortNow); }

// 5.
void BannerController::sortNow() {
    // Comes before the visibility check, so the number of AdMob banners follows the boost even
    // while banners are hidden.
    boostAdMobBanners();
    if (!shouldShowBanners()) {
        hideAllBut(nullptr);
        return;
    }
    boostAdMobBanners();
    // An unset provider order counts as an empty one, and every banner ends up hidden.
    const std::optional<std::vector<std::string>> order = AdsController::instance().bannerProviders;
    for (const std::string& candidate : order.value_or(std::vector<std::string>{})) {
        platform::View* match = nullptr;
        if (candidate == "admob") {
            // With several AdMob banners, the first in list order that has an ad is taken.
            for (const auto& banner : adMobBanners)
                if (isBannerLoaded(*banner)) {
                    match = banner.get();
                    break;
                }
        } else if (candidate == "iads" || candidate == "zulpromo" || candidate == "mopub") {
            platform::View* banner = bannerForProvider(candidate);
            if (banner && isBannerLoaded(*banner)) match = banner;
        }
        if (match) {
            // Records the provider now on screen. With the order {"mopub", "admob"}, no MoPub ad
            // and only the second AdMob banner loaded, provider becomes "admob" and that second
            // banner is the one shown. When nothing matches, provider keeps its earlier value.
            provider = candidate;
            hideAllBut(match);
            return;
        }
    }
    hideAllBut(nullptr);
}

platform::View* BannerController::bannerForProvider(const std::string& which) const {
    if (which == "iads") return iAdsBanner.get();
    if (which == "zulpromo") return zulPromoBanner.get();
    if (which == "mopub") return moPubBanner.get();
    if (which == "admob") return adMobBanners.empty() ? nullptr : adMobBanners.front().get();
    return nullptr;
}

// 6.
void BannerController::hideAllBut(platform::View* shown) {
    // Hides everything first and then reveals the chosen one, so whichever banner was visible
    // before needs no tracking. Null leaves them all hidden.
    for (const auto& banner : adMobBanners) banner->setHidden(true);
    if (iAdsBanner) iAdsBanner->setHidden(true);
    if (zulPromoBanner) zulPromoBanner->setHidden(true);
    if (moPubBanner) moPubBanner->setHidden(true);
    if (shown) shown->setHidden(false);
}

// 7.
void BannerController::bannerDidLoad(platform::View&) { sortBanners(); }

void BannerController::bannerLoadFail(platform::View& banner) {
    // Hidden at once, since the sort that picks a replacement runs only later.
    banner.setHidden(true);
    sortBanners();
}

// 8. Keeps as many AdMob banners as the ads controller's boost.
void BannerController::boostAdMobBanners() {
    // A negative boost counts as 0. An empty list is left alone, as there is no banner to copy.
    const size_t boost = static_cast<size_t>(std::max(0, AdsController::instance().adMobBannerBoost));
    if (adMobBanners.empty() || adMobBanners.size() == boost) return;
    std::weak_ptr<BannerController> weak = weak_from_this();
    if (adMobBanners.size() < boost) {
        platform::RunLoop::main().post([weak] {
            auto self = weak.lock();
            if (!self || self->adMobBanners.empty()) return;
            // The boost is read again here because it may have changed since this was queued.
            // Rereading it and the list size also makes duplicate queued calls harmless: with one
            // banner and a boost of 3, the first call adds two copies and the second finds three
            // and adds none.
            const size_t want = static_cast<size_t>(std::max(0, AdsController::instance().adMobBannerBoost));
            while (self->adMobBanners.size() < want) self->adMobBanners.push_back(self->cloneAdMobBanner(*self->adMobBanners.front()));
        });
        return;
    }
    platform::RunLoop::main().post([weak] {
        auto self = weak.lock();
        if (!self) return;
        const size_t want = static_cast<size_t>(std::max(0, AdsController::instance().adMobBannerBoost));
        // The first banner is not dropped, even with a boost of 0, because it is the one that
        // later copies are made from.
        while (self->adMobBanners.size() > want && self->adMobBanners.size() > 1) {
            // From the last down to the second, the first without an ad; else the second.
            std::shared_ptr<platform::AdBannerView> dropped = self->adMobBanners[1];
            // Prefers to give up banners that have no ad. With A loaded, B empty, C loaded and a
            // boost of 1, the first pass skips C and drops B; the second pass finds no empty
            // banner after A and drops the second in the list, now C.
            for (size_t i = self->adMobBanners.size() - 1; i >= 1; --i) {
                if (!isBannerLoaded(*self->adMobBanners[i])) {
                    dropped = self->adMobBanners[i];
                    break;
                }
            }
            self->drop(dropped);
        }
    });
}

void BannerController::drop(const std::shared_ptr<platform::AdBannerView>& banner) {
    // The delegate and controller link go first, so the banner no longer reports here once it is
    // out of the list. The caller passes its own shared_ptr, not a reference into adMobBanners, so
    // the banner outlives the erase below.
    banner->setDelegate(nullptr);
    forgetBannerExtensions(*banner);
    banner->removeFromSuperview();
    adMobBanners.erase(std::remove(adMobBanners.begin(), adMobBanners.end(), banner), adMobBanners.end());
}

// 9.
std::shared_ptr<platform::AdBannerView> BannerController::cloneAdMobBanner(platform::AdBannerView& banner) {
    // The copy takes the original's frame and parent, so it lies exactly over it, and it loads its
    // own ad. It is not stored here; the caller adds it to adMobBanners.
    auto copy = std::make_shared<platform::AdBannerView>("admob", banner.frame());
    if (platform::View* parent = banner.superview()) parent->addSubview(copy);
    copy->setAdUnitID(AdsController::instance().adMobUnitID);
    copy->rootViewController = viewController;
    setActiveBannerController(*copy, this);
    copy->setDelegate(AdsController::instance().adMobBannerDelegate.get());
    copy->loadRequest();
    return copy;
}

// 10.
void BannerController::adMobUnitIdChanged() {
    std::weak_ptr<BannerController> weak = weak_from_this();
    // Each AdMob banner takes the new unit id and requests an ad again, in a later turn of the run
    // loop.
    platform::RunLoop::main().post([weak] {
        if (auto self = weak.lock())
            for (const auto& banner : self->adMobBanners) self->updateAdMobUnitId(*banner);
    });
}

// 11.
void BannerController::campaignsLoaded(const platform::Notification& notification) {
    if (zulPromoBanner) {
        // The pointer form of any_cast gives null when the value has another type, so a missing or
        // mistyped campaign leaves the banner's campaign unchanged. The buttons are set up again
        // in either case.
        if (auto found = notification.userInfo.find("campaign"); found != notification.userInfo.end())
            if (const auto* campaign = std::any_cast<std::shared_ptr<Campaign>>(&found->second))
                zulPromoBanner->setupCampaign(*campaign);
        zulPromoBanner->setupButtons();
    }
    sortBanners();
    platform::logLine("campanha atualizada");
}

// --- The screen extension ----------------------------------------------------------------------------

namespace {

struct Attached {
    std::weak_ptr<platform::ViewController> screen;
    BannerControllers controllers;
};

// Keyed by the screen; an entry whose screen has gone is not the new screen's.
std::map<const platform::ViewController*, Attached>& attachedToScreens() {
    static auto* table = new std::map<const platform::ViewController*, Attached>();
    return *table;
}

}  // namespace

BannerControllers& bannerControllersDict(platform::ViewController& screen) {
    Attached& attached = attachedToScreens()[&screen];
    // A newly inserted entry has an empty weak pointer and so takes this branch too, as does an
    // entry left by a gone screen whose address is used again. The screen must already be owned by
    // a shared_ptr: otherwise the pointer stays expired and each call clears the controllers.
    if (attached.screen.expired()) {
        attached.controllers.clear();
        attached.screen = screen.weak_from_this();
    }
    return attached.controllers;
}

void setBannerControllersDict(platform::ViewController& screen, BannerControllers controllers) {
    bannerControllersDict(screen) = std::move(controllers);
}

void addBannerLocation(platform::ViewController& screen, const std::string& location) {
    // Replaces any controller already at this location, together with the banners it knows, which
    // is why addBannerForLocation looks for one first.
    bannerControllersDict(screen)[location] = std::make_shared<BannerController>(location, &screen);
}

void addBannerForLocation(platform::ViewController& screen, const std::shared_ptr<platform::View>& banner,
                          const std::string& location) {
    if (!bannerControllerForLocation(screen, location)) addBannerLocation(screen, location);
    bannerControllersDict(screen)[location]->addBanner(banner);
}

// The returned pointer is borrowed: the screen's dictionary owns the controller, and replacing
// that entry may end it.
BannerController* bannerControllerForLocation(platform::ViewController& screen, const std::string& location) {
    BannerControllers& controllers = bannerControllersDict(screen);
    auto found = controllers.find(location);
    return found == controllers.end() ? nullptr : found->second.get();
}
