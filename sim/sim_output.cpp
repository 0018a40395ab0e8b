#include "sim/sim_output.h"

#include <cstdio>
#include <fstream>

#include "platform/graphics.h"
#include "platform/surface_png.h"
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
