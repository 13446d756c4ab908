// Keyed archives (the profile's archived objects): any bytes, any object graph. An archive that
// is read writes back to one that reads back the same (written again, the same bytes).
#include "fuzz_support.h"
#include "platform/storage/keyed_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto root = platform::unarchiveBytes(fuzz::text(data, size));
    if (!root) return 0;
    auto written = platform::archiveToBytes(*root);
    if (!written) return 0;  // a graph an archive cannot hold is refused
    auto reread = platform::unarchiveBytes(*written);
    if (!reread) __builtin_trap();
    auto again = platform::archiveToBytes(*reread);
    if (!again || *again != *written) __builtin_trap();
    return 0;
}
