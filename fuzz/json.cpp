// JSON text as every document from the server and every kept record is read, written back; what
// is written reads back the same (written again, the same text).
#include "fuzz_support.h"
#include "platform/data/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto value = platform::parseJson(fuzz::text(data, size), "fuzz");
    if (!value) return 0;
    const std::string written = platform::writeJson(*value);
    auto reread = platform::parseJson(written, "fuzz written");
    if (!reread || *reread != *value || platform::writeJson(*reread) != written) __builtin_trap();
    return 0;
}
