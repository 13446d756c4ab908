// User-interface speed: a screen of fifty views (labels, images, buttons) drawn headless at
// 1136x640 with warm caches and with every label changing its text each frame, and loading
// the sample layout file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/core/bundle.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/run_loop.h"
#include "platform/gfx/gl_context.h"
#include "platform/gfx/image.h"
#include "platform/ui/button.h"
#include "platform/ui/gl_canvas.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/view_controller.h"
#include "platform/ui/window.h"

namespace {

using namespace platform;

// A clock, run loop, bundle image, GL context and window shared by the benchmarks.
struct Stage {
    ManualClock clock{1000};
    RunLoop loop{clock};
    std::filesystem::path art;
    std::unique_ptr<GlContext> context;
    std::unique_ptr<GlCanvas> canvas;
    std::unique_ptr<Window> window;
    std::shared_ptr<ViewController> screen;
    std::vector<Label*> labels;

    Stage() {
        Clock::setShared(&clock);
        RunLoop::setMain(&loop);
        ScreenMetrics::setCurrent({Idiom::Phone, {568, 320}, 2});
        art = std::filesystem::temp_directory_path() / ("vantoro_bench_ui_" + std::to_string(::getpid()));
        std::filesystem::create_directories(art);
        Image tile;
        tile.width = tile.height = 64;
        tile.pixels.resize(64 * 64 * 4);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                std::uint8_t* p = tile.pixel(x, y);
                p[0] = static_cast<std::uint8_t>(x * 4), p[1] = static_cast<std::uint8_t>(y * 4), p[2] = 128, p[3] = 255;
            }
        savePng(tile, art / "bench_tile.png");
        auto folders = Bundle::main().searchFolders();
        folders.insert(folders.begin(), art);
        Bundle::main().setSearchFolders(folders);

        context = createHeadlessContext(1136, 640);
        canvas = std::make_unique<GlCanvas>();
        window = std::make_unique<Window>();
        screen = std::make_shared<ViewController>();
        window->setRootViewController(screen);
        View* root = screen->view();
        root->setBackgroundColor(Color::rgb(30, 40, 60));
        // Five rows of ten: label, image, button, label, image, button...
        for (int i = 0; i < 50; ++i) {
            Rect frame{8.f + static_cast<float>(i % 10) * 56, 8.f + static_cast<float>(i / 10) * 62, 52, 56};
            switch (i % 3) {
            case 0: {
                auto label = std::make_shared<Label>(frame);
                label->setText("Lv " + std::to_string(i));
                label->setFont("DejaVuSans-Bold", 14);
                label->setTextColor(Color::white());
                label->setOutline(Color::rgb(20, 20, 120), 1.5f);
                label->setAlignment(TextAlignment::Center);
                labels.push_back(label.get());
                root->addSubview(label);
                break;
            }
            case 1:
                root->addSubview(std::make_shared<ImageView>(frame, "bench_tile.png"));
                break;
            default: {
                auto button = std::make_shared<Button>(frame);
                button->setBackgroundImage("bench_tile.png");
                button->setTitle("Go");
                root->addSubview(button);
            }
            }
        }
        loop.runOnce();
    }
    ~Stage() {
        std::filesystem::remove_all(art);
    }
    void drawFrame() {
        context->bindDrawable();
        canvas->drawWindow(*window, 1136, 640);
        context->present();  // headless: waits for the frame to be finished
    }
};

Stage& stage() {
    static Stage* s = new Stage();  // lives for the whole run, like the game's screen
    return *s;
}

void BM_DrawFiftyViews(benchmark::State& state) {
    Stage& s = stage();
    if (!s.context) {
        state.SkipWithError("no headless GL context");
        return;
    }
    s.drawFrame();  // warm the image and text caches
    for (auto _ : state) s.drawFrame();
}
BENCHMARK(BM_DrawFiftyViews)->Unit(benchmark::kMillisecond);

void BM_DrawFiftyViewsNewTexts(benchmark::State& state) {
    Stage& s = stage();
    if (!s.context) {
        state.SkipWithError("no headless GL context");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (size_t i = 0; i < s.labels.size(); ++i) s.labels[i]->setText(std::to_string(frame) + ":" + std::to_string(i));
        s.drawFrame();
    }
    state.counters["labels"] = static_cast<double>(s.labels.size());
}
BENCHMARK(BM_DrawFiftyViewsNewTexts)->Unit(benchmark::kMillisecond);

void BM_LoadSampleLayout(benchmark::State& state) {
    stage();
    ScreenMetrics::setCurrent({Idiom::Phone, {480, 320}, 2});
    // Its outlets and actions are not registered here: keep their log lines out of the figures.
    LogSink previous = setLogSink([](std::string_view) {});
    for (auto _ : state) {
        auto screen = std::make_shared<ViewController>("SampleScreen");
        benchmark::DoNotOptimize(screen->view());
    }
    setLogSink(previous);
    ScreenMetrics::setCurrent({Idiom::Phone, {568, 320}, 2});
}
BENCHMARK(BM_LoadSampleLayout)->Unit(benchmark::kMicrosecond);

}  // namespace
