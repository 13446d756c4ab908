// Analytics benchmarks.
//   RecordEvent: one event with two attributes recorded by the maker's client on its work queue
//   with a session open (stored in its SQLite store); time per event when events come in a run
//   (aim: under 20 µs); RecordEventAlone: the same with every event written before the next.
//   PackBatch: a batch header and 1,000 event records written and gzip-compressed as an upload
//   body (aim: under 10 ms).
//   SinkStoresBatch: vantoro-cloud's analytics sink taking an upload of one batch of 1,000
//   records into its store (aim: under 20 ms).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "analytics/analytics_service.h"
#include "store/cloud_store.h"
#include "platform/data/gzip.h"
#include "platform/device/settings.h"
#include "platform/storage/profile.h"
#include "services/analytics/ZulAnalytics.h"
#include "services/analytics/zul_analytics_records.h"

namespace {

std::filesystem::path scratch(const char* name) {
    char pattern[] = "/tmp/vantoro-bench-XXXXXX";
    std::filesystem::path folder = std::filesystem::path(mkdtemp(pattern)) / name;
    std::filesystem::create_directories(folder);
    return folder;
}

std::string batchText(int records) {
    zul_analytics::DeviceAttributes device;
    device.installId = "5f0c3d1e-4b8a-4a55-9a2e-0e1f2a3b4c5d";
    device.appKey = "com-kivora-vantoro";
    std::string body = zul_analytics::headerRecord(1, 1368612000, "9e1f2a3b-4c5d-4e6f-8a9b-0c1d2e3f4a5b", device,
                                                   {{"activation_date", "2013-05-15"}, {"dd", "1"}});
    const platform::Json attributes = {{"LevelDesc", 7}, {"attempts", 3}};
    for (int i = 0; i < records; ++i) {
        body += zul_analytics::eventRecord("e" + std::to_string(i), "com-kivora-vantoro", "session", "WonLevel",
                                           std::nullopt, "0.00", 1368612000 + i, attributes);
    }
    return body;
}

// The client with a session open, storing into a scratch profile (once for all benchmarks).
ZulAnalytics& sessionInScratchProfile() {
    static ZulAnalytics& client = [] () -> ZulAnalytics& {
        platform::Profile::setShared(scratch("profile"));
        platform::Profile::shared().ensureFolders();
        platform::Settings::shared().setString("analyticsServerDomain", "");  // no uploads
        ZulAnalytics& opened = ZulAnalytics::shared();
        opened.setIsInstallUser(true);
        opened.startSession("com-kivora-vantoro");
        opened.waitUntilIdle();
        return opened;
    }();
    return client;
}

void RecordEvent(benchmark::State& state) {
    ZulAnalytics& client = sessionInScratchProfile();
    const platform::Json attributes = {{"LevelDesc", "7"}, {"attempts", "3"}};
    constexpr int kPerRound = 1000;
    for (auto _ : state) {
        for (int i = 0; i < kPerRound; ++i) client.tagEvent("WonLevel", attributes);
        client.workQueue().drain();
    }
    state.SetItemsProcessed(state.iterations() * kPerRound);  // events a second
}
BENCHMARK(RecordEvent)->Unit(benchmark::kMillisecond)->UseRealTime();

// One event at a time, each written (committed) before the next is tagged: the worst case of a
// game tagging events far apart.
void RecordEventAlone(benchmark::State& state) {
    ZulAnalytics& client = sessionInScratchProfile();
    const platform::Json attributes = {{"LevelDesc", "7"}, {"attempts", "3"}};
    for (auto _ : state) {
        client.tagEvent("WonLevel", attributes);
        client.workQueue().drain();
    }
}
BENCHMARK(RecordEventAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();

void PackBatch(benchmark::State& state) {
    for (auto _ : state) {
        const std::string body = batchText(1000);
        auto compressed = platform::gzipCompress(body);
        benchmark::DoNotOptimize(compressed);
    }
}
BENCHMARK(PackBatch)->Unit(benchmark::kMillisecond);

void SinkStoresBatch(benchmark::State& state) {
    cloud::CloudStore store;
    std::string error;
    store.open(scratch("cloud"), &error);
    cloud::AnalyticsService sink(store);
    sink.prepare(&error);
    const std::string text = batchText(1000);
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new batch each time (a batch sent again is not kept twice).
        std::string body = text;
        const std::string uuid = "9e1f2a3b-4c5d-4e6f-8a9b-0c1d2e3f4a5b";
        body.replace(body.find(uuid), uuid.size(), "batch-" + std::to_string(++n));
        cloud::AnalyticsService::Upload upload;
        upload.appKey = "com-kivora-vantoro";
        upload.body = *platform::gzipCompress(body);
        state.ResumeTiming();
        const auto answer = sink.acceptUpload(upload);
        if (answer.status != 200) state.SkipWithError("the sink refused the batch");
    }
}
BENCHMARK(SinkStoresBatch)->Unit(benchmark::kMillisecond);

}  // namespace
