// Compressed answers and uploads: gzip or zlib, within the inflated-size cap.
#include "fuzz_support.h"
#include "platform/data/gzip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)platform::inflateGzipOrZlib(fuzz::text(data, size));
    (void)platform::inflateGzipOrZlib(fuzz::text(data, size), 4096);
    return 0;
}
