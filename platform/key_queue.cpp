/*
 * Holds whole keystrokes in a deque and hands them out code by code. An extended key leaves the
 * deque with its first code, and its scan code then waits outside it, so keyQueued sees a
 * half-read key but queuedKeyCount and queuedKeyAt do not.
 */
#include "platform/key_queue.h"

#include <deque>

namespace {

// One entry a keystroke: a code below 256, or 256 + scan code for an extended key.
std::deque<uint16_t> keys;
bool scanCodePending = false;  // the 0 of an extended key was read, its scan code not yet
uint8_t pendingScanCode = 0;
bool capped = false;
bool unlimited = false;

void post(uint16_t key) {
    // A full queue drops the newcomer, not the oldest key.
    if (capped && !unlimited && keys.size() >= keyBufferSize) return;
    keys.push_back(key);
}

}  // namespace

void postKey(KeyStroke key) { post(key.extended ? uint16_t(256 + key.code) : key.code); }
// Bypasses the cap; a waiting scan code is still read before this Escape.
void postEscapeFirst() { keys.push_front(keyEscape); }

bool keyQueued() { return scanCodePending || !keys.empty(); }

uint8_t takeKey() {
    if (scanCodePending) {
        scanCodePending = false;
        return pendingScanCode;
    }
    const uint16_t key = keys.front();
    keys.pop_front();
    if (key < 256) return uint8_t(key);
    // The up arrow, stored as 256 + 72 = 328, is read as 0, then 72.
    scanCodePending = true;
    pendingScanCode = uint8_t(key - 256);
    return keyExtended;
}

void dropPendingScanCode() { scanCodePending = false; }

int queuedKeyCount() { return int(keys.size()); }

KeyStroke queuedKeyAt(int index) {
    const uint16_t key = keys[size_t(index)];
    return key < 256 ? plainKey(uint8_t(key)) : extendedKey(uint8_t(key - 256));
}

bool dropKeysAfter(int count) {
    bool escape = false;
    while (int(keys.size()) > count) {
        // An extended key with scan code 27 is stored as 283 and does not match.
        escape = escape || keys.back() == keyEscape;
        keys.pop_back();
    }
    return escape;
}

void capKeyQueue(bool on) { capped = on; }
void unlimitKeyQueue() { unlimited = true; }

void clearKeyQueue() {
    keys.clear();
    scanCodePending = false;
}
