// The graphics surface: drawing state, lines, bars and text on the in-memory
// 640 x 480 screen. Everything clips at the screen's edges. The backend only
// opens and closes the window that shows the surface.
#include "platform/graphics.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/backend.h"
#include "platform/builtin_font.h"
#include "platform/colours.h"
#include "platform/console.h"
#include "platform/stroke_font.h"

GraphicsSurface surface;
SurfaceChanges surfaceChanges = [] {
    SurfaceChanges none{};
    for (int y = 0; y < screenHeight; ++y) {
        none.left[y] = screenWidth;
        none.right[y] = -1;
    }
    return none;
}();

const uint32_t vgaPalette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

namespace {

__extension__ typedef __int128 int128;  // for the first step of a line between far-off end points

struct DrawingState {
    int colour;              // of lines and text
    int fillColour;          // of bars
    int font;                // DEFAULT_FONT or TRIPLEX_FONT as chosen
    int textSize;            // 1 to 10
    bool strokeFontTried;    // the font file has been read since initgraph
    bool builtinTriplex;     // triplex text in the built-in font, as a replay of a race without the font file has it
};

DrawingState drawing{};

void requireOpen() {
    if (!surface.open) graphicsNotInitialized();
}

// Fills the rectangle of corners (left, top) and (right, bottom), both
// included, clipped to the screen.
void fillRect(int64_t left, int64_t top, int64_t right, int64_t bottom, uint8_t colour) {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    left = std::max<int64_t>(left, 0);
    top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, screenWidth - 1);
    bottom = std::min<int64_t>(bottom, screenHeight - 1);
    if (left > right || top > bottom) return;
    for (int64_t y = top; y <= bottom; ++y) {
        std::memset(&surface.pixels[y][left], colour, size_t(right - left + 1));
        noteSurfaceSpan(int(y), int(left), int(right));
    }
}

// n / d rounded down (d > 0), and what remains, 0 to d - 1.
int64_t floorDiv(int128 n, int64_t d, int64_t& remainder) {
    int128 q = n / d;
    int128 r = n % d;
    if (r < 0) {
        --q;
        r += d;
    }
    remainder = int64_t(r);
    return int64_t(q);
}

// The pixel at major coordinate m, minor coordinate n of a line, both on the screen.
inline void setPixel(bool steep, int64_t m, int64_t n, uint8_t colour) {
    const int x = int(steep ? n : m);
    const int y = int(steep ? m : n);
    surface.pixels[y][x] = colour;
    noteSurfaceSpan(y, x, x);
}

// A line walked along its major axis (x, or y when steep), from the lower
// end whichever way it was given: at major coordinate m the minor one is
// n0 + (m - m0) * dMinor / dMajor rounded, halves upwards. Only the stretch of
// the walk inside the screen is visited, so far-off end points cost nothing.
void walkLine(int64_t m0, int64_t n0, int64_t m1, int64_t n1, bool steep, uint8_t colour) {
    if (m0 > m1) {
        std::swap(m0, m1);
        std::swap(n0, n1);
    }
    const int64_t majorLimit = steep ? screenHeight : screenWidth;
    const int64_t minorLimit = steep ? screenWidth : screenHeight;
    const int64_t dMajor = m1 - m0;
    const int64_t dMinor = n1 - n0;
    const int64_t from = std::max<int64_t>(m0, 0);
    const int64_t to = std::min<int64_t>(m1, majorLimit - 1);
    if (from > to) return;
    if (dMajor == 0) {
        if (n0 >= 0 && n0 < minorLimit) setPixel(steep, m0, n0, colour);
        return;
    }
    const int64_t denominator = 2 * dMajor;
    const int64_t step = 2 * dMinor;
    int64_t remainder = 0;
    int64_t n = n0 + floorDiv(int128(2) * (from - m0) * dMinor + dMajor, denominator, remainder);
    for (int64_t m = from; m <= to; ++m) {
        if (n >= 0 && n < minorLimit) setPixel(steep, m, n, colour);
        remainder += step;
        if (remainder >= denominator) {
            remainder -= denominator;
            ++n;
        } else if (remainder < 0) {
            remainder += denominator;
            --n;
        }
    }
}

