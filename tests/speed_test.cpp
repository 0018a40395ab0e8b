// Speed levels, reserves and the two reserve gauges.
#include <gtest/gtest.h>

#include "race_fixture.h"

namespace {

// Calls updateSpeed on prepared worms and checks the reserves, the level and the pixels of the
// gauges. A level below 10 spends the boost reserve, one above 10 the brake reserve, and whatever
// is not being spent recovers. A spent reserve at or below zero puts the level back to 10, after
// which both recover once more in the same call. The whole part of a reserve is its mark, and a
// gauge is redrawn when the mark differs from the stored one. Tests therefore set reserve and
// stored mark together, and paint columns grey to see which ones a call touches.
Real48 real(double v) { return Real48(Extended(v)); }

class Speed : public RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        openScreen();
        // At level 10 neither reserve is spent, so a test starts from a neutral worm and changes
        // just what it needs.
        for (WormIndex i = 1; i <= wormCount; ++i) worms[i].speedLevel = 10;
    }

    // Centres lie at 70, 220, 370 and 520. Boost marks run to the right of the centre and brake
    // marks to the left, up to 50 columns each way, so neighbouring gauges don't meet.
    static int centre(WormIndex i) { return (i - 1) * 150 + 70; }
    // Fills gauge column x (rows 10 to 15) with grey, to see what a call draws.
    static void greyColumn(int x) { fillColumn(x, grey); }
    static void fillColumn(int x, uint8_t colour) {
        for (int y = 10; y <= 15; ++y) putpixel(x, y, colour);
    }
    static bool columnIs(int x, uint8_t colour) {
        for (int y = 10; y <= 15; ++y)
            if (getpixel(x, y) != colour) return false;
        // The rows just above and below must still be black, which catches a column drawn too
        // long.
        return getpixel(x, 9) == black && getpixel(x, 16) == black;
    }
};

// Changes are signed: negative for the reserve being spent, positive for one that recovers.
struct PaceCase {
    uint16_t level;
    uint16_t rate;
    double boostChange;  // of one call, from reserves of 25 each
    double brakeChange;
};

// GoogleTest finds this by argument type and uses it to print a case readably instead of as raw
// bytes.
void PrintTo(const PaceCase& c, std::ostream* os) { *os << "level" << c.level << "_rate" << c.rate; }

class ReservePace : public Speed, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(ReservePace, SpendsOneAndRecoversTheOther) {
    const PaceCase& c = GetParam();
    gameSettings.reserveRate = c.rate;
    Worm& w = worms[1];
    w.speedLevel = c.level;
    // 25 is far enough from both 0 and 50 that no case resets the level or meets the upper limit.
    w.boostReserve = w.brakeReserve = Real48::fromInt(25);
    w.lastBoostMark = w.lastBrakeMark = 25;
    updateSpeed(1);
    EXPECT_NEAR(w.boostReserve.toDouble(), 25 + c.boostChange, 1e-10);
    EXPECT_NEAR(w.brakeReserve.toDouble(), 25 + c.brakeChange, 1e-10);
    EXPECT_EQ(w.speedLevel, c.level);
}

// What a reserve recovers in one call at rate 7: 1 / (200 * 7).
constexpr double g7 = 1.0 / 1400;

// Spending is the distance from level 10 divided by 400 times the rate: level 2 at rate 7 costs 8
// / 2800 of boost. Level 65531 counts as unsigned, so it spends 65521 / 400 / 65535 of brake; read
// as a signed -5 it would spend boost instead.
INSTANTIATE_TEST_SUITE_P(
    Levels, ReservePace,
    ::testing::Values(PaceCase{2, 7, -8.0 / 2800, g7}, PaceCase{4, 7, -6.0 / 2800, g7}, PaceCase{8, 7, -2.0 / 2800, g7},
                      PaceCase{10, 7, g7, g7}, PaceCase{12, 7, g7, -2.0 / 2800}, PaceCase{20, 7, g7, -10.0 / 2800},
                      PaceCase{0, 7, -10.0 / 2800, g7}, PaceCase{9, 7, -1.0 / 2800, g7},
                      PaceCase{35, 7, g7, -25.0 / 2800}, PaceCase{2, 1, -8.0 / 400, 1.0 / 200},
                      PaceCase{20, 65535, 1.0 / 200 / 65535, -10.0 / 400 / 65535},
                      PaceCase{65531, 65535, 1.0 / 200 / 65535, -65521.0 / 400 / 65535}));

