/*
 * Draws from one 64-bit Mersenne Twister engine, so results depend on the seed and the order of
 * calls.
 */
#include "platform/core/random.h"

namespace platform {

uint64_t Random::entropySeed() {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
}

uint32_t Random::uniform(uint32_t bound) {
    // With 0, bound - 1 would wrap to the largest value.
    if (bound == 0) return 0;
    std::uniform_int_distribution<uint32_t> pick(0, bound - 1);
    return pick(engine_);
}

double Random::unit() {
    // 53 random bits into [0, 1).
    return static_cast<double>(engine_() >> 11) * (1.0 / 9007199254740992.0);
}

Random& Random::shared() {
    static auto* random = new Random(entropySeed());
    return *random;
}

}  // namespace platform
