// quirlzug-gamepad-probe: opens the race window through the game's backend
// and plays SDL's virtual game controllers into it, checking which key codes
// reach the key queue in which order: every control of both players, a held
// turn repeating while race passes are paced and during a pause, Start
// pausing the race until Start again (the game asleep meanwhile), controllers
// plugged in and out (a later one takes the first free player, a third waits
// for one), and the controllers closing with the window and coming back with
// the next, Start and a short press of Back giving no key, Back held for
// half a second an Escape. The backend has a terminal of the probe's own as
// its standard input and output, one that never types, so its pauses sleep
// as in the game.
//   quirlzug-gamepad-probe
// Reports on standard error: the figures it measured and a line for each
// failed check, then "gamepads: all passed" (status 0) or the count of
// failures (status 1); "no window" (status 1) if the window cannot open.
#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "game/game_backend.h"
#include "terminal/terminal.h"
#include "window/window.h"
#include "platform/backend.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/key_queue.h"

namespace {

struct TestPad {
    SDL_Joystick* joystick;  // the probe's own handle on the virtual device
    SDL_JoystickID id;       // its instance id
};

int failures = 0;
std::string taken;  // the codes taken from the key queue and not checked yet


[[noreturn]] void probeExit(int status) {
    if (windowIsOpen()) windowClose();
    std::exit(status);
}

std::string codes(const std::string& keys) {
    std::string out;
    for (char key : keys) out += std::to_string(int(uint8_t(key))) + " ";
    return out.empty() ? "none" : out;
}

void fail(const std::string& what) {
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    ++failures;
}

void takeKeys() {
    while (keyQueued()) taken += char(takeKey());
}

// One frame of the window, as the game's pauses serve it.
void frames(int count) {
    for (int i = 0; i < count; ++i) {
        if (!windowPumpEvents()) fail("the window closed");
        takeKeys();
        windowPresent();
        poll(nullptr, 0, int(std::ceil(windowFrameMillis())));
    }
}

// Waits up to 3 s until `wanted` has been taken, and a few frames more for
// anything beyond it; then compares and forgets what was taken.
void expectKeys(const std::string& wanted, const std::string& what) {
    const double end = nowMillis() + 3000;
    while (taken.size() < wanted.size() && nowMillis() < end) frames(1);
    frames(4);
    if (taken != wanted) fail(what + ": codes " + codes(taken) + "wanted " + codes(wanted));
    taken.clear();
}

// A virtual controller with every button and axis, its triggers released.
TestPad attachPad(const char* name) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = name;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    TestPad pad{};
    pad.joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (pad.joystick == nullptr) {
        std::fprintf(stderr, "FAIL: virtual controller %s not attached: %s\n", name, SDL_GetError());
        std::exit(1);
    }
    pad.id = SDL_JoystickInstanceID(pad.joystick);
    // A trigger's axis rests at its low end.
    SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
    SDL_JoystickSetVirtualAxis(pad.joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    return pad;
}

void detachPad(TestPad& pad) {
    SDL_JoystickClose(pad.joystick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == pad.id) SDL_JoystickDetachVirtual(i);
    pad = {};
}

void button(const TestPad& pad, SDL_GameControllerButton which, bool down) {
    SDL_JoystickSetVirtualButton(pad.joystick, which, down ? 1 : 0);
    frames(2);
}

void click(const TestPad& pad, SDL_GameControllerButton which) {
    button(pad, which, true);
    button(pad, which, false);
}

void axis(const TestPad& pad, SDL_GameControllerAxis which, int16_t value) {
    SDL_JoystickSetVirtualAxis(pad.joystick, which, value);
    frames(2);
}

// Pushed to `value` and back to where it rests.
void push(const TestPad& pad, SDL_GameControllerAxis which, int16_t value) {
    const bool trigger = which == SDL_CONTROLLER_AXIS_TRIGGERLEFT || which == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    axis(pad, which, value);
    axis(pad, which, trigger ? int16_t(-32768) : int16_t(0));
}

// Every control the game reads, in between some it does not.
void playEveryControl(const TestPad& pad) {
    click(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    click(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    click(pad, SDL_CONTROLLER_BUTTON_DPAD_UP);
    push(pad, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    push(pad, SDL_CONTROLLER_AXIS_LEFTX, 8000);
    push(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    push(pad, SDL_CONTROLLER_AXIS_LEFTY, 32767);
    push(pad, SDL_CONTROLLER_AXIS_RIGHTX, 32767);
    click(pad, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    click(pad, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    push(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    push(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    click(pad, SDL_CONTROLLER_BUTTON_B);
    click(pad, SDL_CONTROLLER_BUTTON_A);
    click(pad, SDL_CONTROLLER_BUTTON_BACK);
    click(pad, SDL_CONTROLLER_BUTTON_START);
}

// What a held turn typed: `key` alone, at least twice (the press and its first repeat).
void expectHeldTurn(char key, const std::string& what) {
    std::fprintf(stderr, "%s: %zu keys\n", what.c_str(), taken.size());
    if (taken.size() < 2 || taken.find_first_not_of(key) != std::string::npos)
        fail(what + ": codes " + codes(taken) + "wanted " + std::to_string(key) + " twice or more");
    taken.clear();
}

// A terminal that never types stands in for the user's; nobody reads what
// is written to it.
void quietTerminal() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0) return;
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    close(slave);
    terminalStart();
}

bool openRaceWindow() {
    int driver = DETECT;
    int mode = 0;
    initgraph(driver, mode, "");
    if (driver < 0) return false;
    setgraphmode(mode);
    setcolor(15);
    line(0, 20, 639, 20);
    return true;
}

}  // namespace

int main() {
    quietTerminal();
    useGameBackend();
    platform.showText = nullBackend.showText;
    platform.exitProgram = probeExit;

    // A controller plugged in before the race: it drives player 1 from the start.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_InitSubSystem(SDL_INIT_JOYSTICK);
    TestPad first = attachPad("first");
    if (!openRaceWindow()) {
        std::fputs("no window\n", stderr);
        return 1;
    }
    frames(3);
    click(first, SDL_CONTROLLER_BUTTON_A);
    expectKeys("s", "the controller plugged in before the window opened");

    // A second controller: player 2. Each player's keys in the order played.
    TestPad second = attachPad("second");
    frames(3);
    playEveryControl(first);
    expectKeys("adadwywys", "player 1's controls");
    playEveryControl(second);
    expectKeys("46468282" "5", "player 2's controls");
    button(first, SDL_CONTROLLER_BUTTON_A, true);
    button(second, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    button(first, SDL_CONTROLLER_BUTTON_A, false);
    button(second, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
    button(second, SDL_CONTROLLER_BUTTON_A, true);
    button(second, SDL_CONTROLLER_BUTTON_A, false);
    expectKeys("s85", "both players in turn");

    // A turn held while race passes run at the game's pace: the race takes
    // one key a pass.
    button(first, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    uint32_t pass = 1;
    for (const double end = nowMillis() + 1000; nowMillis() < end; ++pass) {
        paceRacePass(pass);
        if (keyQueued()) taken += char(takeKey());
    }
    button(first, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
    for (const double end = nowMillis() + 300; nowMillis() < end; ++pass) {
        paceRacePass(pass);
        if (keyQueued()) taken += char(takeKey());
    }
    std::fprintf(stderr, "race passes in 1.3 s: %u\n", pass - 1);
    expectHeldTurn('d', "d-pad right held for 1 s of race passes");

    // Start pauses the race: the passes stand still until Start comes again,
    // pressed here from another thread 0.6 s later, while the game sleeps.
    click(first, SDL_CONTROLLER_BUTTON_START);
    std::thread again([&] {
        SDL_Delay(600);
        SDL_JoystickSetVirtualButton(first.joystick, SDL_CONTROLLER_BUTTON_START, 1);
        SDL_Delay(100);
        SDL_JoystickSetVirtualButton(first.joystick, SDL_CONTROLLER_BUTTON_START, 0);
    });
    const double pausedAt = nowMillis();
    for (const uint32_t last = pass + 200; pass < last; ++pass) paceRacePass(pass);
    const double stood = nowMillis() - pausedAt;
    again.join();
    std::fprintf(stderr, "200 race passes around Start, Start: %.0f ms\n", stood);
    if (stood < 550 || stood > 3000) fail("Start did not pause the race until Start again");
    takeKeys();
    taken.clear();

    // A turn held through a pause (the race's end pause, where the south
    // button would start the next race): the keys wait in the queue.
    axis(second, SDL_CONTROLLER_AXIS_LEFTX, -30000);
    waitMillis(1000);
    axis(second, SDL_CONTROLLER_AXIS_LEFTX, 0);
    frames(20);
    expectHeldTurn('4', "stick left held through a 1 s pause");

    // Unplugged and plugged in: the newcomer takes the free player 1.
    detachPad(first);
    frames(3);
    click(second, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    TestPad third = attachPad("third");
    frames(3);
    click(third, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    click(third, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    expectKeys("2ya", "the second still player 2, a third takes player 1");

    // A fourth waits while both players have one, and takes the player freed
    // next; what it holds then gives nothing until pressed anew.
    TestPad fourth = attachPad("fourth");
    frames(3);
    click(fourth, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    button(fourth, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
    detachPad(second);
    frames(3);
    button(fourth, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false);
    click(fourth, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    click(third, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    expectKeys("2y", "the fourth waited, then took player 2");

    // A controller unplugged while its turn repeats types no more.
    button(third, SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    frames(20);
    takeKeys();
    detachPad(third);
    taken.clear();
    frames(30);
    expectKeys("", "after unplugging a controller that held a turn");

    // The controllers close with the window and come back with the next.
    closegraph();
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0) fail("the controllers still run without the window");
    if (!openRaceWindow()) {
        fail("the window did not open again");
    } else {
        TestPad fifth = attachPad("fifth");
        frames(3);
        click(fifth, SDL_CONTROLLER_BUTTON_A);
        expectKeys("s", "a controller in the next race's window");
        // Back: a short press gives nothing, held for half a second the
        // Escape that ends the start pause and the race.
        button(fifth, SDL_CONTROLLER_BUTTON_BACK, true);
        frames(10);
        button(fifth, SDL_CONTROLLER_BUTTON_BACK, false);
        expectKeys("", "Back pressed for a moment");
        button(fifth, SDL_CONTROLLER_BUTTON_BACK, true);
        const double held = nowMillis();
        while (taken.empty() && nowMillis() < held + 3000) frames(1);
        std::fprintf(stderr, "Back held until its Escape: %.0f ms\n", nowMillis() - held);
        // held is taken two frames after the press was seen.
        if (nowMillis() - held < 400) fail("Back gave its Escape before half a second");
        button(fifth, SDL_CONTROLLER_BUTTON_BACK, false);
        expectKeys("\x1b", "Back held in the next race's window");
        closegraph();
    }

    if (failures > 0) {
        std::fprintf(stderr, "gamepads: %d failure(s)\n", failures);
        return 1;
    }
    std::fputs("gamepads: all passed\n", stderr);
    return 0;
}
