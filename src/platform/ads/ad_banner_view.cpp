/*
 * Loads a banner ad for the view's frame, shows its picture and turns a tap into the ad's link or
 * a full-screen ad. Layout or the owner starts loadRequest; its completion stores the ad, starts
 * the repeating timer and tells the delegate, and the timer's refresh loads again. load_ is set
 * while a request runs and expanded_ while the full-screen ad is up, and either one holds a
 * refresh back. Callbacks given to the run loop, the ad client and the ad screen hold the view
 * weakly, so they do nothing once it is gone.
 */
#include "platform/ads/ad_banner_view.h"

#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/device/settings.h"
#include "platform/ads/ad_screen.h"
#include "platform/services/url_opener.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/layout_loader.h"

namespace platform {

namespace {

constexpr double kDefaultRefreshSeconds = 60;

}  // namespace

void AdBannerView::registerLayoutType() {
    registerLayoutViewType("ADBannerView", [] { return std::make_shared<AdBannerView>(); });
}

Size AdBannerView::standardSizeFitting(Size frame) {
    // Tried from the largest down, and both sides must fit: a 500x55 frame gets 320x50, because
    // 468x60 is too high for it.
    for (Size s : {Size{728, 90}, Size{468, 60}, Size{320, 50}})
        if (frame.width >= s.width && frame.height >= s.height) return s;
    return {320, 50};
}

AdBannerView::AdBannerView(std::string provider, Rect frame) : View(frame), provider_(std::move(provider)) {
    picture_ = std::make_shared<ImageView>();
    // The picture takes no touches and the button added after it covers the same bounds, so taps
    // reach tapped().
    picture_->userInteractionEnabled = false;
    addSubview(picture_);
    tapArea_ = std::make_shared<Button>();
    tapArea_->addAction(ControlEvent::TouchUpInside, [this](Control&) { tapped(); });
    addSubview(tapArea_);
}

AdBannerView::~AdBannerView() {
    if (load_) load_->cancel();
    if (refreshTimer_) refreshTimer_->invalidate();
}

bool AdBannerView::setLayoutAttribute(const std::string& name, const std::string& value) {
    if (name != "provider") return false;
    provider_ = value;
    return true;
}

void AdBannerView::layoutSubviews() {
    picture_->setFrame(bounds());
    tapArea_->setFrame(bounds());
    // iAd banners go and get their ads by themselves, once they are first laid out in a window
    // (by then their screen has set their delegate).
    if (provider_ != "iads" || requests_ > 0 || window() == nullptr) return;
    // Posted so that the request starts after this layout pass. Several passes may post before the
    // first one runs, so the count is checked again there.
    std::weak_ptr<View> weak = weak_from_this();
    RunLoop::main().post([weak] {
        if (auto view = weak.lock(); view && static_cast<AdBannerView&>(*view).requests_ == 0)
            static_cast<AdBannerView&>(*view).loadRequest();
    });
}

void AdBannerView::loadRequest() {
    if (load_) load_->cancel();
    AdRequest request;
    request.provider = provider_;
    request.kind = AdKind::Banner;
    request.size = standardSizeFitting(frame().size);
    request.appId = adUnitID_;
    // Counted before the answer, so a failed load also keeps layoutSubviews from asking again; the
    // timer does the retrying.
    ++requests_;
    std::weak_ptr<View> weak = weak_from_this();
    load_ = AdClient::shared().load(request, [weak](AdLoadResult result) {
        auto view = weak.lock();
        if (!view) return;
        AdBannerView& self = static_cast<AdBannerView&>(*view);
        // Cleared before the delegate is told, so the delegate may start a new load from its
        // callback.
        self.load_.reset();
        // Made at the first answer, filled or not, so a banner that failed tries again too. A
        // setting of 0 or less makes no timer.
        if (!self.refreshTimer_) {
            const double every = Settings::shared().number("adBannerRefreshSeconds", kDefaultRefreshSeconds);
            if (every > 0) self.refreshTimer_ = RunLoop::main().every(every, [weak] {
                if (auto v = weak.lock()) static_cast<AdBannerView&>(*v).refresh();
            });
        }
        if (!result.filled()) {
            // A failed refresh also drops the ad shown before, and taps then do nothing.
            self.ad_.reset();
            self.picture_->setPicture(nullptr);
            if (self.delegate_) self.delegate_->bannerDidFail(self, result.reason);
            return;
        }
        self.ad_ = result.ad;
        self.picture_->setPicture(result.ad->picture);
        // Counted as seen when it arrives in a banner that is on screen.
        if (self.isVisibleInTree() && self.window()) AdClient::shared().report(*self.ad_, AdReport::Impression);
        if (self.delegate_) self.delegate_->bannerDidLoad(self);
    });
}

// A skipped turn does not stop the timer: a hidden banner loads at the first tick after it is
// visible again.
void AdBannerView::refresh() {
    // A banner nobody can see asks for nothing.
    if (!isVisibleInTree() || window() == nullptr || load_ || expanded_) return;
    loadRequest();
}

void AdBannerView::tapped() {
    if (!ad_ || expanded_) return;
    const bool leaves = provider_ == "admob";
    if (delegate_ && !delegate_->bannerActionShouldBegin(*this, leaves)) return;
    AdClient::shared().report(*ad_, AdReport::Click);
    if (leaves) {
        if (delegate_) delegate_->bannerWillLeaveApplication(*this);
        if (!ad_->link.empty()) UrlOpener::open(ad_->link, AdScreen::openableSchemes());
        return;
    }
    // The ad opens over the game; the link opens from there.
    if (delegate_) delegate_->bannerWillPresentScreen(*this);
    std::weak_ptr<View> weak = weak_from_this();
    AdScreen::Callbacks callbacks;
    callbacks.hidden = [weak](bool) {
        auto view = weak.lock();
        if (!view) return;
        AdBannerView& self = static_cast<AdBannerView&>(*view);
        self.expanded_.reset();
        if (self.delegate_) self.delegate_->bannerDidDismissScreen(self);
    };
    AdScreen::Options options;
    // The banner reports its own impression when the ad arrives, so the full-screen view must not
    // count another.
    options.reportsImpression = false;
    expanded_ = AdScreen::present(ad_, std::move(callbacks), options, window());
}

}  // namespace platform
