// A recorded run given to `race --ghost`: any bytes. A run that is taken holds 1 to 1200 frames
// of finite numbers, and writes back to the very bytes it was read from.
#include <cmath>

#include "fuzz_support.h"
#include "gamecore/race_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto file = fuzz::scratchFolder() / "ghost.run";
    if (!fuzz::writeFile(file, fuzz::text(data, size))) return 0;
    std::string error;
    const auto run = leArquivoDeCorrida(file, &error);
    if (!run) return 0;
    if (run->empty() || run->size() > static_cast<size_t>(kTamanhoDaCorrida)) __builtin_trap();
    for (const RaceFrame& f : *run)
        for (float v : {f.x, f.y, f.vx, f.vy, f.angle})
            if (!std::isfinite(v)) __builtin_trap();
    if (bytesDaCorrida(run->data(), static_cast<int>(run->size())) != fuzz::text(data, size)) __builtin_trap();
    return 0;
}
