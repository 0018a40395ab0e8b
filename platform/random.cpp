#include "platform/random.h"

#include <random>

#include "platform/backend.h"

namespace {
std::mt19937 generator;
}

void seedGenerator(uint64_t seed) { generator.seed(std::mt19937::result_type(seed ^ (seed >> 32))); }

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
