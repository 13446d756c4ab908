// A full-screen ad as the networks' packages draw theirs: laid straight into the window over
// every screen, the creative fitted into the window over a dark backdrop, and a close button
// in the top right corner. A video also shows its countdown and ends, watched to the end, when
// the countdown reaches zero (its still stays up until it is closed). A tap on the creative is
// a click: the ad's link opens in another program (http, https and the store's scheme only)
// and, unless the network keeps its ad up after a click, the ad leaves the screen. Esc is the
// close button.
//
// The ad service hears each step: the impression once the ad is up, a click, the dismissal
// when the player closes it, and the completion of a video watched to the end.
//
// The callbacks run on the main run loop; the view holds them (and what they hold) until it
// has left the screen and told them so. Main thread only.
// Depends on: platform ui (views, window, buttons, labels), core (run loop), services (ad
// client, link opener), device (settings).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ad_client.h"
#include "platform/ui/view.h"

namespace platform {

class Button;
class ImageView;
class Label;
class Timer;
class Window;

// What a full-screen ad tells its owner.
struct AdScreenCallbacks {
    std::function<void()> displayed;
    std::function<void()> clicked;
    // A video's playback ended: how much of it was shown, and whether to the end.
    std::function<void(double percent, bool fullyWatched)> playbackEnded;
    // The ad left the screen: closed by the player (the close button or Esc) or not (a
    // click, or the network hid it).
    std::function<void(bool closedByPlayer)> hidden;
};
struct AdScreenOptions {
    bool closesOnClick = true;
    bool reportsImpression = true;  // false when the ad was already counted (an opened banner)
};

class AdScreen : public View {
public:
    using Callbacks = AdScreenCallbacks;
    using Options = AdScreenOptions;

    // Puts `ad` on `window` (the current window when null). The displayed callback follows on
    // the run loop. Nothing (and no callback) when there is no window or no picture.
    static std::shared_ptr<AdScreen> present(std::shared_ptr<const Ad> ad, Callbacks callbacks, Options options = {},
                                             Window* window = nullptr);
    // The links an ad may open: http, https and the store's scheme (the setting
    // "storeLinkScheme", "itms-apps" by default).
    static std::vector<std::string> openableSchemes();

    AdScreen(std::shared_ptr<const Ad> ad, Callbacks callbacks, Options options, Rect bounds);
    ~AdScreen() override;
    const char* typeName() const override { return "AdScreen"; }

    const Ad& ad() const { return *ad_; }
    bool isShown() const { return shown_; }
    // Takes the ad off the screen as the network does (not by the player).
    void hide();
    // What the player does.
    void close();
    void click();
    // The seconds a video has left; 0 for other ads.
    double secondsLeft() const;

    bool handleBackAction() override;
    void layoutSubviews() override;

private:
    void tick();
    void leave(bool closedByPlayer);

    std::shared_ptr<const Ad> ad_;
    Callbacks callbacks_;
    Options options_;
    std::shared_ptr<ImageView> picture_;
    std::shared_ptr<Button> clickArea_;
    std::shared_ptr<Button> closeButton_;
    std::shared_ptr<Label> countdown_;
    std::shared_ptr<Timer> timer_;
    double started_ = 0;
    bool shown_ = false;
    bool ended_ = false;
};

}  // namespace platform
