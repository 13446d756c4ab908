// PNG pictures (the players' pictures and art files) decoded to pixels.
#include "fuzz_support.h"
#include "platform/gfx/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Image image = platform::decodePng(fuzz::text(data, size), "fuzz");
    if (!image.empty() && image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4) __builtin_trap();
    return 0;
}
