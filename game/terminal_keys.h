// Decodes what a terminal sends into key codes: characters in code page 437,
// Enter 13, Backspace 8, Tab 9, Escape 27, other control bytes as their codes,
// and extended keys as 0 + PC scan code. Pure: no terminal is touched here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TerminalKey {
    bool extended;  // an extended key: 0, then `code` as its scan code
    uint8_t code;   // the character (code page 437) or the scan code
    friend bool operator==(const TerminalKey&, const TerminalKey&) = default;
};

struct TerminalKeyDecoder {
    std::string pending;  // bytes of a sequence not complete yet
};

// PC scan codes of the extended keys a terminal can send.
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

// Feeds bytes in; complete keys are appended to `keys`. An incomplete escape
// sequence or UTF-8 character stays pending; unknown sequences are dropped whole.
void decodeTerminalBytes(TerminalKeyDecoder& decoder, const std::string& bytes, std::vector<TerminalKey>& keys);
// No more bytes came within the timeout: a pending lone Escape is an Escape key;
// a pending partial sequence or character is dropped.
void flushTerminalKeys(TerminalKeyDecoder& decoder, std::vector<TerminalKey>& keys);
