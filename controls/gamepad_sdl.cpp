// The controllers of the race window (SDL2's game-controller API): opens each
// controller as it arrives, closes it when it goes, and turns its button and
// axis events into keys for the key queue. Background events are allowed: the
// terminal that shows the menu may keep the focus during a race, and the
// controllers drive the race all the same. Face buttons count by their place,
// so the shield is the lowest one on every make (B on a Nintendo pad).
#include "controls/gamepad.h"

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "controls/gamepad_keys.h"

namespace {

struct RaceGamepads {
    bool started;                // the game-controller subsystem runs
    GamepadTable table;          // the open controllers and their players
    std::vector<WindowKey> keys;        // the keys of the event being handled
    void (*typeKey)(const WindowKey&);  // where they go: the window's key handling
};

RaceGamepads gamepads{};

bool padControl(SDL_GameControllerButton button, PadControl& control) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: control = PadControl::dpadLeft; return true;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: control = PadControl::dpadRight; return true;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: control = PadControl::leftShoulder; return true;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: control = PadControl::rightShoulder; return true;
        case SDL_CONTROLLER_BUTTON_A: control = PadControl::south; return true;
        case SDL_CONTROLLER_BUTTON_START: control = PadControl::start; return true;
        case SDL_CONTROLLER_BUTTON_BACK: control = PadControl::back; return true;
        default: return false;
    }
}

bool padControl(SDL_GameControllerAxis axis, PadControl& control) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: control = PadControl::stickX; return true;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: control = PadControl::leftTrigger; return true;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: control = PadControl::rightTrigger; return true;
        default: return false;
    }
}

GamepadInput readInput(SDL_GameController* controller) {
    const auto button = [&](SDL_GameControllerButton b) { return int16_t(SDL_GameControllerGetButton(controller, b)); };
    const auto axis = [&](SDL_GameControllerAxis a) { return SDL_GameControllerGetAxis(controller, a); };
    GamepadInput input{};
    input.dpadLeft = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    input.dpadRight = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    input.stickX = axis(SDL_CONTROLLER_AXIS_LEFTX);
    input.leftShoulder = button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    input.rightShoulder = button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    input.leftTrigger = axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    input.rightTrigger = axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    input.south = button(SDL_CONTROLLER_BUTTON_A);
    input.start = button(SDL_CONTROLLER_BUTTON_START);
    input.back = button(SDL_CONTROLLER_BUTTON_BACK);
    return input;
}

void postKeys() {
    for (const WindowKey& key : gamepads.keys) gamepads.typeKey(key);
    gamepads.keys.clear();
}

// The subsystem announces a controller once for its joystick and once more
// while starting up: the second opening is given back at once.
void openController(int deviceIndex) {
    if (gamepads.table.count == maxGamepads) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) return;
    const int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    for (int i = 0; i < gamepads.table.count; ++i) {
        if (gamepads.table.pads[i].id == id) {
            SDL_GameControllerClose(controller);
            return;
        }
    }
    addGamepad(gamepads.table, id, readInput(controller));
}

void closeController(int32_t id) {
    for (int i = 0; i < gamepads.table.count; ++i) {
        if (gamepads.table.pads[i].id == id) {
            removeGamepad(gamepads.table, id);
            SDL_GameControllerClose(SDL_GameControllerFromInstanceID(id));
            return;
        }
    }
}

void moveControl(int32_t id, PadControl control, int16_t value) {
    moveGamepadControl(gamepads.table, id, control, value, nowMillis(), gamepads.keys);
    postKeys();
}

}  // namespace

void gamepadsStart(void (*typeKey)(const WindowKey& key)) {
    gamepads.typeKey = typeKey;
    if (gamepads.started) return;
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_GAMECONTROLLER_USE_BUTTON_LABELS, "0");
    gamepads.table = {};
    gamepads.started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void gamepadsStop() {
    if (!gamepads.started) return;
    for (int i = 0; i < gamepads.table.count; ++i)
        SDL_GameControllerClose(SDL_GameControllerFromInstanceID(gamepads.table.pads[i].id));
    gamepads.table = {};
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    gamepads.started = false;
}

void gamepadEvent(const SDL_Event& event) {
    if (!gamepads.started) return;
    PadControl control{};
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED: openController(event.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: closeController(event.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (padControl(SDL_GameControllerButton(event.cbutton.button), control))
                moveControl(event.cbutton.which, control, event.cbutton.state == SDL_PRESSED ? 1 : 0);
            break;
        case SDL_CONTROLLERAXISMOTION:
            if (padControl(SDL_GameControllerAxis(event.caxis.axis), control))
                moveControl(event.caxis.which, control, event.caxis.value);
            break;
        default: break;
    }
}

void gamepadRepeats() {
    if (nextGamepadChange(gamepads.table) < 0) return;
    repeatGamepadTurns(gamepads.table, nowMillis(), gamepads.keys);
    postKeys();
}

bool gamepadsOpen() { return gamepads.started && gamepads.table.count > 0; }

double gamepadNextRepeat() { return gamepads.started ? nextGamepadChange(gamepads.table) : -1; }

std::string gamepadDriving(uint8_t player) {
    if (!gamepads.started) return "";
    for (int i = 0; i < gamepads.table.count; ++i) {
        if (gamepads.table.pads[i].player != player) continue;
        const char* name = SDL_GameControllerName(SDL_GameControllerFromInstanceID(gamepads.table.pads[i].id));
        return name != nullptr && name[0] != '\0' ? name : "Controller";
    }
    return "";
}
