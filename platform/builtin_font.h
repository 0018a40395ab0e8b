// The built-in 8 x 8 bitmap font: the default font, and the fallback when the
// stroked font cannot be read. Our own glyph designs for ASCII 32 to 126 and
// the code page 437 letters a name can hold.
#pragma once

#include <cstdint>

constexpr int builtinGlyphSize = 8;  // glyph cell, pixels wide and tall

// The eight rows of a glyph, top first; bit 7 is the leftmost pixel. Codes
// without a glyph of their own show a blank.
const uint8_t* builtinGlyph(uint8_t code);
// Whether the font has a glyph of its own for the code (space included).
bool builtinGlyphDefined(uint8_t code);
