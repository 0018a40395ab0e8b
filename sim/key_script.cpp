#include "sim/key_script.h"

#include <sstream>

#include "platform/cp437.h"
#include "platform/key_codes.h"

namespace {

int hexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// The code point of the UTF-8 character at `i`, moving `i` past it; -1 if the
// bytes there are not well-formed UTF-8 (a stray or missing continuation
// byte, an overlong form, a surrogate, a value beyond U+10FFFF).
long decodeUtf8(const std::string& text, size_t& i) {
    const auto lead = uint8_t(text[i]);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    size_t length = 0;
    char32_t least = 0;  // the smallest code point of that length: below it is overlong
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        least = 0x10000;
    } else {
        return -1;
    }
    if (i + length > text.size()) return -1;
    char32_t cp = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        const auto next = uint8_t(text[i + k]);
        if ((next & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    i += length;
    return long(cp);
}

// One typed character or escape at `i`, moving `i` past it: its code, or
// `lead` for the "\0" that starts an extended key. False with `error` set.
bool readOne(const std::string& text, size_t& i, uint8_t& code, bool& lead, std::string& error) {
    lead = false;
    if (text[i] != '\\') {
        const long cp = decodeUtf8(text, i);
        if (cp < 0) {
            error = "malformed UTF-8 (a stray or cut-short sequence, an overlong form or a surrogate)";
            return false;
        }
        const int cp437 = unicodeToCp437(char32_t(cp));
        if (cp437 < 0) {
            error = "a character that code page 437 does not have";
            return false;
        }
        code = uint8_t(cp437);
        return true;
    }
    if (++i == text.size()) {
        error = "a lone backslash at the end";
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
        const int high = i < text.size() ? hexDigit(text[i]) : -1;
        const int low = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
        if (high < 0 || low < 0) {
            error = "\\x needs two hexadecimal digits";
            return false;
        }
        code = uint8_t(high * 16 + low);
        i += 2;
        return true;
    }
    default:
        error = std::string("unknown escape \\") + text[i - 1];
        return false;
    }
}

// Typed characters and escapes to keys; "\0" and the character or escape
// after it are one extended key. False with `error` set if malformed.
bool parseKeys(const std::string& text, std::vector<ScriptKey>& keys, std::string& error) {
    for (size_t i = 0; i < text.size();) {
        uint8_t code = 0;
        bool lead = false;
        if (!readOne(text, i, code, lead, error)) return false;
        if (!lead) {
            keys.push_back({false, code});
            continue;
        }
        // The second code: a typed character or escape, never another "\0"
        // (at the end of the line `lead` stays set).
        if (i < text.size() && !readOne(text, i, code, lead, error)) return false;
        if (lead) {
            error = "\\0 needs the second code of its extended key";
            return false;
        }
        keys.push_back({true, code});
    }
    return true;
}

}  // namespace

bool parseKeyScript(const std::string& text, KeyScript& script, std::string& error) {
    script = {};
    const std::string byteOrderMark = "\xEF\xBB\xBF";
    std::istringstream in(text.starts_with(byteOrderMark) ? text.substr(byteOrderMark.size()) : text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (raw.empty() || raw[0] == '#') continue;
        ScriptLine line{number, false, 0, {}};
        std::string keys = raw;
        std::string why;
        if (raw[0] == '@') {
            size_t i = 1;
            uint64_t pass = 0;
            while (i < raw.size() && raw[i] >= '0' && raw[i] <= '9' && pass <= 0xFFFFFFFFu)
                pass = pass * 10 + uint64_t(raw[i++] - '0');
            if (i == 1 || i >= raw.size() || raw[i] != ' ' || pass == 0 || pass > 0xFFFFFFFFu) {
                error = "key script line " + std::to_string(number) + ": expected \"@P KEYS\" with P from 1";
                return false;
            }
            line.beforePass = true;
            line.pass = uint32_t(pass);
            keys = raw.substr(i + 1);
        }
        if (!parseKeys(keys, line.keys, why)) {
            error = "key script line " + std::to_string(number) + ": " + why;
            return false;
        }
        if (line.beforePass && !script.lines.empty() && script.lines.back().beforePass &&
            line.pass < script.lines.back().pass) {
            error = "key script line " + std::to_string(number) + ": pass " + std::to_string(line.pass) +
                    " comes after pass " + std::to_string(script.lines.back().pass);
            return false;
        }
        script.lines.push_back(std::move(line));
    }
    return true;
}
