// Promotions: a promo-network campaign chosen by relevance among 1,000 with their images (aim:
// under 1 ms), and the game's start on the headless host to the first frame drawn once its
// configuration has come from vantoro-cloud on this machine, with the start-up cross-promotion
// pop-up due (its alert in that frame) and without (aim: no more than 10 ms apart).
#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <functional>
#include <memory>

#include "cloud_process.h"
#include "headless_game.h"
#include "platform/core/random.h"
#include "platform/data/json.h"
#include "platform/device/settings.h"
#include "platform/gfx/image.h"
#include "platform/storage/atomic_file.h"
#include "platform/ui/window.h"
#include "services/ads/AdsController.h"
#include "services/promo/NotificationHandler.h"
#include "services/promo/ZulPromoController.h"
#include "services/remote_config/RemoteConfig.h"

namespace {

// The server starts on the first call and lives until the process ends, so both runs of the
// start-up benchmark and every putFile share one process and one data folder.
benchsupport::Cloud& cloud() {
    static benchsupport::Cloud running(VANTORO_CLOUD_PROGRAM);
    return running;
}

// `vantoro-cloud put-file PATH FILE` with these bytes.
bool putFile(const std::string& path, const std::string& bytes) {
    // Each call reuses the same scratch file. That works because putFile waits for the child to
    // exit before it returns, so no earlier command can still be reading it.
    const std::filesystem::path file = benchsupport::scratchFolder() / "document";
    if (!platform::writeFileAtomically(file, bytes)) return false;
    // This has to be a named local: argv keeps the raw pointer from c_str(), which must stay valid
    // until posix_spawn has returned.
    const std::string data = cloud().dataDir().string();
    const char* argv[] = {VANTORO_CLOUD_PROGRAM, "put-file", path.c_str(), file.c_str(), "--data-dir", data.c_str(),
                          nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's standard output to /dev/null, so that it does not mix with the benchmark
    // report; its standard error is left as it is.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order of the tests matters. After a failed spawn pid may still be -1, and waitpid(-1)
    // would wait for any child, the running server among them. A child ended by a signal counts as
    // a failure too, through WIFEXITED.
    return error == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Turns the run loop until the condition holds, for at most 5000 turns. It sleeps 1 ms only after
// a turn that returned 0, so an idle wait gives up after roughly five seconds or a little more.
// The closing call to done() catches a condition met on the very last turn.
bool pumpUntil(platform::HeadlessHost& host, const std::function<bool()>& done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
        if (host.runLoop().runOnce() == 0) usleep(1000);
    }
    return done();
}

void BM_CampaignChoiceAmong1000(benchmark::State& state) {
    BenchProfile profile("vantoro-bench-promo-choice");
    ZulPromoController::setInstance(std::make_unique<ZulPromoController>());
    ZulPromoController& promo = ZulPromoController::instance();
    platform::Image pixel;
    pixel.width = pixel.height = 1;
    pixel.pixels = {255, 255, 255, 255};
    // All the campaigns point to this one image, so the set-up makes a single picture rather than
    // 1,000.
    auto picture = std::make_shared<const platform::Image>(pixel);
    for (int i = 0; i < 1000; ++i) {
        auto c = std::make_shared<Campaign>();
        c->campaignId = "c" + std::to_string(i);
        // Relevance cycles from 1 to 7: campaign 0 gets 1, campaign 6 gets 7 and campaign 7 gets 1
        // again. The top value is therefore shared by 142 campaigns.
        c->relevance = static_cast<float>(1 + i % 7);
        c->timesToShow = 1000;
        // Every third campaign, 334 in all, names countries and includes this device's own; the
        // others carry an empty list.
        c->countryArray = i % 3 == 0 ? std::vector<std::string>{"PT", platform::DeviceProfile::current().countryCode}
                                     : std::vector<std::string>{};
        c->campImage = picture;
        promo.allCampaigns.push_back(std::move(c));
    }
    // A fixed seed gives whatever draws on the shared generator the same sequence in each run,
    // which keeps the timings comparable.
    platform::Random::shared().reseed(5);
    for (auto _ : state) benchmark::DoNotOptimize(promo.campaignToShow());
    ZulPromoController::setInstance(nullptr);
}
BENCHMARK(BM_CampaignChoiceAmong1000)->Unit(benchmark::kMicrosecond);

void BM_StartToTheFirstFrameWithTheConfiguration(benchmark::State& state) {
    const bool popupDue = state.range(0) == 1;
    // Without the pop-up this stays an empty object, but the document is still uploaded and
    // fetched, so the two runs differ only by the CrossPromoPopup section.
    platform::Json defaults = platform::Json::object();
    if (popupDue)
        defaults["CrossPromoPopup"] = {{"title", "Penguins on ice"}, {"campaign_id", "bench"},
                                       {"promotion_link", "https://games.example/ice"},
                                       {"activation_date", "2001/01/01 00:00:00"}};
    // Both runs write to the same path, so each one replaces the document of the run before it.
    // The port is tested first, and nothing is uploaded when the server has none.
    if (cloud().port <= 0 || !putFile("/vantoro/config.json", platform::Json{{"defaults", defaults}}.dump())) {
        state.SkipWithError("vantoro-cloud did not take the configuration");
        return;
    }
    int shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new player each time: a profile of its own (the user defaults are kept by folder).
        static int run = 0;
        // The counter is static and carries on from one run to the next: with 20 iterations each,
        // the first run uses folders 1 to 20 and the second 21 to 40.
        auto profile = std::make_unique<BenchProfile>("vantoro-bench-promo-start-" + std::to_string(++run));
        platform::Reachability::shared().setReachable(true);
        platform::Settings::shared().setString("fileServerURL", cloud().url());
        platform::Settings::shared().setString("pushRelayURL", "");
        resetGameCore();
        AppDelegate::resetForTests();
        AdsController::resetForTests();
        RemoteConfig::resetForTests();
        NotificationHandler::resetForTests();
        state.ResumeTiming();

        // The timed part begins here and takes in the creation of the host, the launch, the wait
        // for the configuration and the first frame.
        platform::HeadlessHost::Options options;
        options.metrics = platform::screenMetricsFor(platform::DeviceProfile::current());
        auto host = platform::HeadlessHost::create(options);
        host->launch(AppDelegate::shared());
        host->advance(0.2);  // the progress, then the configuration asked for
        if (!pumpUntil(*host, [] { return AppDelegate::shared().remoteConfigIsLoaded; })) {
            state.SkipWithError("the configuration did not arrive");
            break;
        }
        host->drawFrame();
        if (host->window().topAlert() != nullptr) ++shown;

        state.PauseTiming();
        // The host goes before the profile it ran on. Leaving through the break above gives the
        // same order, since locals are destroyed in reverse order of declaration.
        host.reset();
        profile.reset();
        state.ResumeTiming();
    }
    // Checks that the timings measured the intended case: with the pop-up due, all 20 starts must
    // have shown an alert, and without it none may.
    if (popupDue && shown != static_cast<int>(state.iterations())) state.SkipWithError("the pop-up was not shown");
    if (!popupDue && shown != 0) state.SkipWithError("an alert showed without the pop-up");
}
// The count is fixed because the library would otherwise add iterations until enough timed work
// had built up, repeating the costly paused set-up each time.
BENCHMARK(BM_StartToTheFirstFrameWithTheConfiguration)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
