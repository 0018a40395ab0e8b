// quirlzug-font-sample: a picture of the race's text to look at by eye after
// a change to the fonts. Draws the four crash boxes with their "Crash!", the
// winner names in the triplex font at the size the race uses, the built-in
// 8 x 8 font and every code page 437 character in it, and writes the surface
// as a 640 x 480 PNG.
//
//   cmake --build build --target quirlzug-font-sample
//   build/tools/quirlzug-font-sample font-sample.png
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/stroke_font.h"
#include "platform/surface_png.h"
#include "race/arena.h"

namespace {

// The status strip as a race ends: every slot's red box with its "Crash!".
void drawCrashBoxes() {
    for (int i = 1; i <= 4; ++i) {
        setfillstyle(SOLID_FILL, 4);
        bar(slotLeft(i), crashBoxTop, slotRight(i), crashBoxBottom);
        settextstyle(TRIPLEX_FONT, HORIZ_DIR, 2);
        setcolor(15);
        outtextxy(crashTextX(i), crashTextY, "Crash!");
    }
    setcolor(15);
    line(0, 20, 639, 20);
}

// Winner names in the triplex font at size 4, in the worms' colours, with
// the code page's accented letters.
void drawNames() {
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
    const char* lines[] = {"Spieler 1", "Computer 2", ("J\x81rgen Gr\x94\xE1" "e \x82"),
                           "\x8E\x99\x9A \x84\x94\x81 \xE1 \xA4\x87\x85\x83\x88\x86\x91\x92"};
    const int colours[] = {11, 10, 14, 12};
    for (int k = 0; k < 4; ++k) {
        setcolor(colours[k]);
        outtextxy(20, 40 + 55 * k, lines[k]);
    }
}

// The built-in font: a name at size 2, then codes 32 to 255 at size 1.
void drawBuiltinFont() {
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 2);
    setcolor(7);
    outtextxy(20, 280, "Built-in: J\x81rgen Gr\x94\xE1" "e \x82");
    settextstyle(DEFAULT_FONT, HORIZ_DIR, 1);
    std::string all;
    for (int code = 32; code < 256; ++code) all += char(code);
    for (size_t row = 0; row < 3; ++row) outtextxy(20, 320 + 12 * int(row), std::string_view(all).substr(row * 76, 76));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs("usage: quirlzug-font-sample OUT.png\n", stderr);
        return 2;
    }
    const char* out = argv[1];

    // The surface alone: no window, no console.
    platform = PlatformBackend{};
    platform.showText = [] {};
    platform.openWindow = [] { return true; };
    platform.closeWindow = [] {};
    int driver = DETECT, mode = 0;
    initgraph(driver, mode, "");
    setgraphmode(VGAHI);

    drawCrashBoxes();
    drawNames();
    drawBuiltinFont();
    if (!strokeFontLoaded()) {
        std::fprintf(stderr, "quirlzug-font-sample: %s could not be read; the triplex text is in the built-in font\n",
                     installedStrokeFontPath());
    }
    if (!writeSurfacePng(out)) {
        std::fprintf(stderr, "quirlzug-font-sample: cannot write %s\n", out);
        return 1;
    }
    return 0;
}
