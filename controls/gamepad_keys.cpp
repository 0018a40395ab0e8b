/*
 * Turns the changing values of controllers' buttons and axes into the keys of the players they
 * drive. The caller owns the GamepadTable, which holds each controller's last known controls, its
 * held turn and its deadlines. A control's change is compared with that stored state, so a key
 * comes from a new press rather than from a held value; held turns and a held Back give theirs
 * later, by time. There is no clock here: the `now` that sets a deadline and the one later checked
 * against it must come from the same clock.
 */
#include "controls/gamepad_keys.h"

#include <algorithm>

#include "platform/key_codes.h"

namespace {

WindowKey codeKey(uint8_t code, KeyRole role = KeyRole::plain) { return {role, true, plainKey(code), false}; }

Gamepad* findGamepad(GamepadTable& table, int32_t id) {
    for (int i = 0; i < table.count; ++i)
        if (table.pads[i].id == id) return &table.pads[i];
    return nullptr;
}

// The stick's turn after it moved to `x`, from the turn it gave before.
int8_t stickTurn(int8_t turn, int x) {
    // Letting go is tested before engaging, so one swing from -20000 to 20000 passes through 0 and
    // returns 1 in a single call. At -12000 a left turn stays, but none starts.
    if ((turn < 0 && x > -stickRelease) || (turn > 0 && x < stickRelease)) turn = 0;
    if (turn == 0 && x <= -stickEngage) turn = -1;
    if (turn == 0 && x >= stickEngage) turn = 1;
    return turn;
}

// The threshold depends on the state: 10000 keeps a pulled trigger pulled but does not pull a
// released one.
bool triggerPulled(bool pulled, int value) { return value >= (pulled ? triggerRelease : triggerEngage); }

bool turnsLeft(const Gamepad& pad) { return pad.input.dpadLeft != 0 || pad.stick < 0; }
bool turnsRight(const Gamepad& pad) { return pad.input.dpadRight != 0 || pad.stick > 0; }

// Sets a button's field; true if it went down.
bool pressButton(int16_t& held, int16_t value) {
    const bool pressed = held == 0 && value != 0;
    held = value != 0 ? 1 : 0;
    return pressed;
}

// Pulls or releases a trigger; true if it now counts as pulled and did not before.
bool pullTrigger(int16_t& position, bool& pulled, int16_t value) {
    position = value;
    const bool was = pulled;
    pulled = triggerPulled(pulled, value);
    return pulled && !was;
}

}  // namespace

uint8_t addGamepad(GamepadTable& table, int32_t id, const GamepadInput& input) {
    if (table.count == maxGamepads || findGamepad(table, id) != nullptr) return gamepadPlayer(table, id);
    bool taken[3] = {};
    for (int i = 0; i < table.count; ++i) taken[table.pads[i].player] = true;
    Gamepad& pad = table.pads[table.count++];
    pad = {};
    pad.id = id;
    pad.player = !taken[1] ? 1 : !taken[2] ? 2 : 0;
    pad.input = input;
    // Seeding the derived state from the controls as they are makes a control already held no new
    // press at its next event.
    pad.stick = stickTurn(0, input.stickX);
    pad.leftPulled = triggerPulled(false, input.leftTrigger);
    pad.rightPulled = triggerPulled(false, input.rightTrigger);
    return pad.player;
}

void removeGamepad(GamepadTable& table, int32_t id) {
    Gamepad* gone = findGamepad(table, id);
    if (gone == nullptr) return;
    // Copied first, because the shift below overwrites the entry `gone` points to.
    const uint8_t player = gone->player;
    // Shifting keeps the order of arrival, so the first waiting entry found below has waited
    // longest.
    for (Gamepad* pad = gone; pad + 1 < table.pads + table.count; ++pad) *pad = pad[1];
    --table.count;
    if (player == 0) return;
    for (int i = 0; i < table.count; ++i) {
        if (table.pads[i].player == 0) {
            table.pads[i].player = player;
            return;
        }
    }
}

uint8_t gamepadPlayer(const GamepadTable& table, int32_t id) {
    for (int i = 0; i < table.count; ++i)
        if (table.pads[i].id == id) return table.pads[i].player;
    return 0;
}