TEST_F(Speed, WrappedLevelSpendsTheBrakeReserveInThreeCalls) {
    Worm& w = worms[1];
    w.speedLevel = 65531;
    w.brakeReserve = Real48::fromInt(50);
    w.lastBrakeMark = 50;
    // About 23.4 a call, so 50 falls to 26.6, then 3.2, then -20.2, and the third call is the one
    // that resets the level.
    const double spend = 65521.0 / 2800;
    const double expected[] = {50 - spend, 50 - 2 * spend};
    for (double brake : expected) {
        updateSpeed(1);
        EXPECT_NEAR(w.brakeReserve.toDouble(), brake, 1e-9);
        EXPECT_EQ(w.speedLevel, 65531);
    }
    EXPECT_NEAR(w.brakeReserve.toDouble(), 3.2, 0.001);

    const int x0 = centre(1);
    greyColumn(x0 + 19);
    greyColumn(x0 + 20);
    updateSpeed(1);
    EXPECT_EQ(w.speedLevel, 10);
    EXPECT_NEAR(w.brakeReserve.toDouble(), 50 - 3 * spend + g7, 1e-9);
    EXPECT_NEAR(w.brakeReserve.toDouble(), -20.2, 0.001);
    EXPECT_NEAR(w.boostReserve.toDouble(), 4 * g7, 1e-12);  // three calls of step 2, then step 3
    // The mark of -20.2 is -20, which the one-byte field keeps as 256 - 20 = 236.
    EXPECT_EQ(w.lastBrakeMark, 236);
    // A brake mark is drawn at centre minus mark, so -20 lands to the right of the centre, and the
    // column blanked beyond it is x0 + 19.
    EXPECT_TRUE(columnIs(x0 + 20, gameSettings.wormColour[1]));
    EXPECT_TRUE(columnIs(x0 + 19, black));

    // The stored 236 never equals the mark -20: the column is drawn again.
    fillColumn(x0 + 20, black);
    greyColumn(x0 + 19);
    updateSpeed(1);
    EXPECT_TRUE(columnIs(x0 + 20, gameSettings.wormColour[1]));
    EXPECT_TRUE(columnIs(x0 + 19, black));
}

TEST_F(Speed, ReserveFallingToExactlyZeroResetsTheLevel) {
    gameSettings.reserveRate = 1;
    Worm& w = worms[2];
    w.speedLevel = 35;  // spends (25 / 1) / 400 = 1/16
    // A power of two is held exactly, so the subtraction gives a true zero and tests the boundary
    // itself.
    w.brakeReserve = Real48(Extended(1) / Extended(16));
    updateSpeed(2);
    EXPECT_EQ(w.speedLevel, 10);
    // The brake recovers once, after the reset; the boost recovers before it and again after it,
    // hence 2 / 200.
    EXPECT_NEAR(w.brakeReserve.toDouble(), 1.0 / 200, 1e-13);
    EXPECT_NEAR(w.boostReserve.toDouble(), 2.0 / 200, 1e-13);

    w.speedLevel = 35;
    // Leaves 1/1024 after spending, which is enough to keep the level.
    w.brakeReserve = Real48(Extended(1) / Extended(16) + Extended(1) / Extended(1024));
    updateSpeed(2);
    EXPECT_EQ(w.speedLevel, 35);
}

TEST_F(Speed, FasterKeyInTheFirstPassIsUndoneAtOnce) {
    Worm& w = worms[1];
    w.speedLevel = 8;
    updateSpeed(1);
    EXPECT_EQ(w.speedLevel, 10);
    // An empty boost reserve drops by 2 / 2800, which equals g7, and the recovery after the reset
    // brings it back to zero. The brake gains g7 twice.
    EXPECT_NEAR(w.brakeReserve.toDouble(), 2 * g7, 1e-13);
    EXPECT_NEAR(w.boostReserve.toDouble(), 0, 1e-13);
}

TEST_F(Speed, RaceAfterOtherMarksDrawsTheCentreColumnForBothGauges) {
    Worm& w = worms[3];
    // Marks left from elsewhere, while the reserves are near zero: both gauges see a change to
    // mark 0 and draw the shared centre column, each blanking the neighbour on its own side.
    w.lastBoostMark = 37;
    w.lastBrakeMark = 12;
    const int x0 = centre(3);
    for (int x = x0 - 1; x <= x0 + 1; ++x) greyColumn(x);
    updateSpeed(3);
    EXPECT_TRUE(columnIs(x0, gameSettings.wormColour[3]));
    EXPECT_TRUE(columnIs(x0 + 1, black));
    EXPECT_TRUE(columnIs(x0 - 1, black));
    EXPECT_EQ(w.lastBoostMark, 0);
    EXPECT_EQ(w.lastBrakeMark, 0);
}

