// Steering of the computer worms: wandering, look-ahead and evasion, and the
// order of their random draws.
#include <gtest/gtest.h>

#include <vector>

#include "race_fixture.h"

namespace {

constexpr uint8_t trail = 7;
// Sixty-four turn steps of 30 degrees, 1920: the range of the draw with which each computer worm
// begins its turn.
constexpr uint16_t wanderRange = 64 * 30;

class ComputerSteering : public RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        useScriptedRandom();
        openScreen();
        // Both computer worms head along +x, 160 rows apart, so an obstacle put in front of worm 3
        // stays out of the way of worm 4.
        place(3, 300, 240, 90);
        place(4, 300, 400, 90);
    }

    static void bothPlayersCrashed() { worms[1].crashed = worms[2].crashed = true; }
    // Counts the draws made with one range. This singles out the skill draws as long as the skill
    // differs from 100 and from the wander range, which holds for the skills used here.
    static int drawsOfRange(uint16_t n) {
        int count = 0;
        for (uint16_t r : randomRanges) count += r == n;
        return count;
    }
};

struct ReachCase {
    uint8_t skill;
    int nearestProbed;  // distances from 10 down to this one are probed
};

// The cast makes the skill print as a number; a uint8_t would go out as a character.
void PrintTo(const ReachCase& c, std::ostream* os) { *os << "skill" << int(c.skill); }

class LookAheadReach : public ComputerSteering, public ::testing::WithParamInterface<ReachCase> {};

// With both players crashed no probe leads to an evasion, so every probe that
// finds an obstacle costs exactly one skill draw.
TEST_P(LookAheadReach, ProbesFromTenDownToItsNearestDistance) {
    const ReachCase& c = GetParam();
    gameSettings.computerSkill = c.skill;
    bothPlayersCrashed();
    for (int d = 1; d <= 10; ++d) {
        // Clears the pixel of the previous distance, so that each round has a single obstacle.
        setgraphmode(0);
        randomRanges.clear();
        putpixel(300 + d, 240, trail);
        steerComputers();
        EXPECT_EQ(drawsOfRange(c.skill), d >= c.nearestProbed ? 1 : 0) << "distance " << d;
    }
    setgraphmode(0);
    randomRanges.clear();
    for (int x = 301; x <= 310; ++x) putpixel(x, 240, trail);
    steerComputers();
    // With all ten pixels set, each probed distance costs a draw: skill 5 probes 10 down to 3,
    // which makes 8.
    EXPECT_EQ(drawsOfRange(c.skill), 10 - c.nearestProbed + 1);
    EXPECT_EQ(worms[3].heading, 90);
}

// Except for skill 1, which looks at 10 alone, the nearest distances here equal 10 div skill, plus
// 1: skill 2 gives 6, skill 5 gives 3 and skill 11 gives 1.
INSTANTIATE_TEST_SUITE_P(Skills, LookAheadReach,
                         ::testing::Values(ReachCase{1, 10}, ReachCase{2, 6}, ReachCase{3, 4}, ReachCase{4, 3},
                                           ReachCase{5, 3}, ReachCase{6, 2}, ReachCase{9, 2}, ReachCase{10, 2},
                                           ReachCase{11, 1}, ReachCase{13, 1}, ReachCase{255, 1}));

TEST_F(ComputerSteering, ProbeRoundsTiesToEven) {
    bothPlayersCrashed();
    worms[3].posY = Real48(Extended(483) / Extended(2));  // 241.5
    // The probe at distance 10 keeps the row 241.5, which rounds to the even 242; cutting off the
    // fraction would look at row 241 and find nothing.
    putpixel(310, 242, trail);
    steerComputers();
    EXPECT_EQ(drawsOfRange(5), 1);
}

