// The stroked triplex font: Hershey Roman Triplex glyphs read from a .jhf
// file, letters with accents composed from the font's own strokes, drawn as
// line segments handed to a drawing function of the caller's.
#pragma once

#include <string_view>

// Where the font file is read from; nullptr goes back to the installed font.
// The next loadStrokeFont reads the new file.
void setStrokeFontPath(const char* path);
// The path of the installed font (Debian's hershey-fonts-data).
const char* installedStrokeFontPath();
// The path the font is read from now.
const char* strokeFontPath();
// Reads and parses the font file (the graphics layer, when the font is first
// chosen after initgraph); false if it is missing or corrupt.
bool loadStrokeFont();
// Whether the last loadStrokeFont succeeded.
bool strokeFontLoaded();
// Receives one line segment of a glyph, end points included; a dot comes as a
// segment from a point to itself.
using StrokeSegment = void (*)(int x1, int y1, int x2, int y2);
// Hands the strokes of code page 437 text with its top-left corner at (x, y),
// scaled by size (at size 2 a capital is 12 pixels tall), to `segment`.
void drawStrokeText(int x, int y, std::string_view text, int size, StrokeSegment segment);
// The width in pixels the text advances at that size.
int strokeTextWidth(std::string_view text, int size);
