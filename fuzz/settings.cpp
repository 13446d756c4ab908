// A --settings file laid over the built-in settings: any JSON text. A file that is taken holds
// only keys whose kind matches what it replaces; one that is refused changes nothing.
#include "fuzz_support.h"
#include "platform/device/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = fuzz::scratchFolder() / "settings.json";
    if (!fuzz::writeFile(file, fuzz::text(data, size))) return 0;
    platform::Settings settings;
    settings.setString("fileServerURL", "http://127.0.0.1:8080");
    std::string error;
    const bool taken = settings.loadFile(file, &error);
    if (!taken && settings.keys() != std::vector<std::string>{"fileServerURL"}) __builtin_trap();
    if (settings.string("fileServerURL").empty()) __builtin_trap();  // text stays text
    for (const std::string& key : settings.keys()) {
        (void)settings.string(key);
        (void)settings.number(key);
        (void)settings.flag(key);
    }
    return 0;
}
