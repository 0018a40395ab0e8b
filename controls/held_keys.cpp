/*
 * Keeps the held turn keys in a fixed array in press order, each with its own due time, which
 * turnRepeatDue moves on when repeatHeldKeys finds it reached.
 */
#include "controls/held_keys.h"

#include <algorithm>

#include "controls/turn_repeat.h"

void holdKey(HeldKeys& held, int32_t scancode, uint8_t code, double now) {
    for (int i = 0; i < held.count; ++i)
        if (held.keys[i].scancode == scancode) return;
    if (held.count == maxHeldKeys) return;
    held.keys[held.count++] = {scancode, code, now + turnRepeatDelay};
}

void releaseKey(HeldKeys& held, int32_t scancode) {
    // Later keys move down over the released one, so press order survives; a scancode that is not
    // held leaves the count unchanged.
    HeldKey* end = std::remove_if(held.keys, held.keys + held.count,
                                  [&](const HeldKey& key) { return key.scancode == scancode; });
    held.count = int(end - held.keys);
}

void releaseAllKeys(HeldKeys& held) { held.count = 0; }

void repeatHeldKeys(HeldKeys& held, double now, std::vector<uint8_t>& codes) {
    for (int i = 0; i < held.count; ++i)
        if (turnRepeatDue(held.keys[i].nextAt, now)) codes.push_back(held.keys[i].code);
}

double nextHeldRepeat(const HeldKeys& held) {
    double next = -1;
    for (int i = 0; i < held.count; ++i) next = next < 0 ? held.keys[i].nextAt : std::min(next, held.keys[i].nextAt);
    return next;
}
