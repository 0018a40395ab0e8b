// Code page 437, the character set of every text inside the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The code page's letters and signs beyond ASCII that the program's own texts
// use, as string literals to join with others ("360 " CP437_DEGREE).
#define CP437_A_UMLAUT "\x84"  // ä
#define CP437_U_UMLAUT "\x81"  // ü
#define CP437_SHARP_S "\xE1"   // ß
#define CP437_DEGREE "\xF8"    // °

// The Unicode code point of the glyph code page 437 shows for `code`
// (control codes show their glyphs; 0 shows a blank).
char32_t cp437ToUnicode(uint8_t code);

// The code page 437 code whose glyph is `cp`, or -1 if the code page has none.
int unicodeToCp437(char32_t cp);

// Appends the glyph of `code` to `out` as UTF-8.
void appendGlyphUtf8(std::string& out, uint8_t code);

// The code point of the UTF-8 character at text[i], moving `i` past it; a
// negative answer (and `i` unmoved) if the bytes there are no character:
constexpr long utf8Malformed = -1;  // not well-formed: a stray or missing continuation
                                    // byte, an overlong form, a surrogate, beyond U+10FFFF
constexpr long utf8CutShort = -2;   // the text ends inside a character that is well-formed so far
long readUtf8(std::string_view text, size_t& i);
