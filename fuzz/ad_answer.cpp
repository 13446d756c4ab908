// The ad networks' client reading the ad service's answer to a request for an ad: the JSON that
// says whether the ad was filled, and its id, creative address, link and size. The first byte
// picks the kind of ad asked for.
#include <string>

#include "fuzz_support.h"
#include "platform/ads/ad_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    platform::AdRequest request;
    request.provider = "chartboost";
    request.kind = static_cast<platform::AdKind>(data[0] % 3);
    request.location = "GameOver";
    std::string url, why;
    const auto ad = platform::AdClient::parseAnswer(fuzz::text(data + 1, size - 1), request, &url, &why);
    // An ad read is whole: an id, a size within bounds and a creative fetched over http(s).
    if (ad && (ad->id.empty() || ad->size.width <= 0 || ad->size.height <= 0 || ad->size.width > 4096 ||
               !(url.starts_with("http://") || url.starts_with("https://"))))
        __builtin_trap();
    if (ad) (void)platform::AdClient::cacheFile(url);
    return 0;
}
