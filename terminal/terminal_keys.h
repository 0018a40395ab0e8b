// Decodes what a terminal sends into key codes: characters in code page 437,
// Enter 13, Backspace 8, Tab 9, Escape 27, other control bytes as their codes,
// and extended keys as 0 + PC scan code. Pure: no terminal is touched here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/key_codes.h"

struct TerminalKeyDecoder {
    std::string pending;  // bytes of a sequence not complete yet
};

// Feeds bytes in; complete keys are appended to `keys`. An incomplete escape
// sequence or UTF-8 character stays pending; unknown sequences are dropped whole.
void decodeTerminalBytes(TerminalKeyDecoder& decoder, const std::string& bytes, std::vector<KeyStroke>& keys);
// No more bytes came within the timeout: a pending lone Escape is an Escape key;
// a pending partial sequence or character is dropped.
void flushTerminalKeys(TerminalKeyDecoder& decoder, std::vector<KeyStroke>& keys);
