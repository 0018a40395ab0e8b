// Painting the race overlay into the window's copy of the picture: boxes of
// pixels, lines, dimmed panels and text in the race's stroked font, in the
// palette's colours. Shared by the overlay's scenes; never touches the surface.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "race/arena.h"
#include "race/worms.h"

constexpr int overlayTextSize = 2;    // capitals 12 pixels tall
constexpr int overlayRowHeight = 18;  // between two rows of text at overlayTextSize
constexpr int smallTextSize = 0;      // the size that draws in the built-in 8 x 8 font instead, for small print

// A rectangle of pixels, edges included.
struct Box {
    int left, top, right, bottom;
};

struct Point {
    int x, y;
};

// Inside the arena's border: the overlay paints nowhere else.
constexpr Box arenaInside{arenaLeft + 1, arenaTop + 1, arenaRight - 1, arenaBottom - 1};

bool overlaps(const Box& a, const Box& b);
bool contains(const Box& box, int x, int y);
bool inside(const Box& inner, const Box& outer);
Box grown(const Box& box, int by);
Box moved(const Box& box, int dx, int dy);
Box joined(const Box& a, const Box& b);

// Where the overlay paints: the window's picture, and the pixels it spares.
struct Canvas {
    uint8_t* texels;          // the window's picture, 0xAARRGGBB
    int pitch;                // bytes a row
    uint32_t colour;          // what plot paints
    bool spareStarts;         // the start pixels and their neighbours stay as they are
    Point starts[wormCount];  // the start pixels
};
extern Canvas canvas;

// The palette's colour as the window's picture holds it.
uint32_t argb(uint8_t colour);
// One pixel in canvas.colour, inside the arena and off the spared pixels.
void plot(int x, int y);
void paintSegment(int x1, int y1, int x2, int y2);
// Darkens a rectangle to a quarter of its brightness, so text over it reads.
void dim(const Box& box);
void frame(const Box& box);

// Every pixel of a line, both ends included.
template <typename Pixel>
void eachLinePixel(int x1, int y1, int x2, int y2, Pixel pixel) {
    const int dx = std::abs(x2 - x1);
    const int dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    int error = dx + dy;
    for (;;) {
        pixel(x1, y1);
        if (x1 == x2 && y1 == y2) return;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x1 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y1 += sy;
        }
    }
}

// Text in one colour; a row of them is drawn one after the other.
struct Run {
    std::string text;  // code page 437
    uint8_t colour;
};
using Runs = std::vector<Run>;

int runsWidth(const Runs& runs, int size);

// Runs placed by the top-left corner of their ink.
struct PlacedRuns {
    Runs runs;
    int size;
    int x, y;  // where drawStrokeText starts
    Box ink;   // what they cover there
};

// The runs drawn from (0, 0), with the box their ink covers.
PlacedRuns placeRuns(Runs runs, int size = overlayTextSize);
// Moves placed runs so that their ink's top-left corner is at (left, top).
void moveInkTo(PlacedRuns& placed, int left, int top);
// Moves placed runs by (dx, dy).
void shift(PlacedRuns& placed, int dx, int dy);
void paint(const PlacedRuns& placed);
// Strokes two pixels wide, for large text.
void paintBold(const PlacedRuns& placed);
// The box all the parts' ink covers; parts must not be empty.
Box unionOf(const std::vector<PlacedRuns>& parts);
// The text, cut to fit `width` pixels at `size` with ".." at the end.
std::string fitted(std::string text, int size, int width);
