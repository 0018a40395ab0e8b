// Turn keys held in the race window on a simulated clock: each repeats on its
// own at the controllers' rhythm, so two players can hold a turn at once; a
// release stops only that key; a stall gives one repeat, not a burst.
#include "controls/held_keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "controls/turn_repeat.h"

namespace {

struct Step {
    enum Kind { down, up, frames, lost } kind;
    int32_t scancode;  // down, up
    char code;         // down: what the key types
    double at;         // down, up; frames: the first
    double until;      // frames: the last, one every 20 ms
};

Step down(double at, int32_t scancode, char code) { return {Step::down, scancode, code, at, 0}; }
Step up(double at, int32_t scancode) { return {Step::up, scancode, 0, at, 0}; }
Step frames(double from, double until) { return {Step::frames, 0, 0, from, until}; }
Step lost() { return {Step::lost, 0, 0, 0, 0}; }

struct HeldCase {
    const char* name;
    std::vector<Step> steps;
    std::string out;  // "code@time" for each repeat
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }
std::string caseName(const testing::TestParamInfo<HeldCase>& info) { return info.param.name; }

std::string run(const std::vector<Step>& steps) {
    HeldKeys held{};
    std::string out;
    for (const Step& step : steps) {
        switch (step.kind) {
            case Step::down: holdKey(held, step.scancode, uint8_t(step.code), step.at); break;
            case Step::up: releaseKey(held, step.scancode); break;
            case Step::lost: releaseAllKeys(held); break;
            case Step::frames:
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
    HeldCase{"FirstAfter250ThenEightASecond", {down(0, 4, 'a'), frames(0, 620), up(620, 4), frames(640, 2000)},
             "a@260 a@380 a@500"},
    HeldCase{"ATapDoesNotRepeat", {down(0, 4, 'a'), frames(0, 240), up(240, 4), frames(260, 2000)}, ""},
    // Player 2 presses while player 1 holds: both go on turning.
    HeldCase{"TwoPlayersHoldAtOnce", {down(0, 4, 'a'), frames(0, 200), down(200, 92, '4'), frames(220, 600)},
             "a@260 a@380 4@460 a@500 4@580"},
    HeldCase{"ReleasingOneKeepsTheOther",
             {down(0, 4, 'a'), down(100, 7, 'd'), frames(0, 300), up(300, 4), frames(320, 600)},
             "a@260 d@360 d@480 d@600"},
    // The system's press of a key held already changes nothing.
    HeldCase{"APressOfAHeldKeyKeepsItsRhythm", {down(0, 4, 'a'), down(200, 4, 'a'), frames(0, 400)}, "a@260 a@380"},
    HeldCase{"AStallGivesOneRepeat", {down(0, 4, 'a'), frames(1000, 1140)}, "a@1000 a@1140"},
    HeldCase{"FocusLostReleasesEverything", {down(0, 4, 'a'), down(0, 92, '4'), lost(), frames(0, 1000)}, ""},
    HeldCase{"EightKeysAtMost",
             {down(0, 1, '1'), down(0, 2, '2'), down(0, 3, '3'), down(0, 4, '4'), down(0, 5, '5'), down(0, 6, '6'),
              down(0, 7, '7'), down(0, 8, '8'), down(0, 9, '9'), frames(260, 260)},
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