// The far probe looks at exactly the pixel of posX + dirX × 10 in extended
// precision, rounded ties to even: for every heading, at positions a worm
// reaches by stepping (whole, fractional, ties), and at one so close to 0
// that its lowest bits lie far below the screen's.
TEST_F(ComputerSteering, FarProbeIsThePixelOfTheExtendedSum) {
    gameSettings.computerSkill = 1;  // distance 10 only
    bothPlayersCrashed();
    const double starts[][2] = {{300, 240}, {300.5, 240.5}, {0.01, 240}, {211.3, 97.7}};
    int checked = 0;
    for (const auto& start : starts) {
        for (uint16_t heading = 0; heading < 360; ++heading) {
            Worm& w = worms[3];
            w.posX = Real48(Extended(start[0]));
            w.posY = Real48(Extended(start[1]));
            turnTo(3, heading);
            // Takes 0 to 36 steps depending on the heading, storing each sum as Real48 again, so
            // the position carries the rounding of a worm that really moved.
            for (int step = 0; step < heading % 37; ++step) {
                w.posX = Real48(w.posX.ext() + w.dirX.ext());
                w.posY = Real48(w.posY.ext() + w.dirY.ext());
            }
            const int x = roundToPixel(w.posX.ext() + w.dirX.ext() * Extended(10));
            const int y = roundToPixel(w.posY.ext() + w.dirY.ext() * Extended(10));
            // The margin of one pixel also keeps the ring of neighbours set below on the screen.
            if (x < 1 || x > 638 || y < 1 || y > 478) continue;  // off the screen everything is an obstacle
            ++checked;
            setgraphmode(0);
            randomRanges.clear();
            putpixel(x, y, trail);
            steerComputers();
            // First half of the proof: an obstacle on the expected pixel alone is found.
            EXPECT_EQ(drawsOfRange(1), 1) << "heading " << heading << " from " << start[0] << ", " << start[1];
            setgraphmode(0);
            randomRanges.clear();
            // Second half: the eight neighbours are set and the pixel itself is clear, so a probe
            // that is off by one in any direction would now cost a draw.
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (dx != 0 || dy != 0) putpixel(x + dx, y + dy, trail);
            steerComputers();
            EXPECT_EQ(drawsOfRange(1), 0) << "heading " << heading << " from " << start[0] << ", " << start[1];
            ASSERT_EQ(w.heading, heading);
        }
    }
    // Makes sure the skipped positions are few enough for the test to mean something: more than
    // 1230 of the 1440 must have been checked.
    EXPECT_GT(checked, 3 * 360 + 150);
}

struct EvasionCase {
    bool player1Crashed;
    bool player2Crashed;
    uint8_t skill;
    uint16_t skillValue;
    bool evades;
};

void PrintTo(const EvasionCase& c, std::ostream* os) {
    *os << (c.player1Crashed ? (c.player2Crashed ? "both" : "p1") : (c.player2Crashed ? "p2" : "none")) << "Crashed_"
        << c.skillValue << "of" << int(c.skill);
}

class EvasionRule : public ComputerSteering, public ::testing::WithParamInterface<EvasionCase> {};

TEST_P(EvasionRule, FollowsThePlayersCrashedFlags) {
    const EvasionCase& c = GetParam();
    gameSettings.computerSkill = c.skill;
    worms[1].crashed = c.player1Crashed;
    worms[2].crashed = c.player2Crashed;
    putpixel(310, 240, trail);
    // The values answer worm 3's draws in order: 0 means no wandering, then comes the skill value,
    // then 99 for a right turn from 90 to 120. Without an evasion the 99 goes to worm 4's wander
    // draw, where it has no effect.
    randomValues = {0, c.skillValue, 99};
    steerComputers();
    if (c.evades) {
        EXPECT_EQ(randomRanges, (std::vector<uint16_t>{wanderRange, c.skill, 100, wanderRange}));
        EXPECT_EQ(worms[3].heading, 120);
    } else {
        EXPECT_EQ(randomRanges, (std::vector<uint16_t>{wanderRange, c.skill, wanderRange}));
        EXPECT_EQ(worms[3].heading, 90);
    }
}

