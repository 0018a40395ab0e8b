/*
 * Translates between code page 437 codes, Unicode code points and UTF-8. Two tables and the ASCII
 * range give each code its code point, and the reverse direction searches that same mapping, so a
 * table change affects both. readUtf8 yields code points in the form unicodeToCp437 takes.
 */
#include "platform/cp437.h"

namespace {

// Glyphs of codes 0 to 31 and 128 to 255; 32 to 126 are ASCII, 127 is the house.
constexpr char32_t lowGlyphs[32] = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};

constexpr char32_t highGlyphs[128] = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};

// Writes one to three bytes. A four-byte form is not needed, as every glyph in the tables lies
// below 0x10000.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace

char32_t cp437ToUnicode(uint8_t code) {
    if (code < 32) return lowGlyphs[code];
    if (code < 127) return code;
    if (code == 127) return U'⌂';
    return highGlyphs[code - 128];
}

// Gives -1 for a character the code page lacks. Printable ASCII maps to itself without a search.
int unicodeToCp437(char32_t cp) {
    if (cp >= 32 && cp < 127) return int(cp);
    for (int code = 0; code < 256; ++code)
        if (code != 0 && cp437ToUnicode(uint8_t(code)) == cp) return code;
    // Alternatives that look the same: the Greek beta and the sign for micro.
    if (cp == U'β') return 0xE1;
    if (cp == U'μ') return 0xE6;
    return -1;
}

void appendGlyphUtf8(std::string& out, uint8_t code) { appendUtf8(out, cp437ToUnicode(code)); }

// `i` must be inside `text`. It moves past the character only on success; on either error it stays
// at the lead byte.
long readUtf8(std::string_view text, size_t& i) {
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
        return utf8Malformed;
    }
    // Keeps the lead byte's own bits: 5, 4 or 3 of them for lengths 2, 3 and 4. For C3 A9 that is
    // 3, and 3 << 6 | 0x29 gives 0xE9, the letter é.
    char32_t cp = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
        if (i + k == text.size()) return utf8CutShort;
        const auto next = uint8_t(text[i + k]);
        if ((next & 0xC0) != 0x80) return utf8Malformed;
        cp = (cp << 6) | (next & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 80 has a valid form but decodes to 0, below
    // its least of 0x800. Surrogates are no characters and are refused too.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return utf8Malformed;
    i += length;
    return long(cp);
}
