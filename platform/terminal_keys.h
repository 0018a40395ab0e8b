// Decodes what a terminal sends into key codes: characters in code page 437,
// Enter 13, Backspace 8, Tab 9, Escape 27, and extended keys as 0 + PC scan code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TerminalKey {
    bool extended;  // an extended key: 0, then `code` as its scan code
    uint8_t code;
    friend bool operator==(const TerminalKey&, const TerminalKey&) = default;
};

struct TerminalKeyDecoder {
    std::string pending;  // bytes of a sequence not complete yet
};

// Feeds bytes in; complete keys are appended to `keys`. An incomplete escape
// sequence or UTF-8 character stays pending.
void decodeTerminalBytes(TerminalKeyDecoder& decoder, const std::string& bytes, std::vector<TerminalKey>& keys);
// No more bytes came within the timeout: a pending lone Escape is an Escape key;
// anything else pending is handled as complete as far as it goes.
void flushTerminalKeys(TerminalKeyDecoder& decoder, std::vector<TerminalKey>& keys);