// With player 2 alone crashed, the highest skill value prevents the evasion: 3 of 5 evades, 4 of 5
// does not, and skill 1 can only draw that highest value, 0. With player 1 alone or neither
// crashed even the highest value evades; with both crashed nothing does.
INSTANTIATE_TEST_SUITE_P(
    Flags, EvasionRule,
    ::testing::Values(EvasionCase{false, false, 5, 4, true}, EvasionCase{true, false, 5, 4, true},
                      EvasionCase{true, false, 1, 0, true}, EvasionCase{false, true, 5, 3, true},
                      EvasionCase{false, true, 5, 4, false}, EvasionCase{false, true, 1, 0, false},
                      EvasionCase{false, true, 255, 254, false}, EvasionCase{false, true, 255, 0, true},
                      EvasionCase{true, true, 5, 0, false}, EvasionCase{true, true, 1, 0, false}));

struct TurnCase {
    uint16_t turnValue;
    bool oneStepAheadBlocked;
    uint16_t heading;
    // The direction changes evenly with the angle: heading 120 is 30 degrees past 90, so dirY is
    // 30/45 and dirX stays at 45/45. Positive dirY points down the screen, which is why a right
    // turn meets row 241 and a left turn row 239.
    int dirX;  // in 45ths
    int dirY;
};

void PrintTo(const TurnCase& c, std::ostream* os) { *os << "roll" << c.turnValue << (c.oneStepAheadBlocked ? "_blocked" : ""); }

class EvasionTurn : public ComputerSteering, public ::testing::WithParamInterface<TurnCase> {};

// The first obstacle that leads to an evasion ends the scan: the nearer one at
// distance 5 costs no further draw.
TEST_P(EvasionTurn, ChangesTheHeadingByTheNetAmount) {
    const TurnCase& c = GetParam();
    putpixel(310, 240, trail);
    putpixel(305, 240, trail);
    // One step ahead after turning right (heading 120) or left (heading 60).
    if (c.oneStepAheadBlocked) putpixel(301, c.turnValue > 50 ? 241 : 239, trail);
    // No wandering, a skill draw that leads to an evasion, then the roll that picks the side.
    randomValues = {0, 0, c.turnValue};
    steerComputers();
    EXPECT_EQ(worms[3].heading, c.heading);
    // Compared with a tolerance, since 30/45 has no exact binary form.
    EXPECT_NEAR(worms[3].dirX.toDouble(), c.dirX / 45.0, 1e-11);
    EXPECT_NEAR(worms[3].dirY.toDouble(), c.dirY / 45.0, 1e-11);
    EXPECT_EQ(randomRanges, (std::vector<uint16_t>{wanderRange, 5, 100, wanderRange}));
}

// Rolls above 50 turn right by 30 degrees, the others left. If the pixel one step ahead is then
// taken, another 30 to the right are added: 120 becomes 150, while 60 goes back to 90.
INSTANTIATE_TEST_SUITE_P(Table, EvasionTurn,
                         ::testing::Values(TurnCase{51, false, 120, 45, 30}, TurnCase{99, false, 120, 45, 30},
                                           TurnCase{51, true, 150, 30, 45}, TurnCase{99, true, 150, 30, 45},
                                           TurnCase{50, false, 60, 45, -30}, TurnCase{0, false, 60, 45, -30},
                                           TurnCase{50, true, 90, 45, 0}, TurnCase{0, true, 90, 45, 0}));

struct WanderCase {
    uint16_t roll;
    uint16_t levelBefore;
    uint16_t heading;
    uint16_t levelAfter;
};

void PrintTo(const WanderCase& c, std::ostream* os) { *os << "roll" << c.roll << "_level" << c.levelBefore; }

class Wander : public ComputerSteering, public ::testing::WithParamInterface<WanderCase> {};

