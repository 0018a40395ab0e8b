// The direction vector and the normalisation of headings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "race_fixture.h"

namespace {

// A vector component as a whole number of 45ths (45 is exactly 1).
void expectFortyFifths(Real48 component, int fortyFifths, const char* what, int heading) {
    // Zero and plus or minus one can be stored exactly, so they are compared for equality. The
    // other 45ths, such as 30/45, have no finite binary form and get a tolerance of 1e-11.
    if (fortyFifths == 0 || fortyFifths == 45 || fortyFifths == -45)
        EXPECT_EQ(component.toDouble(), fortyFifths / 45.0) << what << " at heading " << heading << " is not exact";
    else
        EXPECT_NEAR(component.toDouble(), fortyFifths / 45.0, 1e-11) << what << " at heading " << heading;
}

// Resets worm 1, so nothing from an earlier heading can leak in, then turns it through turnTo. The
// reference is to the shared worms[1]: the next call overwrites it, so a caller that needs two
// results must copy the first.
Worm& withHeading(uint16_t heading) {
    worms[1] = Worm{};
    turnTo(1, heading);
    return worms[1];
}

// The vector runs along a square, not a circle: one component is a full 45 and the other counts
// the degrees from the nearest axis. Heading 100 is 10 past 90 and gives (45, 10); heading 200 is
// 20 past 180 and gives (-20, 45).
struct VectorCase {
    uint16_t heading;
    int dirX;  // in 45ths
    int dirY;
};

void PrintTo(const VectorCase& c, std::ostream* os) { *os << "heading" << c.heading; }

class DirectionVector : public ::testing::TestWithParam<VectorCase> {};

TEST_P(DirectionVector, MatchesWorkedValue) {
    const VectorCase& c = GetParam();
    const Worm& w = withHeading(c.heading);
    EXPECT_EQ(w.heading, c.heading);
    expectFortyFifths(w.dirX, c.dirX, "dirX", c.heading);
    expectFortyFifths(w.dirY, c.dirY, "dirY", c.heading);
}

// The four axes and four diagonals are the points where the rule changes; the rest lie between
// them. 359 is one degree short of the wrap, so dirX is -1/45.
INSTANTIATE_TEST_SUITE_P(WorkedValues, DirectionVector,
                         ::testing::Values(VectorCase{0, 0, -45}, VectorCase{30, 30, -45}, VectorCase{45, 45, -45},
                                           VectorCase{60, 45, -30}, VectorCase{90, 45, 0}, VectorCase{100, 45, 10},
                                           VectorCase{135, 45, 45}, VectorCase{180, 0, 45}, VectorCase{200, -20, 45},
                                           VectorCase{225, -45, 45}, VectorCase{270, -45, 0}, VectorCase{300, -45, -30},
                                           VectorCase{315, -45, -45}, VectorCase{330, -30, -45},
                                           VectorCase{359, -1, -45}));

// Around the whole circle one component is exactly ±1, and one degree more
// changes exactly one component by 1/45: a wrong row bound breaks this.
TEST(DirectionVector, RunsAlongTheSquareWithoutJumps) {
    for (int h = 0; h < 360; ++h) {
        const Worm a = withHeading(uint16_t(h));
        // The modulo makes heading 359 compare with 0, which closes the circle.
        const Worm b = withHeading(uint16_t((h + 1) % 360));
        const double ax = a.dirX.toDouble(), ay = a.dirY.toDouble();
        EXPECT_EQ(std::max(std::fabs(ax), std::fabs(ay)), 1.0) << "heading " << h;
        const double dx = std::fabs(b.dirX.toDouble() - ax), dy = std::fabs(b.dirY.toDouble() - ay);
        // The other component must stay exactly equal. From 44 to 45 only dirX moves, from 45 to
        // 46 only dirY.
        const bool oneStepInX = std::fabs(dx - 1 / 45.0) < 1e-11 && dx > 0 && dy == 0;
        const bool oneStepInY = std::fabs(dy - 1 / 45.0) < 1e-11 && dy > 0 && dx == 0;
        EXPECT_TRUE(oneStepInX || oneStepInY) << "from heading " << h << " to " << (h + 1) % 360;
    }
}

struct NormaliseCase {
    uint16_t heading;
    uint16_t normalised;
};

void PrintTo(const NormaliseCase& c, std::ostream* os) { *os << "heading" << c.heading; }

class Normalisation : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(Normalisation, BringsTurnsBackIntoRangeWithTheirVector) {
    const NormaliseCase& c = GetParam();
    // This has to be a copy, because the next withHeading call reuses the same worm.
    const Worm expected = withHeading(c.normalised);
    const Worm& w = withHeading(c.heading);
    EXPECT_EQ(w.heading, c.normalised);
    EXPECT_EQ(w.dirX, expected.dirX);
    EXPECT_EQ(w.dirY, expected.dirY);
}

// A left turn past 0 wraps in 16 bits: 65506 is 65536 - 30 and becomes 330. 65176 stands for -360
// and 719 is the last value that a single subtraction of 360 brings into range.
INSTANTIATE_TEST_SUITE_P(Turns, Normalisation,
                         ::testing::Values(NormaliseCase{65506, 330}, NormaliseCase{65281, 105}, NormaliseCase{65535, 359},
                                           NormaliseCase{65176, 0}, NormaliseCase{380, 20}, NormaliseCase{360, 0},
                                           NormaliseCase{614, 254}, NormaliseCase{719, 359}, NormaliseCase{0, 0},
                                           NormaliseCase{359, 359}));

struct OutOfRangeCase {
    uint16_t heading;
    uint16_t after;
};

void PrintTo(const OutOfRangeCase& c, std::ostream* os) { *os << "heading" << c.heading; }

class OutOfRange : public ::testing::TestWithParam<OutOfRangeCase> {};

TEST_P(OutOfRange, KeepsTheOldVector) {
    const OutOfRangeCase& c = GetParam();
    Worm& w = worms[2];
    // A quarter and an eighth are exact in binary, and no heading yields this pair because one
    // component would be plus or minus 1. An unchanged vector is therefore certain to show.
    w.dirX = Real48(Extended(1) / Extended(4));
    w.dirY = Real48(Extended(-1) / Extended(8));
    w.heading = c.heading;
    updateDirection(2);
    EXPECT_EQ(w.heading, c.after);
    EXPECT_EQ(w.dirX.toDouble(), 0.25);
    EXPECT_EQ(w.dirY.toDouble(), -0.125);
}

// 720 loses 360 only once and stays out of range at 360. 32000 is still reduced, while 32001 and
// 65175 are left as they are; 65175 lies just below the lowest wrapped value that is normalised.
INSTANTIATE_TEST_SUITE_P(Headings, OutOfRange,
                         ::testing::Values(OutOfRangeCase{720, 360}, OutOfRangeCase{32000, 31640},
                                           OutOfRangeCase{32001, 32001}, OutOfRangeCase{65175, 65175}));

}  // namespace
