// The 640 x 480, 16-colour graphics surface the race draws on. It lives in
// memory: the window shows it, the simulator writes it out, and reading a
// pixel back never touches a backend.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/colours.h"

constexpr int screenWidth = 640;
constexpr int screenHeight = 480;

constexpr int DETECT = 0;        // graphics driver: autodetect
constexpr int VGA = 9;           // the driver autodetection finds
constexpr int VGAHI = 2;         // 640 x 480, 16 colours
constexpr int SOLID_FILL = 1;    // fill pattern
constexpr int DEFAULT_FONT = 0;  // the built-in 8 x 8 font
constexpr int TRIPLEX_FONT = 1;  // the stroked triplex font
constexpr int HORIZ_DIR = 0;     // text direction

// The surface, row by row from (0, 0); each byte a colour code 0 to 15.
struct GraphicsSurface {
    uint8_t pixels[screenHeight][screenWidth];
    bool open;  // between initgraph and closegraph
};
extern GraphicsSurface surface;

// Where the surface has been drawn on since its reader last took the record:
// each row's leftmost and rightmost pixel written (left > right: none). A
// pixel drawn in the colour it had counts too. The window uploads only these
// rows, the GIF writer compares only them. Drawing keeps it; it never
// changes a pixel or the order of anything.
struct SurfaceChanges {
    int16_t left[screenHeight];
    int16_t right[screenHeight];
};
extern SurfaceChanges surfaceChanges;
// Called by the surface's one reader in a program (the race window, the GIF
// writer): the record since its last call, from which the record starts
// empty again.
void takeSurfaceChanges(SurfaceChanges& into);
// Called by drawing: row y written from left to right.
inline void noteSurfaceSpan(int y, int left, int right) {
    if (left < surfaceChanges.left[y]) surfaceChanges.left[y] = int16_t(left);
    if (right > surfaceChanges.right[y]) surfaceChanges.right[y] = int16_t(right);
}

// Opens the graphics screen; driver DETECT gives VGAHI in `mode`. `path` is
// where the driver files would be looked up (the race passes "").
void initgraph(int& driver, int& mode, const char* path);
// Black screen and the drawing defaults (colour 15, solid fill in 15, default font).
void setgraphmode(int mode);
// Closes the graphics screen; the text screen is back.
void closegraph();
// Colour of later lines and text.
void setcolor(int colour);
// Both end points and every pixel between them, in the current colour.
void line(int x1, int y1, int x2, int y2);
// Fill of later bars; every pattern fills solid.
void setfillstyle(int pattern, int colour);
// The rectangle with corners (left, top) and (right, bottom), filled, no outline.
void bar(int left, int top, int right, int bottom);
// Font and size (1 to 10) of later text; text runs left to right. The
// triplex font file is read when that font is first chosen after initgraph;
// if it cannot be read, triplex text comes in the built-in font at size 1.
void settextstyle(int font, int direction, int size);
// Text left to right in the current colour, its top-left corner at (x, y).
void outtextxy(int x, int y, std::string_view text);
// Called by the replay players before a race: `builtin` draws triplex text in
// the built-in font at size 1, as a race did on a machine without the font
// file; false goes back to the stroked font. Kept until told otherwise.
void drawTriplexInBuiltinFont(bool builtin);
// Called by the recorder as a race closes its screen: whether the race's
// triplex text came in the stroked font, or would have had the race drawn
// any (the font file is read then if the race has not read it).
bool triplexTextStroked();
// The colour last drawn at (x, y); 15 off the screen.
inline uint16_t getpixel(int x, int y);
// Sets one pixel to the colour code's low eight bits mod 16; off the screen nothing.
inline void putpixel(int x, int y, int colour);

// The 16 colours as 0xRRGGBB.
extern const uint32_t vgaPalette[16];

// Any graphics call while the screen is not open: the error line on the text
// screen, then the program ends with status 1.
[[noreturn]] void graphicsNotInitialized();

// The colour code as a pixel holds it.
inline uint8_t pixelColour(int colour) { return uint8_t(uint8_t(colour) & 15); }

// Collision and look-ahead call these millions of times a second: kept inline.
inline uint16_t getpixel(int x, int y) {
    if (!surface.open) graphicsNotInitialized();
    if (unsigned(x) >= unsigned(screenWidth) || unsigned(y) >= unsigned(screenHeight)) return colourWhite;
    return surface.pixels[y][x];
}

inline void putpixel(int x, int y, int colour) {
    if (!surface.open) graphicsNotInitialized();
    if (unsigned(x) < unsigned(screenWidth) && unsigned(y) < unsigned(screenHeight)) {
        surface.pixels[y][x] = pixelColour(colour);
        noteSurfaceSpan(y, x, x);
    }
}