TEST_P(Wander, TurnsOrChangesSpeedByTheRoll) {
    const WanderCase& c = GetParam();
    worms[3].speedLevel = c.levelBefore;
    // An eighth fits none of the headings in the table, so finding it unchanged afterwards shows
    // that the direction was not worked out again.
    worms[3].dirX = worms[3].dirY = Real48(Extended(1) / Extended(8));
    randomValues = {30, c.roll};
    steerComputers();
    EXPECT_EQ(worms[3].heading, c.heading);
    EXPECT_EQ(worms[3].speedLevel, c.levelAfter);
    EXPECT_NE(worms[3].dirY.toDouble(), 0.125) << "direction not recomputed";
    EXPECT_EQ(randomRanges, (std::vector<uint16_t>{wanderRange, 100, wanderRange}));
}

// Rolls 1 and 2 take 5 off the speed level, 3 and 4 add 5, 31 to 65 turn left and 66 to 99 right;
// 0 and 5 to 30 change nothing. The level wraps at 16 bits: 0 less 5 is 65531, and 65531 plus 5 is
// 0.
INSTANTIATE_TEST_SUITE_P(
    Rolls, Wander,
    ::testing::Values(WanderCase{0, 10, 90, 10}, WanderCase{1, 10, 90, 5}, WanderCase{2, 10, 90, 5},
                      WanderCase{3, 10, 90, 15}, WanderCase{4, 10, 90, 15}, WanderCase{5, 10, 90, 10},
                      WanderCase{30, 10, 90, 10}, WanderCase{31, 10, 60, 10}, WanderCase{65, 10, 60, 10},
                      WanderCase{66, 10, 120, 10}, WanderCase{99, 10, 120, 10}, WanderCase{1, 0, 90, 65531},
                      WanderCase{2, 3, 90, 65534}, WanderCase{3, 65531, 90, 0}));

TEST_F(ComputerSteering, WanderOnlyOnThirty) {
    // Both ends of the range, 0 and 1919, and the two neighbours of 30.
    for (int first : {0, 29, 31, 1919}) {
        randomRanges.clear();
        randomValues = {uint16_t(first)};
        steerComputers();
        EXPECT_EQ(randomRanges, (std::vector<uint16_t>{wanderRange, wanderRange})) << "first draw " << first;
        EXPECT_EQ(worms[3].heading, 90);
    }
}

TEST_F(ComputerSteering, WanderRangeIsSixtyFourTurnSteps) {
    gameSettings.turnStep = 255;
    steerComputers();
    EXPECT_EQ(randomRanges, (std::vector<uint16_t>{16320, 16320}));
}

// Worm 3 makes all its draws before worm 4, and a crashed computer worm is
// steered like a running one.
TEST_F(ComputerSteering, CrashedComputerDrawsFirstAndStillTurns) {
    worms[3].crashed = true;
    // Roll 99 turns worm 3 to heading 120, where ten steps lead to row 240 + 10 × 2/3 = 246.67,
    // rounded to 247.
    putpixel(310, 247, trail);  // distance 10 on the course after the wander turn
    putpixel(310, 400, trail);
    // Worm 3 takes the first four values: wander, turn right, skill, evade right. Worm 4 takes the
    // zeros: no wandering, a skill draw that allows the evasion, then a left turn to 60.
    randomValues = {30, 99, 2, 99, 0, 0, 0};
    steerComputers();
    EXPECT_EQ(randomRanges, (std::vector<uint16_t>{wanderRange, 100, 5, 100, wanderRange, 5, 100}));
    EXPECT_EQ(worms[3].heading, 150);  // wandered right, then evaded right
    EXPECT_EQ(worms[4].heading, 60);
}

TEST_F(ComputerSteering, BothPlayersCrashedEveryObstacleCostsASkillDraw) {
    bothPlayersCrashed();
    putpixel(310, 240, trail);
    putpixel(305, 240, trail);
    steerComputers();
    // The two fives belong to distances 10 and 5: an obstacle that leads to no evasion does not
    // end the scan.
    EXPECT_EQ(randomRanges, (std::vector<uint16_t>{wanderRange, 5, 5, wanderRange}));
    EXPECT_EQ(worms[3].heading, 90);
}

}  // namespace
