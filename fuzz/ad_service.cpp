// vantoro-cloud's ad service reading requests: an ad request's provider, kind, location, size
// and app (lines of the input), a report's JSON body, and creative and page names. The first
// byte picks the reader; the store is a real SQLite file in the scratch folder, its provider
// settings left as they are. No answer waits: the answer delay is only handed back.
#include <string>
#include <vector>

#include "ads/ad_service.h"
#include "store/cloud_store.h"
#include "fuzz_support.h"

namespace {

cloud::AdService& service() {
    static cloud::CloudStore* store = [] {
        auto* s = new cloud::CloudStore;
        std::string error;
        if (!s->open(fuzz::scratchFolder() / "cloud", &error)) __builtin_trap();
        return s;
    }();
    static cloud::AdService* ads = [] {
        auto* a = new cloud::AdService(*store);
        std::string error;
        if (!a->prepare(&error)) __builtin_trap();
        return a;
    }();
    return *ads;
}

std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    while (true) {
        const size_t end = text.find('\n');
        out.emplace_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view body = fuzz::text(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        std::vector<std::string> parts = lines(body);
        parts.resize(5);
        const cloud::AdService::Answer answer = service().serve({parts[0], parts[1], parts[2], parts[3], parts[4]});
        if (answer.status < 200 || answer.status > 599) __builtin_trap();
        break;
    }
    case 1:
        (void)service().report(body);
        break;
    default: {
        const std::string name(body);
        (void)service().creative(name);
        (void)service().page(name);
        break;
    }
    }
    return 0;
}
