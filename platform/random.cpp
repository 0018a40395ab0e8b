#include "platform/random.h"

#include <random>

#include "platform/backend.h"

namespace {
std::mt19937 generator;
}

// A seed below 2^32 seeds the generator directly; a larger one through a
// seed sequence of both its halves, so that no two seeds give one race.
void seedGenerator(uint64_t seed) {
    if (seed <= 0xFFFFFFFFu) {
        generator.seed(std::mt19937::result_type(seed));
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
    // below 2^32 is used.
    const uint32_t limit = uint32_t(0x100000000ull - 0x100000000ull % n);
    uint32_t v;
    do v = generatorNext();
    while (limit != 0 && v >= limit);
    return uint16_t(v % n);
}
