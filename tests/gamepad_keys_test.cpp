// The game controllers' keys on a simulated clock: which control gives which
// key of which player, the repeat of a held turn, Back held for half a
// second, the stick's and triggers' thresholds with their hysteresis, and
// the players the controllers take as they are plugged in and out.
#include "controls/gamepad_keys.h"

#include <gtest/gtest.h>

#include "case_name.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Plays scripted controller input against a fresh GamepadTable and checks which keys come out, and
// when. The small builders below make the Steps of a case; run feeds them in order to the table,
// writes each key it collects as text with its time, and the parameterised test compares that
// whole line with the expected one. Time is just a number carried by the steps, so nothing waits.
// The last test leaves the scripts aside and calls the table's functions directly, to check when
// the next change is due.
struct Step {
    // Decides which of the other fields run reads; the builders fill the rest with zeros.
    enum Kind { plug, unplug, move, tick, frames } kind;
    int32_t id;            // the controller (plug, unplug, move)
    // Nothing sorts or checks the times, so a case has to list its steps in the order they happen.
    // Plugging and unplugging carry no time and take effect between their neighbours.
    double at;             // the time in milliseconds (move, tick; frames: the first)
    PadControl control;    // move
    // 1 or 0 for a button, the signed position for the stick (-32768 to 32767), and 0 to 32767 for
    // a trigger.
    int16_t value;         // move
    double until;          // frames: the last, one every 20 ms
    GamepadInput input;    // plug: the controls as the controller arrives
};

using P = PadControl;
// The builders fill Step by position, so a field added or moved in Step must be changed in each of
// them. Without an input the controller arrives with nothing held.
Step plug(int32_t id, GamepadInput input = {}) { return {Step::plug, id, 0, {}, 0, 0, input}; }
Step unplug(int32_t id) { return {Step::unplug, id, 0, {}, 0, 0, {}}; }
// The id comes last and defaults to 1, so that cases with a single controller can leave it out.
Step move(double at, PadControl control, int16_t value, int32_t id = 1) {
    return {Step::move, id, at, control, value, 0, {}};
}
Step press(double at, PadControl control, int32_t id = 1) { return move(at, control, 1, id); }
Step release(double at, PadControl control, int32_t id = 1) { return move(at, control, 0, id); }
Step tick(double at) { return {Step::tick, 0, at, {}, 0, 0, {}}; }
// Stands for a window that looks at the clock every 20 ms, while tick is a single look at an exact
// moment.
Step frames(double from, double until) { return {Step::frames, 0, from, {}, 0, until, {}}; }

