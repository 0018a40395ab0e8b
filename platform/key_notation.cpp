/*
 * Turns written keys into keystrokes and makes quoted input fit for messages. readNotatedKey calls
 * readCode once for a plain key, and again after "\0" for the scan code. On failure `why` is set,
 * but the index may have moved and the key may be half written, so neither is to be used.
 */
#include "platform/key_notation.h"

#include "platform/cp437.h"
#include "platform/key_codes.h"

namespace {

int hexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// One typed character or escape at `i`, moving `i` past it: its code, or
// `lead` for the "\0" that starts an extended key. False with `why` set.
bool readCode(std::string_view text, size_t& i, uint8_t& code, bool& lead, std::string& why) {
    // text[i] is read unchecked: the caller must pass an index below text.size().
    lead = false;
    if (text[i] != '\\') {
        const long cp = readUtf8(text, i);
        if (cp < 0) {
            why = "malformed UTF-8 (a stray or cut-short sequence, an overlong form or a surrogate)";
            return false;
        }
        const int cp437 = unicodeToCp437(char32_t(cp));
        if (cp437 < 0) {
            why = "a character that code page 437 does not have";
            return false;
        }
        // Code page 437 has 256 codes, so the cast loses nothing; ä (U+00E4) becomes 0x84.
        code = uint8_t(cp437);
        return true;
    }
    if (++i == text.size()) {
        why = "a lone backslash at the end";
        return false;
    }
    switch (text[i++]) {
    case 'e': code = keyEscape; return true;
    case 'r': code = keyEnter; return true;
    case 'b': code = keyBackspace; return true;
    case 't': code = keyTab; return true;
    case 's': code = keySpace; return true;
    case '\\': code = '\\'; return true;
    case '0': lead = true; return true;
    case 'x': {
        // A digit missing at the end of the text counts as -1, just like a wrong one. "\x1b" gives
        // 1 * 16 + 11 = 27, Escape.
        const int high = i < text.size() ? hexDigit(text[i]) : -1;
        const int low = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
        if (high < 0 || low < 0) {
            why = "\\x needs two hexadecimal digits";
            return false;
        }
        code = uint8_t(high * 16 + low);
        i += 2;
        return true;
    }
    default:
        // `i` is already past the escape's letter, hence i - 1.
        why = "unknown escape \\" + shownInMessage(text.substr(i - 1, 1));
        return false;
    }
}

}  // namespace

bool readNotatedKey(std::string_view text, size_t& i, KeyStroke& key, std::string& why) {
    bool lead = false;
    if (!readCode(text, i, key.code, lead, why)) return false;
    key.extended = lead;
    if (!lead) return true;
    if (i == text.size()) {
        why = "\\0 needs the second code of its extended key";
        return false;
    }
    // The second code may itself be an escape and overwrites key.code: "\0H" gives extended code
    // 72, the up arrow.
    if (!readCode(text, i, key.code, lead, why)) return false;
    if (lead) {
        why = "\\0 needs the second code of its extended key; another \\0 cannot follow (a second code of 0 is \\x00)";
        return false;
    }
    return true;
}

std::string shownInMessage(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    // The limit counts input bytes, so 40 unprintable ones grow to 160 characters.
    for (char ch : text.substr(0, shownInMessageLimit)) {
        if (ch >= 32 && ch < 127) {
            out += ch;
        } else {
            out += "\\x";
            out += hex[uint8_t(ch) >> 4];
            out += hex[uint8_t(ch) & 15];
        }
    }
    if (text.size() > shownInMessageLimit) out += "...";
    return out;
}
