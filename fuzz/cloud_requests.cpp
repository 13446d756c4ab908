// vantoro-cloud's own reading of requests: analytics uploads (gzip or inflated JSON lines),
// the analytics service's batches, install attributions (form bodies) and the file server's
// If-None-Match and document paths. The first byte picks the reader; the store is a real
// SQLite file in the scratch folder.
#include <string>

#include "analytics/analytics_service.h"
#include "store/cloud_store.h"
#include "files/file_service.h"
#include "fuzz_support.h"

namespace {

cloud::AnalyticsService& service() {
    static cloud::CloudStore* store = [] {
        auto* s = new cloud::CloudStore;
        std::string error;
        if (!s->open(fuzz::scratchFolder() / "cloud", &error)) __builtin_trap();
        return s;
    }();
    static cloud::AnalyticsService* analytics = [] {
        auto* a = new cloud::AnalyticsService(*store);
        std::string error;
        if (!a->prepare(&error)) __builtin_trap();
        return a;
    }();
    return *analytics;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view body = fuzz::text(data + 1, size - 1);
    switch (data[0] % 5) {
    case 0: {
        cloud::AnalyticsService::Upload upload;
        upload.appKey = "key";
        upload.installId = "install";
        upload.body = std::string(body);
        (void)service().acceptUpload(upload);
        break;
    }
    case 1: {
        cloud::AnalyticsService::Upload upload;
        upload.appKey = "key";
        upload.gzipEncoded = true;
        upload.body = std::string(body);
        (void)service().acceptUpload(upload);
        break;
    }
    case 2:
        (void)service().acceptServiceEvents(body);
        break;
    case 3:
        (void)service().acceptAttribution("key", body);
        break;
    default:
        (void)cloud::FileService::ifNoneMatchNames(body, "\"abc\"");
        (void)cloud::FileService::isDocumentPath(body);
        (void)cloud::FileService::contentTypeFor(body);
        break;
    }
    return 0;
}