struct PadCase {
    const char* name;
    std::vector<Step> steps;
    // "id>player" for each controller plugged in, "key@time" for each key
    // (Esc for Escape, Start for Start, A:s for the south button typing s);
    // space-separated.
    std::string out;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in PadCase's namespace; a
// failure then shows the case's name instead of the object's bytes.
void PrintTo(const PadCase& c, std::ostream* os) { *os << c.name; }

// The table and the keys are local, so no case can affect another.
std::string run(const std::vector<Step>& steps) {
    GamepadTable table{};
    std::vector<WindowKey> keys;
    std::string out;
    // Puts a space only between tokens, never at the ends, because the result is compared as an
    // exact string.
    const auto token = [&](const std::string& text) { out += (out.empty() ? "" : " ") + text; };
    // Keys of an unexpected shape get a text of their own ("Start with a code", "end x", "?") that
    // no case expects, so a wrong role or a stray code fails the comparison instead of passing as
    // a normal key.
    const auto name = [](const WindowKey& key) {
        const std::string code(1, char(key.code.code));
        switch (key.role) {
            case KeyRole::padStart: return key.hasCode ? "Start with a code" : std::string("Start");
            case KeyRole::padSouth: return "A:" + code;
            case KeyRole::end: return key.code.code == 27 ? std::string("Esc") : "end " + code;
            case KeyRole::plain: return code;
            default: return std::string("?");
        }
    };
    // Stamps keys with the time of the step that brought them out, not the time they were due: a
    // repeat due at 250 but first seen by a frame at 260 reads "@260". Emptying the list
    // afterwards keeps a key from being reported again by the next step.
    const auto show = [&](double at) {
        char time[32];
        // %g writes whole milliseconds without a decimal point, as in "@250"; from a million on it
        // would switch to an exponent.
        std::snprintf(time, sizeof time, "@%g", at);
        for (const WindowKey& key : keys) token(name(key) + time);
        keys.clear();
    };
    for (const Step& step : steps) {
        switch (step.kind) {
            case Step::plug:
                // The player returned is part of the expected text; 0 means that the controller
                // waits without one.
                token(std::to_string(step.id) + ">" + std::to_string(addGamepad(table, step.id, step.input)));
                break;
            // Writes no token, so a removal shows only in what later steps give.
            case Step::unplug: removeGamepad(table, step.id); break;
            case Step::move:
                moveGamepadControl(table, step.id, step.control, step.value, step.at, keys);
                show(step.at);
                break;
            case Step::tick:
                repeatGamepadTurns(table, step.at, keys);
                show(step.at);
                break;
            case Step::frames:
                // The last time is included when the 20 ms steps land on it: 20 to 1000 ends with
                // a look at 1000. Showing the keys inside the loop gives each frame's keys their
                // own time.
                for (double at = step.at; at <= step.until; at += 20) {
                    repeatGamepadTurns(table, at, keys);
                    show(at);
                }
                break;
        }
    }
    return out;
}

// Left on the d-pad and the stick, the right trigger and the south button.
GamepadInput heldOnArrival() {
    // Each value lies past its control's threshold, so all four count as held. Left is held twice,
    // by d-pad and stick, so the case using this must let go of both before a new left turn gives
    // a key.
    GamepadInput input{};
    input.dpadLeft = 1;
    input.stickX = -30000;
    input.rightTrigger = 32767;
    input.south = 1;
    return input;
}

class GamepadKeysTest : public testing::TestWithParam<PadCase> {};


// One comparison covers the whole script, so a missing, extra, misplaced or mistimed key fails it.
TEST_P(GamepadKeysTest, Keys) {
    const PadCase& c = GetParam();
    EXPECT_EQ(run(c.steps), c.out);
}

// Repeats are due at 250, 375, 500, 625 and so on after the press, however late a frame sees them.
// Frames every 20 ms therefore show them at 260, 380, 500 and 640; counting 125 from the 260 would
// give 385, seen at 400. The stick takes hold at 16384 and still holds at 9830 but not at 9829; a
// trigger takes hold at 16384 and still holds at 8192 but not at 8191. When Back and a repeat fall
// in the same tick, Escape comes first.
INSTANTIATE_TEST_SUITE_P(
    Gamepad, GamepadKeysTest,
    testing::Values(
        // Turning and its repeat.
        PadCase{"DpadTurnsOncePerPress",
                {plug(1), press(0, P::dpadLeft), release(50, P::dpadLeft), press(100, P::dpadRight),
                 release(120, P::dpadRight), frames(120, 1000)},
                "1>1 a@0 d@100"},
        PadCase{"HeldTurnRepeatsAfter250ThenEvery125",
                {plug(1), press(0, P::dpadLeft), tick(249), tick(250), tick(374), tick(375), tick(500),
                 release(560, P::dpadLeft), tick(625), tick(2000)},
                "1>1 a@0 a@250 a@375 a@500"},
        PadCase{"RepeatsKeepTheirPaceBetweenFrames",
                {plug(1), press(0, P::dpadRight), frames(20, 1000)},
                "1>1 d@0 d@260 d@380 d@500 d@640 d@760 d@880 d@1000"},
        PadCase{"AStallGivesOneRepeatNotABurst",
                {plug(1), press(0, P::dpadLeft), tick(1000), tick(1100), tick(1125)},
                "1>1 a@0 a@1000 a@1125"},
        PadCase{"ANewTurnTakesOverTheRepeat",
                {plug(1), press(0, P::dpadLeft), tick(200), press(200, P::dpadRight), tick(250), tick(450),
                 release(500, P::dpadRight), frames(500, 1500)},
                "1>1 a@0 d@200 d@450"},
        PadCase{"ReleasingTheEarlierTurnKeepsTheLater",
                {plug(1), press(0, P::dpadLeft), press(100, P::dpadRight), release(150, P::dpadLeft), tick(350)},
                "1>1 a@0 d@100 d@350"},
        PadCase{"DpadAndStickHoldOneTurn",
                {plug(1), press(0, P::dpadLeft), move(50, P::stickX, -20000), release(100, P::dpadLeft), tick(250),
                 move(300, P::stickX, 0), frames(300, 1000)},
                "1>1 a@0 a@250"},
        // The stick's thresholds.
        PadCase{"StickTurnsFromHalfWay",
                {plug(1), move(0, P::stickX, 16383), move(10, P::stickX, 16384), move(20, P::stickX, -16383),
                 move(30, P::stickX, -16384), move(40, P::stickX, -32768), move(50, P::stickX, 32767)},
                "1>1 d@10 a@30 d@50"},
        PadCase{"StickStopsOnlyBackWithinThirtyPercent",
                {plug(1), move(0, P::stickX, 20000), move(10, P::stickX, 9830), tick(250), move(300, P::stickX, 9829),
                 tick(1000), move(1100, P::stickX, 16000), move(1200, P::stickX, 16384),
                 move(1300, P::stickX, -20000), move(1400, P::stickX, -9830), move(1500, P::stickX, -9829),
                 move(1600, P::stickX, -16384)},
                "1>1 d@0 d@250 d@1200 a@1300 a@1600"},
        // Speed, shield, Escape: one key a press, no repeat.
        PadCase{"ShouldersStepOncePerPress",
                {plug(1), press(0, P::rightShoulder), tick(1000), release(1000, P::rightShoulder),
                 press(1100, P::leftShoulder), release(1150, P::leftShoulder), press(1200, P::leftShoulder),
                 frames(1200, 2000)},
                "1>1 w@0 y@1100 y@1200"},
        PadCase{"TriggersPullFromHalfWayAndReleaseBelowAQuarter",
                {plug(1), move(0, P::rightTrigger, 16383), move(10, P::rightTrigger, 16384),
                 move(20, P::rightTrigger, 8192), move(30, P::rightTrigger, 16384), move(40, P::rightTrigger, 8191),
                 move(50, P::rightTrigger, 32767), move(60, P::leftTrigger, 32767), frames(60, 2000)},
                "1>1 w@10 w@50 y@60"},
        PadCase{"ShoulderAndTriggerStepEach",
                {plug(1), press(0, P::rightShoulder), move(10, P::rightTrigger, 32767)},
                "1>1 w@0 w@10"},
        PadCase{"SouthSwitchesTheShieldStartPauses",
                {plug(1), press(0, P::south), release(10, P::south), press(20, P::south), press(30, P::start),
                 frames(30, 1000), release(1000, P::start), press(1010, P::start)},
                "1>1 A:s@0 A:s@20 Start@30 Start@1010"},
        // Back ends the race only held for half a second, and once a press.
        PadCase{"BackHeldHalfASecondIsEscape",
                {plug(1), press(0, P::back), tick(499), tick(500), frames(500, 2000), release(2000, P::back),
                 press(2100, P::back), tick(2590), release(2595, P::back), tick(2600), frames(2600, 4000)},
                "1>1 Esc@500"},
        PadCase{"BackHeldThroughATurn",
                {plug(1), press(0, P::back), press(100, P::dpadLeft), tick(350), tick(500), release(510, P::dpadLeft),
                 tick(2000)},
                "1>1 a@100 a@350 Esc@500 a@500"},
        PadCase{"PlayerTwoTypesTheDigits",
                {plug(1), plug(2), press(0, P::dpadLeft, 2), release(5, P::dpadLeft, 2), press(10, P::dpadRight, 2),
                 release(15, P::dpadRight, 2), press(20, P::rightShoulder, 2),
                 press(30, P::leftShoulder, 2), press(40, P::south, 2), press(50, P::start, 2), press(60, P::south),
                 move(70, P::stickX, -30000, 2), tick(320)},
                "1>1 2>2 4@0 6@10 8@20 2@30 A:5@40 Start@50 A:s@60 4@70 4@320"},
        PadCase{"BothPlayersRepeatAtOnce",
                {plug(1), plug(2), press(0, P::dpadLeft), press(100, P::dpadRight, 2), tick(250), tick(350)},
                "1>1 2>2 a@0 6@100 a@250 6@350"},
        // Plugging in and out.
        PadCase{"AThirdControllerWaitsForAFreePlayer",
                {plug(1), plug(2), plug(3), press(0, P::south, 3), press(5, P::dpadLeft, 3), unplug(1),
                 tick(1000), release(1010, P::south, 3), press(1020, P::south, 3), press(1030, P::south, 2)},
                "1>1 2>2 3>0 A:s@1020 A:5@1030"},
        PadCase{"ARemovedControllerFreesItsPlayer",
                {plug(1), plug(2), unplug(1), plug(3), press(0, P::south, 3), unplug(2), unplug(3), plug(4), plug(5),
                 press(10, P::south, 5), press(20, P::south, 4)},
                "1>1 2>2 3>1 A:s@0 4>1 5>2 A:5@10 A:s@20"},
        PadCase{"ARemovedControllerStopsRepeating",
                {plug(1), press(0, P::dpadLeft), unplug(1), tick(1000), press(1100, P::south)}, "1>1 a@0"},
        PadCase{"ControlsHeldOnArrivalGiveNothing",
                {plug(1, heldOnArrival()), tick(1000),
                 release(1010, P::south), press(1020, P::south), move(1030, P::stickX, -20000),
                 move(1040, P::stickX, 0), release(1050, P::dpadLeft), move(1060, P::stickX, -20000),
                 move(1070, P::rightTrigger, 10000), move(1080, P::rightTrigger, 0),
                 move(1090, P::rightTrigger, 32767)},
                "1>1 A:s@1020 a@1060 w@1090"},
        PadCase{"EightControllersAtMost",
                {plug(1), plug(2), plug(3), plug(4), plug(5), plug(6), plug(7), plug(8), plug(9), unplug(1), unplug(2),
                 press(0, P::south, 3), press(10, P::south, 4), press(20, P::south, 9)},
                "1>1 2>2 3>0 4>0 5>0 6>0 7>0 8>0 9>0 A:s@0 A:5@10"}),
    caseName);

// The next change is when a seated controller's held turn or Back is due; nothing else wakes the window.
TEST(GamepadKeys, OnlyASeatedControllerHoldsATurnOrBack) {
    GamepadTable table{};
    std::vector<WindowKey> keys;
    addGamepad(table, 1, {});
    addGamepad(table, 2, {});
    // The first two controllers have taken both players, so this one waits.
    addGamepad(table, 3, {});
    // A negative time means that nothing is due.
    EXPECT_LT(nextGamepadChange(table), 0);
    // Both controls stay held to the end of the test, so that they are still down when this
    // controller gets a player.
    moveGamepadControl(table, 3, PadControl::dpadLeft, 1, 0, keys);
    moveGamepadControl(table, 3, PadControl::back, 1, 0, keys);
    EXPECT_LT(nextGamepadChange(table), 0) << "a waiting controller";
    moveGamepadControl(table, 2, PadControl::stickX, 32767, 0, keys);
    EXPECT_EQ(nextGamepadChange(table), turnRepeatDelay);
    // Back pressed at 100 is due later than the turn held since 0, and the earlier of the two is
    // the answer.
    moveGamepadControl(table, 1, PadControl::back, 1, 100, keys);
    EXPECT_EQ(nextGamepadChange(table), turnRepeatDelay);
    // Centring the stick ends the turn, which leaves Back, counted from its press at 100.
    moveGamepadControl(table, 2, PadControl::stickX, 0, 200, keys);
    EXPECT_EQ(nextGamepadChange(table), 100 + backHoldMillis);
    // Let go after 200 ms, before the hold is complete, so no Escape is given and nothing remains
    // due.
    moveGamepadControl(table, 1, PadControl::back, 0, 300, keys);
    EXPECT_LT(nextGamepadChange(table), 0);
    EXPECT_EQ(gamepadPlayer(table, 3), 0);
    // Frees player 1, which passes to the waiting controller; controller 2 keeps its own player.
    removeGamepad(table, 1);
    EXPECT_EQ(gamepadPlayer(table, 3), 1);
    EXPECT_LT(nextGamepadChange(table), 0) << "the turn and Back held while waiting";
    // The list is never emptied here, so it counts the keys of the whole test: only the right turn
    // of controller 2. ASSERT stops the test before keys[0] would be read from an empty list.
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].code.code, '6');
}

}  // namespace
