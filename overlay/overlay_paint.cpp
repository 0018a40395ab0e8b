/*
 * Turns boxes, lines and text into pixels of the picture that `canvas` points to. Text takes one
 * path for measuring and painting: drawText hands its segments either to measureSegment or to
 * paintSegment, so an ink box matches what is painted later. Runs are measured once at the origin
 * by placeRuns, moved by shift or moveInkTo, and then painted. Everything reads the shared
 * `canvas`, whose texels and pitch must be set before the first pixel is drawn.
 */
#include "overlay/overlay_paint.h"

#include <algorithm>
#include <cstddef>

#include "platform/builtin_font.h"
#include "platform/stroke_font.h"

Canvas canvas;

bool overlaps(const Box& a, const Box& b) {
    // Edges are included: a box ending at column 10 overlaps one starting at 10, but not one
    // starting at 11.
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}
bool contains(const Box& box, int x, int y) {
    return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom;
}
bool inside(const Box& inner, const Box& outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
}
Box grown(const Box& box, int by) { return {box.left - by, box.top - by, box.right + by, box.bottom + by}; }
Box moved(const Box& box, int dx, int dy) { return {box.left + dx, box.top + dy, box.right + dx, box.bottom + dy}; }
Box joined(const Box& a, const Box& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The mask keeps the index within sixteen colours; the top byte makes the pixel opaque.
uint32_t argb(uint8_t colour) { return 0xFF000000u | vgaPalette[colour & 15]; }

namespace {

uint32_t* pixelAt(int x, int y) {
    // The pitch counts bytes, so the row is added before the cast and x after it. Nothing is
    // checked here: plot and dim clip to the arena first.
    return reinterpret_cast<uint32_t*>(canvas.texels + std::ptrdiff_t(y) * canvas.pitch) + x;
}

bool nearStart(int x, int y) {
    for (const Point& p : canvas.starts)
        if (std::abs(x - p.x) <= 1 && std::abs(y - p.y) <= 1) return true;
    return false;
}

// Text at `size` in the stroked font, or at smallTextSize in the built-in
// one, each of its pixels a segment of its own.
void drawText(int x, int y, std::string_view text, int size, StrokeSegment segment) {
    if (size != smallTextSize) {
        drawStrokeText(x, y, text, size, segment);
        return;
    }
    for (const char ch : text) {
        // The cast keeps characters above 127 from becoming negative where char is signed.
        const uint8_t* rows = builtinGlyph(uint8_t(ch));
        for (int r = 0; r < builtinGlyphSize; ++r)
            for (int c = 0; c < builtinGlyphSize; ++c)
                if ((rows[r] & (0x80 >> c)) != 0) segment(x + c, y + r, x + c, y + r);
        // Must advance as textWidth counts, or the runs after this one would be measured and
        // painted apart.
        x += builtinGlyphSize;
    }
}

int textWidth(std::string_view text, int size) {
    return size == smallTextSize ? int(text.size()) * builtinGlyphSize : strokeTextWidth(text, size);
}

// Gathers the box across calls of measureSegment, which is given coordinates only; it means
// something only while measuredAny is set.
Box measured;
bool measuredAny;

void measureSegment(int x1, int y1, int x2, int y2) {
    if (!measuredAny) measured = {x1, y1, x1, y1};
    measuredAny = true;
    // A segment may run in either direction, so its ends are sorted before they widen the box.
    measured = joined(measured, {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)});
}

// The pixels the runs cover when drawn from (x, y); an empty box at (x, y) for no ink.
Box runsInk(const Runs& runs, int x, int y, int size) {
    // Without this reset the box would still include the text measured before.
    measuredAny = false;
    for (const Run& run : runs) {
        drawText(x, y, run.text, size, measureSegment);
        x += textWidth(run.text, size);
    }
    // The empty box ends one pixel before it starts, so right - left + 1 gives 0.
    return measuredAny ? measured : Box{x, y, x - 1, y - 1};
}

void paintRuns(const Runs& runs, int x, int y, int size) {
    for (const Run& run : runs) {
        // The last run's colour stays in the canvas, so whoever plots or frames afterwards sets it
        // anew.
        canvas.colour = argb(run.colour);
        drawText(x, y, run.text, size, paintSegment);
        x += textWidth(run.text, size);
    }
}

}  // namespace

void plot(int x, int y) {
    if (!contains(arenaInside, x, y) || (canvas.spareStarts && nearStart(x, y))) return;
    *pixelAt(x, y) = canvas.colour;
}

void paintSegment(int x1, int y1, int x2, int y2) { eachLinePixel(x1, y1, x2, y2, plot); }

void dim(const Box& box) {
    for (int y = std::max(box.top, arenaInside.top); y <= std::min(box.bottom, arenaInside.bottom); ++y)
        for (int x = std::max(box.left, arenaInside.left); x <= std::min(box.right, arenaInside.right); ++x) {
            uint32_t& p = *pixelAt(x, y);
            // Shifts all three channels at once; the mask drops the two bits that slide in from
            // the channel above. A channel of 200 becomes 50. Dimming the same pixels again would
            // darken them to a sixteenth.
            p = 0xFF000000u | ((p >> 2) & 0x3F3F3Fu);
        }
}

void frame(const Box& box) {
    paintSegment(box.left, box.top, box.right, box.top);
    paintSegment(box.left, box.bottom, box.right, box.bottom);
    paintSegment(box.left, box.top, box.left, box.bottom);
    paintSegment(box.right, box.top, box.right, box.bottom);
}

int runsWidth(const Runs& runs, int size) {
    int width = 0;
    // Sums the advance of the text, which need not equal the width of its ink.
    for (const Run& run : runs) width += textWidth(run.text, size);
    return width;
}

PlacedRuns placeRuns(Runs runs, int size) {
    PlacedRuns placed{std::move(runs), size, 0, 0, {}};
    // Measures placed.runs, because `runs` has been moved from by now.
    placed.ink = runsInk(placed.runs, 0, 0, size);
    return placed;
}

void moveInkTo(PlacedRuns& placed, int left, int top) { shift(placed, left - placed.ink.left, top - placed.ink.top); }

void shift(PlacedRuns& placed, int dx, int dy) {
    placed.x += dx;
    placed.y += dy;
    // The ink moves along with the start, which saves measuring again.
    placed.ink = moved(placed.ink, dx, dy);
}

void paint(const PlacedRuns& placed) { paintRuns(placed.runs, placed.x, placed.y, placed.size); }

void paintBold(const PlacedRuns& placed) {
    // Four passes, each a pixel apart, thicken the strokes to the right and downwards; placed.ink
    // does not count that extra pixel.
    for (const Point d : {Point{0, 0}, Point{1, 0}, Point{0, 1}, Point{1, 1}})
        paintRuns(placed.runs, placed.x + d.x, placed.y + d.y, placed.size);
}

Box unionOf(const std::vector<PlacedRuns>& parts) {
    Box box = parts.front().ink;
    for (const PlacedRuns& part : parts) box = joined(box, part.ink);
    return box;
}

std::string fitted(std::string text, int size, int width) {
    if (textWidth(text, size) <= width) return text;
    while (!text.empty() && textWidth(text + "..", size) > width) text.pop_back();
    // If not even one character fits, ".." alone is returned, which can be wider than `width`.
    return text + "..";
}
