// Code page 437, the character set of every text inside the program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The code page's letters and signs beyond ASCII that the program's own texts
// use, as string literals to join with others ("360 " CP437_DEGREE).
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

// The code point of the UTF-8 character at text[i], moving `i` past it; -1
// (and `i` unmoved) if the bytes there are not well-formed UTF-8: a stray or
// missing continuation byte, an overlong form, a surrogate, a value beyond
// U+10FFFF.
long readUtf8(std::string_view text, size_t& i);

// UTF-8 text to code page 437 bytes; false (and `out` unspecified) if a
// character is not in the code page or the UTF-8 is malformed.
bool utf8ToCp437(std::string_view utf8, std::string& out);
