// Shop speed, headless: from the main menu's shop button to the shop's first drawn frame, its
// view made for the first time with its nine outfit tiles and its cards refreshed (the aim is
// under 30 ms; the frames of the screen change that follow are the sliding animation's, not
// the opening's); and one frame of the shop while the strip scrolls, at 1136x640 (every card,
// tile and label drawn).
#include <benchmark/benchmark.h>

#include <string>

#include "app/AppDelegate.h"
#include "headless_game.h"
#include "platform/gfx/gl_context.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/window.h"
#include "progression/screens/ShopViewController.h"

namespace {

// Taps the main menu's shop button and draws the first frame of the screen change, the shop's
// view made and on the window.
void showShop(platform::HeadlessHost& host) {
    host.tap("shopButton");
    host.advance(1.0 / 60);
}

// Opens the shop and runs the screen change to its end.
void openShop(platform::HeadlessHost& host) {
    ShopViewController* shop = AppDelegate::shared().controladorLoja;
    showShop(host);
    for (int i = 0; i < 60 && host.window().topViewController() != shop; ++i) host.advance(1.0 / 60);
    host.advance(platform::ViewController::kTransitionSeconds);
}

void BM_OpenShopWithItsTiles(benchmark::State& state) {
    BenchProfile profile("vantoro-bench-shop");
    for (auto _ : state) {
        state.PauseTiming();
        auto host = launchedOnTheMainMenu();
        state.ResumeTiming();
        showShop(*host);
        benchmark::DoNotOptimize(AppDelegate::shared().controladorLoja->achievementItensDictionary.size());
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenShopWithItsTiles)->Unit(benchmark::kMillisecond);

// One frame of the shop on a four-inch retina phone (1136x640) while the strip moves by a few
// points a frame from one end to the other and back.
void BM_ShopScrollingFrame(benchmark::State& state) {
    BenchProfile profile("vantoro-bench-shop", platform::DeviceKind::Phone4);
    auto host = launchedOnTheMainMenu();
    openShop(*host);
    platform::ScrollView* strip = AppDelegate::shared().controladorLoja->viewProdutos;
    const float end = strip->contentSize().width - strip->bounds().size.width;
    float x = 0, step = 6;
    for (auto _ : state) {
        x += step;
        if (x < 0 || x > end) step = -step, x += 2 * step;
        strip->setContentOffset({x, 0});
        host->drawFrame();
    }
    state.SetLabel(std::to_string(host->context().pixelWidth()) + "x" + std::to_string(host->context().pixelHeight()));
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShopScrollingFrame)->Unit(benchmark::kMillisecond);

}  // namespace
