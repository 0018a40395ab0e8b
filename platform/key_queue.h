// The one key queue of the program. Backends post keys into it (the terminal,
// the race window, the simulator's key script); the console reads them out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/key_codes.h"

// Queues a keystroke: a character or control code is read back as itself, an
// extended key (arrow, function key) as 0, then its scan code.
void postKey(KeyStroke key);
// Puts an Escape in front of every key already queued.
void postEscapeFirst();

// Whether a code (or the second code of an extended key) is waiting.
bool keyQueued();
// Takes the next code; only when keyQueued().
uint8_t takeKey();
// Drops the second code of an extended key if one is waiting.
void dropPendingScanCode();
// How many keystrokes are queued (an extended key counts once).
int queuedKeyCount();
// The keystroke at `index` (0 = the next) of those queued, without taking it
// (the game's overlay, for the turns to come); only below queuedKeyCount().
KeyStroke queuedKeyAt(int index);
// Forgets the keystrokes queued after the first `count` (the game's backend,
// for keys typed while a race is paused); true if an Escape was among them.
bool dropKeysAfter(int count);

// While capped, at most `keyBufferSize` keys are kept, like the PC's keyboard
// buffer; further keys are dropped. Set around pauses by the console.
constexpr int keyBufferSize = 15;
void capKeyQueue(bool capped);
// No limit at all (the simulator's queue).
void unlimitKeyQueue();
// Forgets every queued key and a waiting second code (the console's
// dropWaitingKeys, and tests).
void clearKeyQueue();
