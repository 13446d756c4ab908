// The random source the game draws from. Injectable: play seeds it from entropy, tests seed it.
#pragma once
#include <cstdint>
#include <random>

namespace platform {

class Random {
public:
    explicit Random(uint64_t seed) : engine_(seed) {}
    static uint64_t entropySeed();

    uint32_t next32() { return static_cast<uint32_t>(engine_()); }
    // Uniform integer in [0, bound); 0 when bound is 0 (like the platform's arc4random_uniform).
    uint32_t uniform(uint32_t bound);
    // Uniform double in [0, 1).
    double unit();
    void reseed(uint64_t seed) { engine_.seed(seed); }

    // The shared source; seeded from entropy on first use unless a test reseeded it.
    static Random& shared();

private:
    std::mt19937_64 engine_;
};

}  // namespace platform
