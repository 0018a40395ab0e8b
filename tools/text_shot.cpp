// quirlzug-text-shot: a picture of the shell's text screen, for the README
// and for looking at a translation: the main menu or the settings screen in
// German or English, each character in the built-in 8 x 8 font drawn 8 x 16
// as the PC's text mode showed it, in its colour, on black.
//
//   cmake --build build --target quirlzug-text-shot
//   build/tools/quirlzug-text-shot menu|settings de|en OUT.png
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/builtin_font.h"
#include "platform/graphics.h"
#include "platform/key_queue.h"
#include "platform/surface_png.h"
#include "platform/text_screen.h"
#include "platform/texts.h"
#include "shell/main_menu.h"
#include "shell/settings_editor.h"
#include "state/settings.h"

namespace {

constexpr int cellHeight = 16;

// Every cell of the text screen's first `rows` lines onto the surface.
void drawTextScreen(int rows) {
    std::memset(surface.pixels, 0, sizeof surface.pixels);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < textColumns; ++c) {
            const TextCell& cell = textScreen.cells[r][c];
            const uint8_t* glyph = builtinGlyph(cell.code);
            for (int y = 0; y < cellHeight; ++y)
                for (int x = 0; x < builtinGlyphSize; ++x)
                    if (glyph[y / 2] & (0x80 >> x)) surface.pixels[r * cellHeight + y][c * builtinGlyphSize + x] = cell.colour;
        }
}

}  // namespace

int main(int argc, char** argv) {
    Language language{};
    if (argc != 4 || (std::strcmp(argv[1], "menu") != 0 && std::strcmp(argv[1], "settings") != 0) ||
        !languageNamed(argv[2], language)) {
        std::fputs("usage: quirlzug-text-shot menu|settings de|en OUT.png\n", stderr);
        return 2;
    }
    useLanguage(language);
    setDefaultSettings();
    showMainMenu();
    if (std::string_view(argv[1]) == "settings") {
        postKey(plainKey('0'));  // drawn, then left at once
        editSettings();
    }
    drawTextScreen(textRows);
    if (!writeSurfacePng(argv[3])) {
        std::fprintf(stderr, "quirlzug-text-shot: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
