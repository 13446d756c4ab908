// What the banner controllers attach to the banner views they use: the owning controller
// (activeBannerController, not owned) and, for AdMob and MoPub banners, whether an ad is loaded
// (isBannerLoaded, NO when never set). The iAd banner and the promo banner answer the loaded
// question themselves. Kept beside the views, dropped when their controller lets them go.
// Main thread.
#pragma once

namespace platform {
class View;
}
class BannerController;

BannerController* activeBannerController(const platform::View& banner);
void setActiveBannerController(const platform::View& banner, BannerController* owner);
// Whether the banner has an ad, asked the way its kind answers it.
bool isBannerLoaded(const platform::View& banner);
void setIsBannerLoaded(const platform::View& banner, bool loaded);
void forgetBannerExtensions(const platform::View& banner);
