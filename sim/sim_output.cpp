#include "sim/sim_output.h"

#include <png.h>

#include <cstdio>
#include <fstream>

#include "platform/graphics.h"
#include "platform/text_screen.h"
#include "race/worms.h"

void appendScreenSnapshot(std::string& screens, std::string& colours) {
    static const char hex[] = "0123456789abcdef";
    for (int r = 0; r < textRows; ++r) {
        screens += textRowUtf8(r);
        screens += '\n';
        std::string row;
        for (const TextCell& cell : textScreen.cells[r]) row += textCellBlank(cell) ? '.' : hex[cell.colour & 15];
        while (!row.empty() && row.back() == '.') row.pop_back();
        colours += row;
        colours += '\n';
    }
    screens += "----\n";
    colours += "----\n";
}

bool writeSurfacePng(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, screenWidth, screenHeight, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i)
        palette[i] = {png_byte(vgaPalette[i] >> 16), png_byte(vgaPalette[i] >> 8), png_byte(vgaPalette[i])};
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    for (auto& row : surface.pixels) png_write_row(png, row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

namespace {

std::string real(Real48 value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value.toDouble());
    return text;
}

const char* boolean(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string raceJson(const char* endedBy) {
    std::string json = "{\"passes\": " + std::to_string(raceProgress.passes) + ", \"endedBy\": \"" + endedBy +
                       "\", \"winner\": " + std::to_string(raceResult.winner) +
                       ", \"bestDistance\": " + std::to_string(raceResult.bestDistance) + ", \"worms\": [";
    for (WormIndex i = 1; i <= wormCount; ++i) {
        const Worm& w = worms[i];
        json += i > 1 ? ",\n  " : "\n  ";
        json += "{\"heading\": " + std::to_string(w.heading) + ", \"dirX\": " + real(w.dirX) +
                ", \"dirY\": " + real(w.dirY) + ", \"posX\": " + real(w.posX) + ", \"posY\": " + real(w.posY) +
                ", \"speedLevel\": " + std::to_string(w.speedLevel) + ", \"tick\": " + std::to_string(w.tick) +
                ", \"distance\": " + std::to_string(w.distance) + ", \"boostReserve\": " + real(w.boostReserve) +
                ", \"brakeReserve\": " + real(w.brakeReserve) +
                ", \"lastBoostMark\": " + std::to_string(w.lastBoostMark) +
                ", \"lastBrakeMark\": " + std::to_string(w.lastBrakeMark) + ", \"shieldOn\": " + boolean(w.shieldOn) +
                ", \"shieldUsed\": " + std::to_string(w.shieldUsed) + ", \"crashed\": " + boolean(w.crashed) + "}";
    }
    json += "\n]}\n";
    return json;
}

void writeRaceFiles(const std::string& folder, int raceNumber, const char* endedBy) {
    const std::string stem = folder + "/race-" + std::to_string(raceNumber);
    std::ofstream(stem + ".pix", std::ios::binary)
        .write(reinterpret_cast<const char*>(surface.pixels), sizeof surface.pixels);
    writeSurfacePng(stem + ".png");
    std::ofstream(stem + ".json") << raceJson(endedBy);
}
