// The worm step: pace, movement, collision, shield and the crash box.
#include <gtest/gtest.h>

#include "race_fixture.h"

namespace {

// Checks how a worm advances by reading back both its state in worms and the pixels on the drawn
// screen, which is also what collisions are decided from. The fixture opens the screen and sets
// worm 1 at (320, 240) with heading 90, so its next step enters (321, 240); tests paint that pixel
// beforehand to put something in the way. Pace cases call stepWorm directly and count passes,
// while the others go through stepNow, which moves on each call. Crash boxes are tested through
// markCrash alone, without a step.
class WormStep : public RaceTest {
protected:
    void SetUp() override {
        // GoogleTest calls only the most derived SetUp, so the base one has to be called by hand,
        // before the screen and the worm are set.
        RaceTest::SetUp();
        openScreen();
        place(1, 320, 240, 90);
    }

    // A baseSpeed of 0 steps on every pass.
    static void stepNow(WormIndex i) {
        // Zero makes the pace product zero whatever the worm's speedLevel, and it stays set for
        // the rest of the test.
        gameSettings.baseSpeed = 0;
        stepWorm(i);
    }
};

struct StepPaceCase {
    uint8_t baseSpeed;
    uint16_t speedLevel;
    // The expected values fit half of baseSpeed times speedLevel, rounded up and at least 1, with
    // the product kept to 16 bits. 5 * 5 = 25 gives 13; 6 * 65531 = 393186 wraps to 65506 and
    // gives 32753.
    int everyNthPass;
};

// The cast matters: a uint8_t would be streamed as a character, not a number.
void PrintTo(const StepPaceCase& c, std::ostream* os) { *os << "base" << int(c.baseSpeed) << "_level" << c.speedLevel; }

class Pace : public WormStep, public ::testing::WithParamInterface<StepPaceCase> {};

TEST_P(Pace, StepsOnEveryNthPass) {
    const StepPaceCase& c = GetParam();
    gameSettings.baseSpeed = c.baseSpeed;
    worms[1].speedLevel = c.speedLevel;
    // The second round shows that the count starts afresh after a step, as tick is back at 0.
    for (int step = 1; step <= 2; ++step) {
        for (int pass = 1; pass < c.everyNthPass; ++pass) stepWorm(1);
        EXPECT_EQ(worms[1].distance, uint32_t(step - 1)) << "stepped early";
        stepWorm(1);
        EXPECT_EQ(worms[1].distance, uint32_t(step)) << "did not step on pass " << c.everyNthPass;
        EXPECT_EQ(worms[1].tick, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Pace,
                         ::testing::Values(StepPaceCase{6, 2, 6}, StepPaceCase{6, 8, 24}, StepPaceCase{6, 10, 30},
                                           StepPaceCase{6, 20, 60}, StepPaceCase{6, 0, 1}, StepPaceCase{5, 5, 13},
                                           StepPaceCase{0, 10, 1}, StepPaceCase{0, 65535, 1}, StepPaceCase{1, 2, 1},
                                           StepPaceCase{1, 3, 2}, StepPaceCase{6, 65531, 32753}));

// Level 20 needs 60 passes and level 18 needs 54. After 56 passes the count is already beyond the
// new limit, so the very next pass steps; a comparison for equality would miss it.
TEST_F(WormStep, LevelChangedMidCountIsComparedWithTheCountSoFar) {
    gameSettings.baseSpeed = 6;
    worms[1].speedLevel = 20;
    for (int pass = 1; pass <= 56; ++pass) stepWorm(1);
    EXPECT_EQ(worms[1].distance, 0u);
    worms[1].speedLevel = 18;
    stepWorm(1);
    EXPECT_EQ(worms[1].distance, 1u);
}

// Heading 135 moves a whole pixel on both axes, so a diagonal step is longer than a straight one.
TEST_F(WormStep, MovesByTheVectorAndDrawsTheEnteredPixel) {
    place(1, 320, 240, 135);
    stepNow(1);
    EXPECT_EQ(worms[1].posX.toDouble(), 321.0);
    EXPECT_EQ(worms[1].posY.toDouble(), 241.0);
    EXPECT_EQ(getpixel(321, 241), gameSettings.wormColour[1]);
    EXPECT_FALSE(worms[1].crashed);
    EXPECT_EQ(worms[1].distance, 1u);
}

TEST_F(WormStep, EnteredPixelIsRoundedTiesToEven) {
    place(1, 0, 240, 90);
    worms[1].posX = Real48(Extended(199) / Extended(2));  // 99.5, entering 100.5
    stepNow(1);
    EXPECT_EQ(getpixel(100, 240), gameSettings.wormColour[1]);
    stepNow(1);  // 101.5
    EXPECT_EQ(getpixel(102, 240), gameSettings.wormColour[1]);
    // 100.5 rounds to 100 and 101.5 to 102, so the trail has a gap at 101.
    EXPECT_EQ(getpixel(101, 240), black);
}

TEST_F(WormStep, CrashOnATrailOverwritesItAndCounts) {
    putpixel(321, 240, 3);
    stepNow(1);
    EXPECT_TRUE(worms[1].crashed);
    EXPECT_EQ(getpixel(321, 240), gameSettings.wormColour[1]);
    EXPECT_EQ(worms[1].distance, 1u);
}

// The step goes from (101, 101) to (102, 100). The two painted pixels touch that path at its
// corners, but only the entered pixel counts.
TEST_F(WormStep, DiagonalCrossesADiagonalTrailBetweenItsPixels) {
    place(1, 101, 101, 45);
    putpixel(101, 100, 3);
    putpixel(102, 101, 3);
    stepNow(1);
    EXPECT_FALSE(worms[1].crashed);
    EXPECT_EQ(getpixel(102, 100), gameSettings.wormColour[1]);
}

struct ShieldCase {
    const char* name;
    uint8_t colourEntered;
    uint16_t shieldBudget;
    // Steps already shielded, compared with the budget before the step: at 99 of 100 the step
    // still passes and makes it 100, at 100 of 100 the shield goes off and the step is an ordinary
    // one in the bright colour.
    uint16_t shieldUsed;
    bool crashes;
    uint16_t shieldUsedAfter;
    bool shieldOnAfter;
    uint8_t trailColour;  // the pixel as the step leaves it
};

void PrintTo(const ShieldCase& c, std::ostream* os) { *os << c.name; }

class Shield : public WormStep, public ::testing::WithParamInterface<ShieldCase> {};

TEST_P(Shield, PassesTrailsButNotWhite) {
    const ShieldCase& c = GetParam();
    gameSettings.shieldBudget = c.shieldBudget;
    worms[1].shieldOn = true;
    worms[1].shieldUsed = c.shieldUsed;
    putpixel(321, 240, c.colourEntered);
    stepNow(1);
    EXPECT_EQ(worms[1].crashed, c.crashes);
    EXPECT_EQ(worms[1].shieldUsed, c.shieldUsedAfter);
    EXPECT_EQ(worms[1].shieldOn, c.shieldOnAfter);
    EXPECT_EQ(getpixel(321, 240), c.trailColour);
    EXPECT_EQ(worms[1].distance, 1u);
}

// Worm 1's default colour is 11, its dark colour 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, Shield,
    ::testing::Values(ShieldCase{"FreeGroundCounts", black, 100, 0, false, 1, true, 3},
                      ShieldCase{"OtherTrail", 14, 100, 5, false, 6, true, 3},
                      ShieldCase{"DarkTrail", 6, 100, 5, false, 6, true, 3},
                      ShieldCase{"OwnTrail", 11, 100, 99, false, 100, true, 3},
                      ShieldCase{"WhiteStopsIt", white, 100, 5, true, 5, true, 3},
                      ShieldCase{"BudgetSpent", 14, 100, 100, true, 100, false, 11},
                      ShieldCase{"BudgetSpentFreeGround", black, 100, 100, false, 100, false, 11},
                      ShieldCase{"NoBudget", 14, 0, 0, true, 0, false, 11}),
    [](const auto& shieldCase) { return std::string(shieldCase.param.name); });

TEST_F(WormStep, UnshieldedWormCrashesOnDarkTrails) {
    putpixel(321, 240, 3);
    stepNow(1);
    EXPECT_TRUE(worms[1].crashed);
}

// Both worms enter (321, 240). Worm 2 draws it in colour 0, which worm 1 then reads as free
// ground.
TEST_F(WormStep, ColourZeroLeavesNoObstacle) {
    gameSettings.wormColour[2] = 0;
    place(2, 320, 240, 90);
    place(1, 321, 239, 180);
    stepNow(2);
    stepNow(1);
    EXPECT_FALSE(worms[1].crashed);
}

// Both enter (320, 240), and the order of the calls decides: worm 1 finds it free, worm 2 finds
// worm 1's trail, crashes and still draws over it.
TEST_F(WormStep, LowerIndexTakesAPixelBothEnter) {
    place(1, 319, 240, 90);
    place(2, 321, 240, 270);
    stepNow(1);
    stepNow(2);
    EXPECT_FALSE(worms[1].crashed);
    EXPECT_TRUE(worms[2].crashed);
    EXPECT_EQ(getpixel(320, 240), gameSettings.wormColour[2]);
}

struct CrashBoxCase {
    WormIndex worm;
    int left;
    int right;
};

void PrintTo(const CrashBoxCase& c, std::ostream* os) { *os << "worm" << c.worm; }

class CrashBox : public WormStep, public ::testing::WithParamInterface<CrashBoxCase> {};

TEST_P(CrashBox, CoversTheSlotWithRedAndWhiteText) {
    const CrashBoxCase& c = GetParam();
    // Rows 19 and 20 get known colours first, so that any spill of the box below row 18 shows.
    for (int x = 0; x < screenWidth; ++x) {
        putpixel(x, 19, 7);
        putpixel(x, 20, white);
    }
    markCrash(c.worm);
    EXPECT_TRUE(worms[c.worm].crashed);
    for (int y : {0, 18}) {
        EXPECT_EQ(getpixel(c.left, y), red);
        EXPECT_EQ(getpixel(c.right, y), red);
        EXPECT_EQ(getpixel(c.left - 1, y), black);
        EXPECT_EQ(getpixel(c.right + 1, y), black);
    }
    int changedBelow = 0, textPixels = 0, textLeftOfItsPoint = 0;
    for (int x = 0; x < screenWidth; ++x) {
        changedBelow += getpixel(x, 19) != 7 || getpixel(x, 20) != white;
        // Stops at row 18, since the white of row 20 would count as text.
        for (int y = 0; y <= 18; ++y) {
            textPixels += getpixel(x, y) == white;
            textLeftOfItsPoint += getpixel(x, y) == white && x < c.left + 37;
        }
    }
    EXPECT_EQ(changedBelow, 0) << "rows 19 and 20 must stay";
    EXPECT_GT(textPixels, 0) << "no \"Crash!\" text";
    EXPECT_EQ(textLeftOfItsPoint, 0);
}

// Slots start 150 pixels apart and both edge columns are red, so a box is 141 wide: 20 to 160,
// then nine black columns before 170.
INSTANTIATE_TEST_SUITE_P(Slots, CrashBox,
                         ::testing::Values(CrashBoxCase{1, 20, 160}, CrashBoxCase{2, 170, 310},
                                           CrashBoxCase{3, 320, 460}, CrashBoxCase{4, 470, 610}));

}  // namespace
