// The random generator: the well-known Mersenne Twister, every range value reachable, none beyond.
#include "platform/random.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/backend.h"

namespace {

TEST(Random, IsTheStandardMersenneTwister) {
    seedGenerator(5489);  // the reference seed: its 10000th output is 4123659995
    uint32_t v = 0;
    for (int i = 0; i < 10000; ++i) v = generatorNext();
    EXPECT_EQ(v, 4123659995u);
}

TEST(Random, CoversEveryValueOfTheRangesTheGameUses) {
    const auto saved = platform.scriptedRandom;
    platform.scriptedRandom = nullptr;
    seedGenerator(1);
    for (int range : {1, 2, 5, 100, 360, 420, 600, 1920, 16320}) {
        const auto n = uint16_t(range);
        std::vector<int> seen(n);
        for (int i = 0; i < 40 * int(n); ++i) {
            const uint16_t v = randomBelow(n);
            ASSERT_LT(v, n);
            ++seen[v];
        }
        for (int k = 0; k < n; ++k) EXPECT_GT(seen[k], 0) << "value " << k << " of " << n;
    }
    platform.scriptedRandom = saved;
}

}  // namespace
