// The race command's touch scripts.
#include <string>

#include "commands/race_runner.h"
#include "fuzz_support.h"

// Parses any bytes as a script and drops both result and error, so refusals pass.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    (void)parseTouchScript(std::string(fuzz::text(data, size)), &error);
    return 0;
}
