// Ads, headless against vantoro-cloud on this machine: the interstitial decided and shown from a
// level's end, timed from the gate (the 0.3 s delay over) to the ad's first drawn frame, its
// creative cached (the aim is under 30 ms); and a frame of the game screen's level end at
// 1136x640 with the banner strip on screen and without it (the aim is under 1 ms more).
#include <benchmark/benchmark.h>

#include <string>

#include "app/AppDelegate.h"
#include "cloud_process.h"
#include "gamecore/screens/GameViewController.h"
#include "headless_game.h"
#include "platform/core/run_loop.h"
#include "platform/device/settings.h"
#include "platform/gfx/gl_context.h"
#include "platform/net/reachability.h"
#include "platform/ads/ad_screen.h"
#include "platform/ui/window.h"
#include "progression/Records.h"
#include "services/ads/AdsController.h"
#include "services/ads/BannersManager.h"
#include "services/ads/InterstitialsManager.h"
#include "services/remote_config/RemoteConfig.h"

namespace {

benchsupport::Cloud& cloud() {
    static benchsupport::Cloud running(VANTORO_CLOUD_PROGRAM);
    return running;
}

// The game on the main menu (or world 1 level 1), its ads served by the cloud.
std::unique_ptr<platform::HeadlessHost> launchedWithAds(bool inTheLevel) {
    platform::Reachability::shared().setReachable(true);
    platform::Settings::shared().setString("fileServerURL", cloud().url());
    platform::Settings::shared().setString("adServiceURL", cloud().url());
    resetGameCore();
    AppDelegate::resetForTests();
    AdsController::resetForTests();
    if (inTheLevel) AppDelegate::shared().setLaunchChoice(PlayChoice{1, 1, {}});
    platform::HeadlessHost::Options options;
    options.metrics = platform::screenMetricsFor(platform::DeviceProfile::current());
    auto host = platform::HeadlessHost::create(options);
    host->launch(AppDelegate::shared());
    host->advance(0.5);
    return host;
}

// Runs the main run loop until `done` (network answers land there), a few seconds at most.
bool pumpUntil(platform::HeadlessHost& host, const std::function<bool()>& done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
        if (host.runLoop().runOnce() == 0) usleep(1000);
    }
    return done();
}

platform::AdScreen* adOnScreen(platform::HeadlessHost& host) {
    for (const auto& view : host.window().subviews())
        if (auto* ad = dynamic_cast<platform::AdScreen*>(view.get())) return ad;
    return nullptr;
}

void BM_InterstitialFromTheLevelsEnd(benchmark::State& state) {
    BenchProfile profile("vantoro-bench-ads");
    auto host = launchedWithAds(false);
    // Interstitials on, the player past the first session and the rating prompt.
    RemoteConfig::sharedInstance().interstitialsAreEnabled = true;
    RemoteConfig::sharedInstance().interstitialsEnabledMinimumVersion = 0;
    AppDelegate::shared().recordsJogo->shouldAskRating = false;
    AppDelegate::shared().recordsJogo->setinterstitialsConfigurationWhenFirstOpenedIfNecessary(0);
    AppDelegate::shared().updateAdsController();
    AdsController& ads = AdsController::instance();
    ads.isFirstSession = false;
    ads.interstitialProviders = {"chartboost"};
    ads.cacheLocation(InterstitialsManager::kLevelCleared);
    for (auto _ : state) {
        state.PauseTiming();
        if (!pumpUntil(*host, [&] { return ads.hasCachedInterstitialAt(InterstitialsManager::kLevelCleared, "chartboost"); })) {
            state.SkipWithError("no interstitial came from vantoro-cloud");
            break;
        }
        ads.lastIntersticialDate.reset();
        state.ResumeTiming();
        InterstitialsManager::showInterstitial(InterstitialsManager::kLevelCleared);
        host->drawFrame();
        state.PauseTiming();
        platform::AdScreen* ad = adOnScreen(*host);
        if (ad == nullptr) {
            state.SkipWithError("the interstitial was not shown");
            break;
        }
        ad->close();
        state.ResumeTiming();
    }
    host.reset();
}
BENCHMARK(BM_InterstitialFromTheLevelsEnd)->Unit(benchmark::kMillisecond);

// One frame of the level's end on a four-inch retina phone (1136x640), its strip showing the
// slots' ads (or hidden for good).
void levelEndFrame(benchmark::State& state, bool withStrip) {
    BenchProfile profile("vantoro-bench-ads", platform::DeviceKind::Phone4);
    auto host = launchedWithAds(true);
    GameViewController& game = *AppDelegate::shared().controladorJogo;
    BannersManager* strip = game.bannersManager.get();
    if (strip == nullptr ||
        !pumpUntil(*host, [&] { return strip->gadBanners.front()->isBannerLoaded() && strip->iadBannerView->isBannerLoaded(); })) {
        state.SkipWithError("the banners got no ads from vantoro-cloud");
        return;
    }
    if (!withStrip) strip->hideAllBanners();
    game.fimDaFaseViewVisible = true;
    host->advance(0.1);
    for (auto _ : state) {
        game.drawFrame();
        host->drawFrame();
    }
    state.SetLabel(std::to_string(host->context().pixelWidth()) + "x" + std::to_string(host->context().pixelHeight()));
}

void BM_LevelEndFrameWithTheBannerStrip(benchmark::State& state) { levelEndFrame(state, true); }
void BM_LevelEndFrameWithoutTheBannerStrip(benchmark::State& state) { levelEndFrame(state, false); }
BENCHMARK(BM_LevelEndFrameWithTheBannerStrip)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelEndFrameWithoutTheBannerStrip)->Unit(benchmark::kMillisecond);

}  // namespace
