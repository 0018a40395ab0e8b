// A key typed in the race window or a controller's button, as the window
// hands it on: its code and what it is for.
#pragma once

#include <cstdint>

#include "platform/key_codes.h"

// What a key typed in the window is for, beside its code (race_stage_keys.h
// says what each does at each stage of a race).
enum class KeyRole : uint8_t {
    plain,     // no role of its own: its code goes to the race
    end,       // Escape: ends the race
    pause,     // p, the Pause key: pauses the race and lets it go on
    go,        // Enter, space: ends a pause at once (the start's only down to its countdown)
    next,      // n: from the end pause, the next race at once
    mute,      // m: sound off and on
    padStart,  // a controller's Start: pauses the race and lets it go on; in the pauses as go
    padSouth,  // a controller's south button: its player's shield; in the end pause as next
};

// A key typed in the window, or a controller's button.
struct WindowKey {
    KeyRole role;    // what it is for
    bool hasCode;    // false for the keys without a code of their own (the Pause key, Start)
    KeyStroke code;  // otherwise the key's code, as the terminal would give it
    bool repeat;     // a held key typed again
};
using WindowKeyHandler = void (*)(const WindowKey& key);