TEST_F(Speed, SameMarksDrawNothing) {
    const int x0 = centre(2);
    for (int x = x0 - 1; x <= x0 + 1; ++x) greyColumn(x);
    updateSpeed(2);
    for (int x = x0 - 1; x <= x0 + 1; ++x) EXPECT_TRUE(columnIs(x, grey)) << "column " << x;
}

TEST_F(Speed, MovingMarksDrawTheNewColumnAndBlankTheOneBeyond) {
    Worm& w = worms[4];
    const int x0 = centre(4);
    w.speedLevel = 12;
    // Rises by g7, about 0.00071, to 1.0002.
    w.boostReserve = real(1 - 0.0005);  // rises to mark 1
    // Falls by 2 / 2800, also about 0.00071, to 0.9998; the mark is cut off, not rounded, so it
    // becomes 0.
    w.brakeReserve = real(1 + 0.0005);  // falls to mark 0
    w.lastBoostMark = 0;
    w.lastBrakeMark = 1;
    for (int x = x0 - 2; x <= x0 + 2; ++x) greyColumn(x);
    updateSpeed(4);
    EXPECT_TRUE(columnIs(x0 + 1, gameSettings.wormColour[4]));
    EXPECT_TRUE(columnIs(x0 + 2, black));
    EXPECT_TRUE(columnIs(x0, gameSettings.wormColour[4]));
    EXPECT_TRUE(columnIs(x0 - 1, black));
    // A call blanks just one column beyond the new mark, so this one keeps its grey.
    EXPECT_TRUE(columnIs(x0 - 2, grey));
    EXPECT_EQ(w.lastBoostMark, 1);
    EXPECT_EQ(w.lastBrakeMark, 0);
}

TEST_F(Speed, ReserveRisingPastFiftyIsClampedWithoutDrawing) {
    Worm& w = worms[1];
    const int x0 = centre(1);
    // Half a recovery step below the limit, so the next step overshoots 50 by the other half and
    // is cut back. The stored mark still moves to 50, though no column is drawn.
    w.boostReserve = real(50 - g7 / 2);
    w.brakeReserve = real(50 - g7 / 2);
    w.lastBoostMark = 49;
    w.lastBrakeMark = 49;
    for (int x : {x0 + 49, x0 + 50, x0 + 51, x0 - 49, x0 - 50, x0 - 51}) greyColumn(x);
    updateSpeed(1);
    EXPECT_EQ(w.boostReserve.toDouble(), 50.0);
    EXPECT_EQ(w.brakeReserve.toDouble(), 50.0);
    EXPECT_EQ(w.lastBoostMark, 50);
    EXPECT_EQ(w.lastBrakeMark, 50);
    for (int x : {x0 + 49, x0 + 50, x0 + 51, x0 - 49, x0 - 50, x0 - 51}) EXPECT_TRUE(columnIs(x, grey)) << "column " << x;

    updateSpeed(1);  // full at level 10: clamped again, nothing drawn
    EXPECT_EQ(w.boostReserve.toDouble(), 50.0);
    for (int x : {x0 + 50, x0 + 51, x0 - 50, x0 - 51}) EXPECT_TRUE(columnIs(x, grey)) << "column " << x;
}

TEST_F(Speed, ReserveOfExactlyFiftyDrawsColumnFifty) {
    Worm& w = worms[1];
    const int x0 = centre(1);
    w.speedLevel = 12;  // boost recovers, brake spends
    // One whole step below the limit: the sum is 50 exactly, which is not over it, so the normal
    // drawing path runs.
    w.boostReserve = real(50 - g7);
    w.brakeReserve = Real48::fromInt(30);
    w.lastBoostMark = 49;
    w.lastBrakeMark = 30;
    updateSpeed(1);
    EXPECT_EQ(w.boostReserve.toDouble(), 50.0);
    EXPECT_TRUE(columnIs(x0 + 50, gameSettings.wormColour[1]));
    EXPECT_TRUE(columnIs(x0 + 51, black));
    EXPECT_EQ(w.lastBrakeMark, 29);
    EXPECT_TRUE(columnIs(x0 - 29, gameSettings.wormColour[1]));
}

}  // namespace
