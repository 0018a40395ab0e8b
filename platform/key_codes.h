// The key codes the program gives a meaning of its own, as readKey returns
// them, and the one record of a keystroke that every source of keys gives.
#pragma once

#include <cstdint>

constexpr uint8_t keyExtended = 0;    // the lead code of an extended key; its scan code follows
constexpr uint8_t keyBackspace = 8;
constexpr uint8_t keyTab = 9;
constexpr uint8_t keyEnter = 13;
constexpr uint8_t keyEscape = 27;
constexpr uint8_t keySpace = 32;

// PC scan codes of the extended keys the terminal and the window give.
namespace scanCode {
constexpr uint8_t f1 = 59;  // F1 to F10 are 59 to 68
constexpr uint8_t f11 = 133;
constexpr uint8_t f12 = 134;
constexpr uint8_t home = 71;
constexpr uint8_t up = 72;
constexpr uint8_t pageUp = 73;
constexpr uint8_t left = 75;
constexpr uint8_t right = 77;
constexpr uint8_t end = 79;
constexpr uint8_t down = 80;
constexpr uint8_t pageDown = 81;
constexpr uint8_t insert = 82;
constexpr uint8_t del = 83;
}  // namespace scanCode

// One keystroke: a typed character or control code, or an extended key,
// which readKey gives as keyExtended and then its scan code.
struct KeyStroke {
    bool extended;  // an extended key: 0, then `code` as its scan code
    uint8_t code;   // the character (code page 437) or the scan code
    friend bool operator==(const KeyStroke&, const KeyStroke&) = default;
};

// A typed character or control code as a keystroke.
constexpr KeyStroke plainKey(uint8_t code) { return {false, code}; }
// An extended key with its scan code as a keystroke.
constexpr KeyStroke extendedKey(uint8_t scan) { return {true, scan}; }
