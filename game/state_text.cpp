/*
 * Writes a code page 437 value as escaped UTF-8 and reads it back one notated key at a time, each
 * giving one code of the value.
 */
#include "game/state_text.h"

#include "platform/cp437.h"
#include "platform/key_codes.h"
#include "platform/key_notation.h"

std::string stateValueText(const std::string& value, bool everySpace) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // Unsigned, because codes from 128 up would be negative in a signed char and pass for
        // control codes below.
        const auto code = uint8_t(value[i]);
        if (code == '\\') {
            out += "\\\\";
        } else if (code == ' ') {
            out += everySpace || i == 0 || i + 1 == value.size() ? "\\s" : " ";
        } else if (code < 32 || code == 127 || code == 255) {
            out += "\\x";
            // High half first: 127 gives 7 and 15, so \x7f.
            out += digits[code >> 4];
            out += digits[code & 15];
        } else {
            appendGlyphUtf8(out, code);
        }
    }
    return out;
}

bool readStateValue(std::string_view text, std::string& value, std::string& why) {
    value.clear();
    for (size_t i = 0; i < text.size();) {
        if (text.substr(i, 2) == "\\0") {
            why = "\\0 has no place in a value";
            return false;
        }
        KeyStroke key{};
        if (!readNotatedKey(text, i, key, why)) return false;
        value += char(key.code);
    }
    // Counts codes after decoding: 255 spaces written as \s take 510 bytes and still fit.
    if (value.size() > stateValueLimit) {
        why = "more than " + std::to_string(stateValueLimit) + " characters";
        return false;
    }
    return true;
}
