// The key file: which keys of the race window do what, for a keyboard whose
// layout puts the game's letters elsewhere. One binding a line,
//
//   player1.slower = Z          a key by the name SDL gives it (what its cap shows)
//   player1.slower = pos:Z      a key by its place: where a US keyboard has Z
//   window.pause = Space
//
// for the players' actions (player1. or player2. with left, right, faster,
// slower, shield) and the window's (window. with end, pause, go, next, mute,
// fullscreen, screenshot). An action the file names takes the keys the file
// gives it, its default keys no longer act; more lines for the same action
// give it more keys. Blank lines and lines starting with # are comments.
// The race still reads its own codes (race/player_keys.h): a key bound to
// player 1's "slower" types "y".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// What a key of the window can be bound to.
enum class KeyAction : uint8_t {
    left1, right1, faster1, slower1, shield1,  // player 1's actions
    left2, right2, faster2, slower2, shield2,  // player 2's
    end,         // Escape: ends the race
    pause,       // p: pauses the race
    go,          // Enter: ends a pause
    next,        // n: the next race, from the end pause
    mute,        // m: sound off and on
    fullScreen,  // F11: full screen
    screenshot,  // F12: a picture of the arena
};
constexpr int keyActionCount = 17;

struct BoundKey {
    bool byPosition;   // `key` is an SDL scancode (the key's place); else an SDL keycode (what it types)
    int32_t key;       // the scancode or keycode
    KeyAction action;  // what it does
};

struct KeyBindings {
    std::vector<BoundKey> keys;    // the file's keys, in its order
    bool rebound[keyActionCount];  // the actions the file names: their default keys no longer act
};
// The keys in force in the race window: the key file's, or none (the default keys).
extern KeyBindings keyBindings;

// The player action's code the race reads ('a' for left1, ...), or 0 for a window action.
uint8_t playerActionCode(KeyAction action);
// Reads the text of a key file into `bindings`. False at the first fault,
// with `message` naming its line ("line 3: unknown key \"Foo\""); `bindings`
// is then left as it was.
bool readKeyFile(std::string_view text, KeyBindings& bindings, std::string& message);
// The key file: `chosen` (--keys-file FILE) if not "", else
// $XDG_CONFIG_HOME/quirlzug/keys.conf, else ~/.config/quirlzug/keys.conf.
std::string keyFilePath(const std::string& chosen);
// Called by main at start-up: reads the key file into keyBindings. A missing
// file leaves the default keys. Returns "" or, for a file that cannot be
// read or is malformed, the message for the user in two lines, the file and
// what is wrong ("line 3: unknown key ..."); the default keys are then in force.
// `chosen` is the file asked for on the command line ("" for the default one,
// which may be missing).
std::string loadKeyFile(const std::string& chosen);
// What the start's key table shows for an action: the name of its first key
// in force, short and as the keyboard prints it in the chosen language ("a",
// "F11", "Num 4", "Links"), in code page 437.
std::string keyNameOf(const KeyBindings& bindings, KeyAction action);
// The same for every key in force for the action, in the key file's order.
std::vector<std::string> keyNamesOf(const KeyBindings& bindings, KeyAction action);
