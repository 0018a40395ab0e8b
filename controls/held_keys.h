// The turn keys held down in the race window, each repeating on its own at
// the controllers' rhythm (turn_repeat.h): the system's key repeat repeats
// only the key pressed last, so one player's held turn would stop the
// other's. Keys are told apart by their place on the keyboard (SDL's
// scancode). Pure: the window feeds in its presses, releases and the time.
#pragma once

#include <cstdint>
#include <vector>

constexpr int maxHeldKeys = 8;  // more keys held at once do not repeat

struct HeldKey {
    int32_t scancode;  // the key
    uint8_t code;      // the code it types again
    double nextAt;     // when it is typed again (milliseconds)
};

struct HeldKeys {
    HeldKey keys[maxHeldKeys];  // in the order they were pressed
    int count;                  // how many of keys are held
};

// The window, when a turn key went down at `now` and typed `code`: from now
// on it repeats until released. A key held already keeps its rhythm.
void holdKey(HeldKeys& held, int32_t scancode, uint8_t code, double now);
// The window, when a key went up.
void releaseKey(HeldKeys& held, int32_t scancode);
// The window, when it loses the keyboard (focus gone, closed): nothing is held any more.
void releaseAllKeys(HeldKeys& held);
// The window, every frame and in pauses: appends the codes of the held keys
// due by `now`, at most one each, in the order they were pressed.
void repeatHeldKeys(HeldKeys& held, double now, std::vector<uint8_t>& codes);
// When the next repeat is due (milliseconds), or a negative value while no key is held.
double nextHeldRepeat(const HeldKeys& held);
