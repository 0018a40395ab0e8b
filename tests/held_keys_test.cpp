// Turn keys held in the race window on a simulated clock: each repeats on its
// own at the controllers' rhythm, so two players can hold a turn at once; a
// release stops only that key; a stall gives one repeat, not a burst.
#include "controls/held_keys.h"

#include <gtest/gtest.h>

#include "case_name.h"

#include <cstdio>
#include <string>
#include <vector>

#include "controls/turn_repeat.h"

namespace {

struct HeldStep {
    enum Kind { down, up, frameRun, lost } kind;
    int32_t scancode;  // down, up
    char code;         // down: what the key types
    double at;         // down, up; frameRun: the first
    double until;      // frameRun: the last, one every 20 ms
};

HeldStep down(double at, int32_t scancode, char code) { return {HeldStep::down, scancode, code, at, 0}; }
HeldStep up(double at, int32_t scancode) { return {HeldStep::up, scancode, 0, at, 0}; }
HeldStep frameRun(double from, double until) { return {HeldStep::frameRun, 0, 0, from, until}; }
HeldStep lost() { return {HeldStep::lost, 0, 0, 0, 0}; }

struct HeldCase {
    const char* name;
    std::vector<HeldStep> steps;
    std::string out;  // "code@time" for each repeat
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

std::string run(const std::vector<HeldStep>& steps) {
    HeldKeys held{};
    std::string out;
    for (const HeldStep& step : steps) {
        switch (step.kind) {
            case HeldStep::down: holdKey(held, step.scancode, uint8_t(step.code), step.at); break;
            case HeldStep::up: releaseKey(held, step.scancode); break;
            case HeldStep::lost: releaseAllKeys(held); break;
            case HeldStep::frameRun:
                for (double at = step.at; at <= step.until; at += 20) {
                    std::vector<uint8_t> codes;
                    repeatHeldKeys(held, at, codes);
                    for (const uint8_t code : codes) {
                        char token[32];
                        std::snprintf(token, sizeof token, "%s%c@%g", out.empty() ? "" : " ", char(code), at);
                        out += token;
                    }
                }
                break;
        }
    }
    return out;
}

class HeldKeysTest : public testing::TestWithParam<HeldCase> {};

TEST_P(HeldKeysTest, Repeats) { EXPECT_EQ(run(GetParam().steps), GetParam().out); }

INSTANTIATE_TEST_SUITE_P(Held, HeldKeysTest, testing::Values(
    HeldCase{"FirstAfter250ThenEightASecond", {down(0, 4, 'a'), frameRun(0, 620), up(620, 4), frameRun(640, 2000)},
             "a@260 a@380 a@500"},
    HeldCase{"ATapDoesNotRepeat", {down(0, 4, 'a'), frameRun(0, 240), up(240, 4), frameRun(260, 2000)}, ""},
    // Player 2 presses while player 1 holds: both go on turning.
    HeldCase{"TwoPlayersHoldAtOnce", {down(0, 4, 'a'), frameRun(0, 200), down(200, 92, '4'), frameRun(220, 600)},
             "a@260 a@380 4@460 a@500 4@580"},
    HeldCase{"ReleasingOneKeepsTheOther",
             {down(0, 4, 'a'), down(100, 7, 'd'), frameRun(0, 300), up(300, 4), frameRun(320, 600)},
             "a@260 d@360 d@480 d@600"},
    // The system's press of a key held already changes nothing.
    HeldCase{"APressOfAHeldKeyKeepsItsRhythm", {down(0, 4, 'a'), down(200, 4, 'a'), frameRun(0, 400)}, "a@260 a@380"},
    HeldCase{"AStallGivesOneRepeat", {down(0, 4, 'a'), frameRun(1000, 1140)}, "a@1000 a@1140"},
    HeldCase{"FocusLostReleasesEverything", {down(0, 4, 'a'), down(0, 92, '4'), lost(), frameRun(0, 1000)}, ""},
    HeldCase{"EightKeysAtMost",
             {down(0, 1, '1'), down(0, 2, '2'), down(0, 3, '3'), down(0, 4, '4'), down(0, 5, '5'), down(0, 6, '6'),
              down(0, 7, '7'), down(0, 8, '8'), down(0, 9, '9'), frameRun(260, 260)},
             "1@260 2@260 3@260 4@260 5@260 6@260 7@260 8@260"}),
    caseName);

TEST(HeldKeys, TheNextRepeatIsTheEarliestDue) {
    HeldKeys held{};
    EXPECT_LT(nextHeldRepeat(held), 0);
    holdKey(held, 4, 'a', 100);
    holdKey(held, 7, 'd', 50);
    EXPECT_EQ(nextHeldRepeat(held), 50 + turnRepeatDelay);
    releaseKey(held, 7);
    EXPECT_EQ(nextHeldRepeat(held), 100 + turnRepeatDelay);
    releaseKey(held, 4);
    EXPECT_LT(nextHeldRepeat(held), 0);
}

}  // namespace
