// The program's one random generator.
#pragma once

#include <cstdint>

// Seeds the generator (from the time of day in the game); once per race.
void seedRandom();
// A uniform whole number from 0 to n - 1; n is never 0.
uint16_t randomBelow(uint16_t n);

// The generator itself: the 32-bit Mersenne Twister, seeded with `seed`.
void seedGenerator(uint64_t seed);
uint32_t generatorNext();
