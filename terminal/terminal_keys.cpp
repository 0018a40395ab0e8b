// Terminal key decoding. Handles the CSI forms (ESC [ A, ESC [ 1 ~, ESC [ 1 ; 5 A),
// the SS3 forms (ESC O A, ESC O P) and the Linux console's ESC [ [ A for F1 to F5;
// modifiers are ignored, so Ctrl+Up is Up.
#include "terminal/terminal_keys.h"

#include <string_view>

#include "platform/cp437.h"

namespace {

constexpr uint8_t esc = 27;
constexpr size_t longestSequence = 32;  // a longer unfinished CSI is garbage and dropped

// How far one step of decoding got.
constexpr size_t incomplete = 0;  // more bytes are needed

void addKey(std::vector<KeyStroke>& keys, uint8_t code) { keys.push_back({false, code}); }
void addExtended(std::vector<KeyStroke>& keys, uint8_t scan) { keys.push_back({true, scan}); }

// The key of a final letter shared by CSI and SS3 (A B C D H F, P Q R S); 0 if none.
uint8_t letterKey(char final) {
    switch (final) {
    case 'A': return scanCode::up;
    case 'B': return scanCode::down;
    case 'C': return scanCode::right;
    case 'D': return scanCode::left;
    case 'H': return scanCode::home;
    case 'F': return scanCode::end;
    case 'P': return scanCode::f1;
    case 'Q': return uint8_t(scanCode::f1 + 1);
    case 'R': return uint8_t(scanCode::f1 + 2);
    case 'S': return uint8_t(scanCode::f1 + 3);
    default: return 0;
    }
}

// The key of ESC [ n ~; 0 if none.
uint8_t tildeKey(int n) {
    switch (n) {
    case 1: case 7: return scanCode::home;
    case 2: return scanCode::insert;
    case 3: return scanCode::del;
    case 4: case 8: return scanCode::end;
    case 5: return scanCode::pageUp;
    case 6: return scanCode::pageDown;
    case 11: case 12: case 13: case 14: case 15: return uint8_t(scanCode::f1 + (n - 11));
    case 17: case 18: case 19: case 20: case 21: return uint8_t(scanCode::f1 + 5 + (n - 17));
    case 23: return scanCode::f11;
    case 24: return scanCode::f12;
    default: return 0;
    }
}

// The keypad in application mode (ESC O p is 0, ESC O M is Enter); 0 if none.
uint8_t keypadKey(char final) {
    if (final >= 'p' && final <= 'y') return uint8_t('0' + (final - 'p'));
    switch (final) {
    case 'M': return 13;
    case 'j': return '*';
    case 'k': return '+';
    case 'l': return ',';
    case 'm': return '-';
    case 'n': return '.';
    case 'o': return '/';
    case 'X': return '=';
    default: return 0;
    }
}

// ESC [ ... at s[0]; returns the bytes consumed.
size_t decodeCsi(std::string_view s, std::vector<KeyStroke>& keys) {
    if (s.size() < 3) return incomplete;
    if (s[2] == '[') {  // Linux console: ESC [ [ A to ESC [ [ E are F1 to F5
        if (s.size() < 4) return incomplete;
        if (s[3] >= 'A' && s[3] <= 'E') addExtended(keys, uint8_t(scanCode::f1 + (s[3] - 'A')));
        return 4;
    }
    size_t i = 2;
    while (i < s.size() && uint8_t(s[i]) >= 0x20 && uint8_t(s[i]) <= 0x3F) ++i;
    if (i == s.size()) return s.size() > longestSequence ? s.size() : incomplete;
    const auto final = uint8_t(s[i]);
    if (final < 0x40 || final > 0x7E) return i;  // broken off: drop what came, go on at this byte
    // Keys send digits and ';' only; the first number names the key, the rest are modifiers.
    const std::string_view params = s.substr(2, i - 2);
    if (params.find_first_not_of("0123456789;") != std::string_view::npos) return i + 1;
    int first = -1;  // none
    for (size_t k = 0; k < params.size() && params[k] != ';'; ++k)
        if (first < 1000) first = (first < 0 ? 0 : first * 10) + (params[k] - '0');
    const uint8_t key = final == '~' ? tildeKey(first) : (first == -1 || first == 1 ? letterKey(char(final)) : 0);
    if (key != 0) addExtended(keys, key);
    return i + 1;
}

// ESC O ... at s[0]; returns the bytes consumed.
size_t decodeSs3(std::string_view s, std::vector<KeyStroke>& keys) {
    size_t i = 2;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;  // old modifier forms
    if (i == s.size()) return s.size() > longestSequence ? s.size() : incomplete;
    const char final = s[i];
    if (uint8_t(final) < 0x40 || uint8_t(final) > 0x7E) return i;  // broken off, as in decodeCsi
    if (const uint8_t key = letterKey(final)) {
        addExtended(keys, key);
    } else if (const uint8_t code = keypadKey(final)) {
        addKey(keys, code);
    }
    return i + 1;
}

// A UTF-8 character at s[0] (its lead byte is 0x80 or above); returns the bytes consumed.
size_t decodeUtf8(std::string_view s, std::vector<KeyStroke>& keys) {
    size_t length = 0;
    const long cp = readUtf8(s, length);
    if (cp == utf8CutShort) return incomplete;
    // A stray byte or a broken character is dropped a byte at a time: what
    // follows is decoded on its own.
    if (cp < 0) return 1;
    // The code page's glyphs for control codes (← is 27) are not typed as those controls.
    const int code = unicodeToCp437(char32_t(cp));
    if (code >= 32) addKey(keys, uint8_t(code));
    return length;
}

// One key or sequence at s[0]; returns the bytes consumed, or `incomplete`.
size_t decodeOne(std::string_view s, std::vector<KeyStroke>& keys) {
    const auto byte = uint8_t(s[0]);
    if (byte == esc) {
        if (s.size() < 2) return incomplete;
        if (s[1] == '[') return decodeCsi(s, keys);
        if (s[1] == 'O') {
            if (s.size() < 3) return incomplete;
            return decodeSs3(s, keys);
        }
        if (uint8_t(s[1]) == esc) {  // Escape, then whatever the second one starts
            addKey(keys, esc);
            return 1;
        }
        return 2;  // Alt with a key: dropped, so it never acts as Escape
    }
    if (byte >= 0x80) return decodeUtf8(s, keys);
    switch (byte) {
    case 0: break;  // Ctrl+Space would read as the start of an extended key
    case 10: case 13: addKey(keys, 13); break;
    case 8: case 127: addKey(keys, 8); break;
    default: addKey(keys, byte); break;
    }
    return 1;
}

}  // namespace

void decodeTerminalBytes(TerminalKeyDecoder& decoder, const std::string& bytes, std::vector<KeyStroke>& keys) {
    decoder.pending += bytes;
    const std::string_view all = decoder.pending;
    size_t at = 0;
    while (at < all.size()) {
        const size_t used = decodeOne(all.substr(at), keys);
        if (used == incomplete) break;
        at += used;
    }
    decoder.pending.erase(0, at);
}

void flushTerminalKeys(TerminalKeyDecoder& decoder, std::vector<KeyStroke>& keys) {
    if (decoder.pending.size() == 1 && uint8_t(decoder.pending[0]) == esc) addKey(keys, esc);
    decoder.pending.clear();
}
