#include "platform/random.h"

#include <random>

#include "platform/backend.h"

namespace {
// std::mt19937's parameters on 32-bit words: the same numbers (the parameters
// fix the algorithm), with half the state to walk through at every refill of
// 624 numbers (std::mt19937 keeps its words in uint_fast32_t, 64 bits here).
using MersenneTwister32 = std::mersenne_twister_engine<uint32_t, 32, 624, 397, 31, 0x9908b0df, 11, 0xffffffff, 7,
                                                       0x9d2c5680, 15, 0xefc60000, 18, 1812433253>;
MersenneTwister32 generator;
}  // namespace

// A seed below 2^32 seeds the generator directly; a larger one through a
// seed sequence of both its halves, so that no two seeds give one race.
void seedGenerator(uint64_t seed) {
    if (seed <= 0xFFFFFFFFu) {
        generator.seed(uint32_t(seed));
        return;
    }
    std::seed_seq halves{uint32_t(seed), uint32_t(seed >> 32)};
    generator.seed(halves);
}

uint32_t generatorNext() { return uint32_t(generator()); }

void seedRandom() { seedGenerator(platform.randomSeed()); }

uint16_t randomBelow(uint16_t n) {
    if (platform.scriptedRandom) return platform.scriptedRandom(n);
    // Rejection keeps every value equally likely: only the largest multiple of n
    // below 2^32 is used. That multiple is above 2^32 - n, so a value below
    // 2^32 - n is taken without working it out.
    uint32_t v = generatorNext();
    if (v >= uint32_t(0) - n) {
        const uint32_t limit = uint32_t(0x100000000ull - 0x100000000ull % n);
        while (limit != 0 && v >= limit) v = generatorNext();
    }
    return uint16_t(v % n);
}
