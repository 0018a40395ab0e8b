// What game controllers type: each controller drives one player and gives
// that player's keyboard keys, so the race cannot tell a controller from the
// keyboard. The first controller to arrive drives player 1, the next player 2;
// one arriving later takes the first free player, or waits until one is free.
// D-pad left/right and the left stick turn, and a held turn repeats (first
// after turnRepeatDelay, then every turnRepeatInterval); the right shoulder
// button or trigger is faster, the left one slower, one step a press; the
// south face button (A / cross) switches the shield, and from the end pause
// starts the next race; Start pauses the race and goes on, and in the pauses
// does what Enter does; Back (Select) held for backHoldMillis ends the race
// as Escape does, so that it is never pressed by chance. The keys come as the
// window's keys (window.h), with their roles.
// Pure: the window's controller layer feeds in SDL's values and the time.
#pragma once

#include <cstdint>
#include <vector>

#include "controls/turn_repeat.h"
#include "controls/window_key.h"
#include "race/player_keys.h"

// The controls the game reads.
enum class PadControl : uint8_t {
    dpadLeft,       // button: turn left
    dpadRight,      // button: turn right
    stickX,         // axis, -32768 (left) to 32767 (right): turns past stickEngage
    leftShoulder,   // button: slower
    rightShoulder,  // button: faster
    leftTrigger,    // axis, 0 (released) to 32767 (pulled): slower past triggerEngage
    rightTrigger,   // axis: faster past triggerEngage
    south,          // button (A / cross): shield on / off; the next race from the end pause
    start,          // button: pause and go on; in the pauses as Enter
    back,           // button (Back / Select / Share): held, Escape
};

// A controller's controls at one moment; buttons are 0 or 1.
struct GamepadInput {
    int16_t dpadLeft;       // held
    int16_t dpadRight;      // held
    int16_t stickX;         // the left stick across
    int16_t leftShoulder;   // held
    int16_t rightShoulder;  // held
    int16_t leftTrigger;    // how far pulled
    int16_t rightTrigger;   // how far pulled
    int16_t south;          // held
    int16_t start;          // held
    int16_t back;           // held
};

// The stick turns once pushed at least half way and stops once back within
// 30 %; the gap keeps a stick resting near the threshold from flickering.
constexpr int stickEngage = 16384;
constexpr int stickRelease = 9830;
// A trigger counts as pulled from half way, as released again below a quarter.
constexpr int triggerEngage = 16384;
constexpr int triggerRelease = 8192;
// How long Back must be held to end the race.
constexpr double backHoldMillis = 500.0;

constexpr int maxGamepads = 8;  // controllers kept open at once; more are not opened

struct Gamepad {
    int32_t id;           // SDL's instance id of the controller
    uint8_t player;       // the player it drives, 1 or 2; 0 while it waits for a free player
    GamepadInput input;   // its controls as they are now
    int8_t stick;         // the stick's turn with its hysteresis: -1 left, 0 none, 1 right
    bool leftPulled;      // the left trigger counts as pulled
    bool rightPulled;     // the right trigger counts as pulled
    int8_t turn;          // the turn held and repeated: -1 left, 0 none, 1 right
    double nextRepeatAt;  // when the held turn is typed again (milliseconds)
    double backAt;        // when Back, held since its press, gives its Escape; 0 once given or released
};

struct GamepadTable {
    Gamepad pads[maxGamepads];  // the open controllers in the order they arrived
    int count;                  // how many of pads are in use
};

// The controller layer, when a controller has been opened (only while the
// table is not full): seats it with its controls as they are. Returns the
// player it drives, 0 if it waits. Controls already held give nothing.
uint8_t addGamepad(GamepadTable& table, int32_t id, const GamepadInput& input);
// The controller layer, when a controller is gone: its player goes to the
// controller that has waited longest, if any, whose held controls give nothing.
void removeGamepad(GamepadTable& table, int32_t id);
// The player controller `id` drives; 0 if it waits or is not in the table.
uint8_t gamepadPlayer(const GamepadTable& table, int32_t id);
// The controller layer, for each button or axis event at time `now`
// (milliseconds): appends the keys the change gives. Unknown ids give nothing.
void moveGamepadControl(GamepadTable& table, int32_t id, PadControl control, int16_t value, double now,
                        std::vector<WindowKey>& keys);
// The controller layer, once a frame and in pauses: appends the repeats of
// held turns that are due by `now`, at most one per controller (no burst
// after a stall), and the Escape of a Back held long enough.
void repeatGamepadTurns(GamepadTable& table, double now, std::vector<WindowKey>& keys);
// When repeatGamepadTurns next has work (milliseconds): a held turn's next
// repeat or a held Back's Escape; negative while nothing is held.
double nextGamepadChange(const GamepadTable& table);