void moveGamepadControl(GamepadTable& table, int32_t id, PadControl control, int16_t value, double now,
                        std::vector<WindowKey>& keys) {
    Gamepad* pad = findGamepad(table, id);
    if (pad == nullptr) return;
    // A waiting controller reads entry 0 here; the key built from it is dropped below.
    const PlayerKeys& own = playerKeys[pad->player];
    // Taken before the switch: D-pad and stick count together, so adding the stick to a held D-pad
    // left starts no second turn.
    const bool leftBefore = turnsLeft(*pad);
    const bool rightBefore = turnsRight(*pad);
    bool pressed = false;
    WindowKey key{};
    switch (control) {
        case PadControl::dpadLeft: pressButton(pad->input.dpadLeft, value); break;
        case PadControl::dpadRight: pressButton(pad->input.dpadRight, value); break;
        case PadControl::stickX:
            pad->input.stickX = value;
            pad->stick = stickTurn(pad->stick, value);
            break;
        case PadControl::leftShoulder:
            pressed = pressButton(pad->input.leftShoulder, value);
            key = codeKey(own.slower);
            break;
        case PadControl::rightShoulder:
            pressed = pressButton(pad->input.rightShoulder, value);
            key = codeKey(own.faster);
            break;
        case PadControl::leftTrigger:
            pressed = pullTrigger(pad->input.leftTrigger, pad->leftPulled, value);
            key = codeKey(own.slower);
            break;
        case PadControl::rightTrigger:
            pressed = pullTrigger(pad->input.rightTrigger, pad->rightPulled, value);
            key = codeKey(own.faster);
            break;
        case PadControl::south:
            pressed = pressButton(pad->input.south, value);
            key = codeKey(own.shield, KeyRole::padSouth);
            break;
        case PadControl::start:
            pressed = pressButton(pad->input.start, value);
            key = {KeyRole::padStart, false, {}, false};
            break;
        case PadControl::back:
            // Held, it gives its Escape later (repeatGamepadTurns); let go before, nothing.
            if (pressButton(pad->input.back, value) && pad->player != 0) pad->backAt = now + backHoldMillis;
            if (pad->input.back == 0) pad->backAt = 0;
            break;
    }
    // A waiting controller's controls were still recorded above, so they are current when it gets
    // a player, while its turn and backAt stay 0.
    if (pad->player == 0) return;
    if (pressed) keys.push_back(key);
    const bool left = turnsLeft(*pad);
    const bool right = turnsRight(*pad);
    // With left held, pressing right turns right; releasing right then ends the turn, and left
    // types nothing until it is pressed afresh.
    if ((pad->turn < 0 && !left) || (pad->turn > 0 && !right)) pad->turn = 0;
    const int8_t started = !leftBefore && left ? -1 : !rightBefore && right ? 1 : 0;
    if (started != 0) {
        pad->turn = started;
        pad->nextRepeatAt = now + turnRepeatDelay;
        keys.push_back(codeKey(started < 0 ? own.left : own.right));
    }
}

void repeatGamepadTurns(GamepadTable& table, double now, std::vector<WindowKey>& keys) {
    for (int i = 0; i < table.count; ++i) {
        Gamepad& pad = table.pads[i];
        if (pad.player == 0) continue;
        if (pad.backAt != 0 && now >= pad.backAt) {
            // Cleared so that one hold gives one Escape.
            pad.backAt = 0;
            keys.push_back(codeKey(keyEscape, KeyRole::end));
        }
        if (pad.turn != 0 && turnRepeatDue(pad.nextRepeatAt, now)) {
            WindowKey key = codeKey(pad.turn < 0 ? playerKeys[pad.player].left : playerKeys[pad.player].right);
            key.repeat = true;
            keys.push_back(key);
        }
    }
}

double nextGamepadChange(const GamepadTable& table) {
    double next = -1;
    const auto consider = [&](double at) { next = next < 0 ? at : std::min(next, at); };
    for (int i = 0; i < table.count; ++i) {
        const Gamepad& pad = table.pads[i];
        // These conditions must match those of repeatGamepadTurns, or the caller would wake for
        // nothing or sleep past a deadline. An overdue time is returned as it is.
        if (pad.player == 0) continue;
        if (pad.turn != 0) consider(pad.nextRepeatAt);
        if (pad.backAt != 0) consider(pad.backAt);
    }
    return next;
}
