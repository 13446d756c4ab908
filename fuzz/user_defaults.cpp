// The user-defaults file as the store reads it at start (a damaged one is moved aside).
#include "fuzz_support.h"
#include "platform/storage/user_defaults.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto folder = fuzz::scratchFolder() / "defaults";
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
    const auto file = folder / "is.sorvenda.vantoro.plist";
    if (!fuzz::writeFile(file, fuzz::text(data, size))) return 0;
    platform::UserDefaults store(file);
    (void)store.integer("launches");
    (void)store.string("name");
    (void)store.dictionary();
    return 0;
}