void drawBuiltinText(int x, int y, std::string_view text, int size) {
    const uint8_t colour = pixelColour(drawing.colour);
    int64_t left = x;
    for (char ch : text) {
        const uint8_t* rows = builtinGlyph(uint8_t(ch));
        for (int row = 0; row < builtinGlyphSize; ++row) {
            for (int column = 0; column < builtinGlyphSize; ++column) {
                if ((rows[row] & (0x80 >> column)) == 0) continue;
                const int64_t px = left + int64_t(column) * size;
                const int64_t py = int64_t(y) + int64_t(row) * size;
                fillRect(px, py, px + size - 1, py + size - 1, colour);
            }
        }
        left += int64_t(builtinGlyphSize) * size;
    }
}

void resetDrawing() {
    std::memset(surface.pixels, 0, sizeof surface.pixels);
    for (int y = 0; y < screenHeight; ++y) noteSurfaceSpan(y, 0, screenWidth - 1);
    drawing.colour = colourWhite;
    drawing.fillColour = colourWhite;
    drawing.font = DEFAULT_FONT;
    drawing.textSize = 1;
}

}  // namespace

void takeSurfaceChanges(SurfaceChanges& into) {
    into = surfaceChanges;
    std::fill(std::begin(surfaceChanges.left), std::end(surfaceChanges.left), int16_t(screenWidth));
    std::fill(std::begin(surfaceChanges.right), std::end(surfaceChanges.right), int16_t(-1));
}

void graphicsNotInitialized() {
    writeText("Graphics error: Graphics not initialized (use initgraph)");
    endLine();
    endProgram(1);
}

void initgraph(int& driver, int& mode, const char*) {
    mode = VGAHI;
    surface.open = platform.openWindow();
    driver = surface.open ? VGA : -1;  // negative: no graphics
    drawing.strokeFontTried = false;
    if (surface.open) resetDrawing();
}

void setgraphmode(int) {
    requireOpen();
    resetDrawing();
}

void closegraph() {
    requireOpen();
    platform.closeWindow();
    surface.open = false;
}

void setcolor(int colour) {
    requireOpen();
    drawing.colour = colour;
}

void line(int x1, int y1, int x2, int y2) {
    requireOpen();
    const uint8_t colour = pixelColour(drawing.colour);
    const int64_t dx = int64_t(x2) - x1;
    const int64_t dy = int64_t(y2) - y1;
    if ((dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy)) {
        walkLine(x1, y1, x2, y2, false, colour);
    } else {
        walkLine(y1, x1, y2, x2, true, colour);
    }
}

void setfillstyle(int, int colour) {
    requireOpen();
    drawing.fillColour = colour;
}

void bar(int left, int top, int right, int bottom) {
    requireOpen();
    fillRect(left, top, right, bottom, pixelColour(drawing.fillColour));
}

void settextstyle(int font, int, int size) {
    requireOpen();
    drawing.font = font;
    drawing.textSize = std::clamp(size, 1, 10);
    if (font == TRIPLEX_FONT && !drawing.strokeFontTried) {
        drawing.strokeFontTried = true;
        if (!drawing.builtinTriplex) loadStrokeFont();
    }
}

void outtextxy(int x, int y, std::string_view text) {
    requireOpen();
    if (drawing.font == TRIPLEX_FONT) {
        if (!drawing.builtinTriplex && strokeFontLoaded()) {
            drawStrokeText(x, y, text, drawing.textSize, line);
        } else {
            drawBuiltinText(x, y, text, 1);
        }
    } else {
        drawBuiltinText(x, y, text, drawing.textSize);
    }
}

void drawTriplexInBuiltinFont(bool builtin) { drawing.builtinTriplex = builtin; }

bool triplexTextStroked() {
    if (drawing.builtinTriplex) return false;
    if (!drawing.strokeFontTried) {
        drawing.strokeFontTried = true;
        loadStrokeFont();
    }
    return strokeFontLoaded();
}
