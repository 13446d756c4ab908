// The remote configuration document ("config.json") as downloaded and applied to the game's
// settings: its defaults and version sections, handler sections and encrypted values.
#include "fuzz_support.h"
#include "services/remote_config/RemoteConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RemoteConfig& config = RemoteConfig::sharedInstance();
    auto document = config.parseDownloadedData(std::string(fuzz::text(data, size)));
    if (document) config.applyMapping(*document);
    (void)config.getInterstitialsProviders();
    return 0;
}
