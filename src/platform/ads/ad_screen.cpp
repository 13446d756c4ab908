/*
 * Puts one ad over a window and takes it through its life on screen. `present` checks the input,
 * builds the view, starts a video's timer and posts the displayed callback; `tick` then drives the
 * countdown until the video ends. Clicks, the close button, the back action and `hide` all go
 * through `leave`, which removes the view and tells the owner. `shown_` and `ended_` keep this in
 * order: the first makes a repeated exit do nothing, the second lets a video's end be told only
 * once.
 */
#include "platform/ads/ad_screen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"
#include "platform/device/settings.h"
#include "platform/services/url_opener.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/window.h"

namespace platform {

namespace {

constexpr float kCloseSide = 36;
// Four ticks a second, so the countdown's number changes at most about a quarter of a second late
// when the run loop keeps up.
constexpr double kTickSeconds = 0.25;

// White text with a black outline stays readable on light and dark creatives. Interaction is off,
// as the label is only there to be read.
std::shared_ptr<Label> label(float size) {
    auto l = std::make_shared<Label>();
    l->setFont("DejaVuSans-Bold", size);
    l->setTextColor(Color::white());
    l->setAlignment(TextAlignment::Center);
    l->setOutline(Color::black(), 1.5f);
    l->userInteractionEnabled = false;
    return l;
}

}  // namespace

std::vector<std::string> AdScreen::openableSchemes() {
    return {"http", "https", Settings::shared().string("storeLinkScheme", "itms-apps")};
}

std::shared_ptr<AdScreen> AdScreen::present(std::shared_ptr<const Ad> ad, Callbacks callbacks, Options options,
                                            Window* window) {
    if (window == nullptr) window = Window::current();
    // Checked before anything is built or reported: a null result means no impression and no
    // callback, so the caller must not wait for `hidden`.
    if (window == nullptr || !ad || !ad->picture || ad->picture->empty()) return nullptr;
    // Must be owned by a shared pointer, because `leave` calls shared_from_this.
    auto screen = std::make_shared<AdScreen>(std::move(ad), std::move(callbacks), options, window->bounds());
    window->addSubview(screen);
    // Both fields must be set before the first `tick`: it returns at once while `shown_` is false,
    // and the time left is counted from `started_`.
    screen->shown_ = true;
    screen->started_ = RunLoop::main().clock().now();
    if (screen->ad_->kind == AdKind::Video && screen->ad_->duration > 0) {
        // The screen owns the timer, so a shared pointer in the timer's function would keep the
        // screen alive for as long as the timer runs.
        std::weak_ptr<AdScreen> weak = screen;
        screen->timer_ = RunLoop::main().every(kTickSeconds, [weak] {
            if (auto s = weak.lock()) s->tick();
        });
        // Fills in the countdown at once instead of leaving it blank until the first interval has
        // passed.
        screen->tick();
    }
    if (options.reportsImpression) AdClient::shared().report(*screen->ad_, AdReport::Impression);
    // Posted so that the caller has the returned pointer stored before `displayed` runs. An ad
    // that left in the meantime is never announced.
    RunLoop::main().post([screen] {
        if (!screen->shown_) return;
        if (auto displayed = screen->callbacks_.displayed) displayed();
    });
    return screen;
}

AdScreen::AdScreen(std::shared_ptr<const Ad> ad, Callbacks callbacks, Options options, Rect bounds)
    : View(bounds), ad_(std::move(ad)), callbacks_(std::move(callbacks)), options_(options) {
    setBackgroundColor({0, 0, 0, 0.85f});
    picture_ = std::make_shared<ImageView>();
    picture_->setPicture(ad_->picture);
    picture_->userInteractionEnabled = false;
    addSubview(picture_);
    clickArea_ = std::make_shared<Button>();
    // Captures a plain `this`: a shared pointer would close a ring from screen to button to action
    // and back, and the screen would never be freed.
    clickArea_->addAction(ControlEvent::TouchUpInside, [this](Control&) { click(); });
    addSubview(clickArea_);
    closeButton_ = std::make_shared<Button>();
    closeButton_->setTitle("X");
    closeButton_->setTitleColor(Color::white());
    closeButton_->titleLabel()->setFont("DejaVuSans-Bold", 20);
    closeButton_->setBackgroundColor({0.1f, 0.1f, 0.1f, 0.8f});
    closeButton_->outletName = "adCloseButton";
    closeButton_->addAction(ControlEvent::TouchUpInside, [this](Control&) { close(); });
    addSubview(closeButton_);
    // Only videos have a countdown label; for other ads `countdown_` stays null, which
    // `layoutSubviews` checks.
    if (ad_->kind == AdKind::Video) {
        countdown_ = label(18);
        countdown_->outletName = "adCountdown";
        addSubview(countdown_);
    }
}

AdScreen::~AdScreen() {
    if (timer_) timer_->invalidate();
}

void AdScreen::layoutSubviews() {
    const Rect b = bounds();
    // The creative fitted into the window, centred.
    const float k = std::min(b.size.width / ad_->size.width, b.size.height / ad_->size.height);
    // The smaller ratio wins, so the whole creative is visible. A 320x480 ad in a 1024x768 window
    // has ratios 3.2 and 1.6; at 1.6 it becomes 512x768, placed at x = 256, y = 0.
    const Size fitted{ad_->size.width * k, ad_->size.height * k};
    const Rect shown{(b.size.width - fitted.width) / 2, (b.size.height - fitted.height) / 2, fitted.width, fitted.height};
    picture_->setFrame(shown);
    clickArea_->setFrame(shown);
    closeButton_->setFrame({b.size.width - kCloseSide - 8, 8, kCloseSide, kCloseSide});
    if (countdown_) countdown_->setFrame({8, 8, 120, kCloseSide});
}

double AdScreen::secondsLeft() const {
    if (ad_->kind != AdKind::Video || ended_) return 0;
    return std::max(0.0, ad_->duration - (RunLoop::main().clock().now() - started_));
}

// Uses `countdown_` without a check, so it may run only for videos; `present` calls it and sets
// its timer for nothing else.
void AdScreen::tick() {
    if (!shown_ || ended_) return;
    const double left = secondsLeft();
    if (left > 0) {
        char text[16];
        // Rounded up: 4.3 seconds left reads "5", and "0" is never shown while the video still
        // runs.
        std::snprintf(text, sizeof text, "%d", static_cast<int>(std::ceil(left)));
        countdown_->setText(text);
        return;
    }
    // Set before the callback, so that an owner who hides the ad from `playbackEnded` doesn't get
    // a second, partial end from `leave`.
    ended_ = true;
    countdown_->setText("");
    if (timer_) timer_->invalidate();
    AdClient::shared().report(*ad_, AdReport::Complete);
    // Copies: a callback may take the ad off the screen, which lets go of the callbacks.
    if (auto ended = callbacks_.playbackEnded) ended(100, true);
}

// The owner hears `clicked` before `hidden`. If the callback already hid the ad, the `leave` below
// finds `shown_` false and does nothing.
void AdScreen::click() {
    if (!shown_) return;
    AdClient::shared().report(*ad_, AdReport::Click);
    if (!ad_->link.empty()) UrlOpener::open(ad_->link, openableSchemes());
    if (auto clicked = callbacks_.clicked) clicked();
    if (options_.closesOnClick) leave(false);
}

// Only this way out reports a dismissal; a click or `hide` goes straight to `leave`.
void AdScreen::close() {
    if (!shown_) return;
    AdClient::shared().report(*ad_, AdReport::Dismiss);
    leave(true);
}

void AdScreen::hide() { leave(false); }

bool AdScreen::handleBackAction() {
    close();
    return true;
}

void AdScreen::leave(bool closedByPlayer) {
    if (!shown_) return;
    // Cleared first, so a callback below that calls `close` or `hide` returns at once instead of
    // leaving twice.
    shown_ = false;
    if (timer_) timer_->invalidate();
    // Keeps itself (and what its callbacks hold) alive until they have run.
    std::shared_ptr<AdScreen> self = std::static_pointer_cast<AdScreen>(shared_from_this());
    if (Window* w = window()) w->removeSubview(this);
    if (ad_->kind == AdKind::Video && !ended_) {
        ended_ = true;
        const double shownFor = RunLoop::main().clock().now() - started_;
        // Capped at 99 because this video was not watched to the end: 12 of 30 seconds give 40,
        // while 29.9 give 99 rather than 99.7. A video without a duration gives 0.
        const double percent = ad_->duration > 0 ? std::min(99.0, 100.0 * shownFor / ad_->duration) : 0;
        if (auto ended = callbacks_.playbackEnded) ended(percent, false);
    }
    // Moved into a local so that the view lets go of what the callbacks hold, but only after
    // `hidden` has returned.
    Callbacks callbacks = std::move(callbacks_);
    callbacks_ = {};
    if (callbacks.hidden) callbacks.hidden(closedByPlayer);
}

}  // namespace platform
