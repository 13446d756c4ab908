// Keyed archives (the profile's archived objects): any bytes, any object graph.
#include "fuzz_support.h"
#include "platform/storage/keyed_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto root = platform::unarchiveBytes(fuzz::text(data, size));
    if (root) (void)platform::archiveToBytes(*root);
    return 0;
}
