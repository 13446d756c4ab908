// JSON text as every document from the server and every kept record is read, written back.
#include "fuzz_support.h"
#include "platform/data/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto value = platform::parseJson(fuzz::text(data, size), "fuzz");
    if (value) (void)platform::writeJson(*value);
    return 0;
}
