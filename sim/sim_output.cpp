#include "sim/sim_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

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

namespace {

constexpr const char* temporarySuffix = ".tmp";

void reportFailure(const char* what, const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "quirlzug-sim: cannot %s %s: %s\n", what, path.c_str(), reason.c_str());
}

// screens.txt, colours.txt, race-N.pix, .png, .json and .qzr (N from 1,
// no leading zero) and each of them with the temporary suffix.
bool isOutputName(std::string name) {
    if (name.ends_with(temporarySuffix)) name.resize(name.size() - std::strlen(temporarySuffix));
    if (name == "screens.txt" || name == "colours.txt") return true;
    if (!name.starts_with("race-")) return false;
    size_t end = 5;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    if (end == 5 || name[5] == '0') return false;
    const std::string suffix = name.substr(end);
    return suffix == ".pix" || suffix == ".png" || suffix == ".json" || suffix == ".qzr";
}

}  // namespace

bool prepareOutputFolder(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(folder, error);
    if (!error && !fs::is_directory(folder, error) && !error) error = std::make_error_code(std::errc::not_a_directory);
    if (error) {
        reportFailure("create the output folder", folder, error.message());
        return false;
    }
    std::vector<fs::path> earlier;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (isOutputName(it->path().filename().string())) earlier.push_back(it->path());
    if (error) {
        reportFailure("read the folder", folder, error.message());
        return false;
    }
    bool removed = true;
    for (const fs::path& path : earlier) {
        if (!fs::remove(path, error) && error) {
            reportFailure("remove", path.string(), error.message());
            removed = false;
        }
    }
    return removed;
}

bool writeOutputFile(const std::string& folder, const std::string& name, const std::string& bytes) {
    const std::string path = folder + "/" + name;
    const std::string temporary = path + temporarySuffix;
    int error = 0;
    errno = 0;
    if (FILE* file = std::fopen(temporary.c_str(), "wb")) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) error = errno ? errno : EIO;
        errno = 0;
        if (std::fclose(file) != 0 && error == 0) error = errno ? errno : EIO;
        if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
        if (error != 0) std::remove(temporary.c_str());
    } else {
        error = errno;
    }
    if (error == 0) return true;
    reportFailure("write", path, std::strerror(error));
    return false;
}

bool writeRaceFiles(const std::string& folder, int raceNumber, const char* endedBy) {
    const std::string stem = "race-" + std::to_string(raceNumber);
    const std::string pixels(reinterpret_cast<const char*>(surface.pixels), sizeof surface.pixels);
    bool written = writeOutputFile(folder, stem + ".pix", pixels);
    const std::string png = surfacePng();
    if (png.empty()) {
        reportFailure("write", folder + "/" + stem + ".png", std::strerror(ENOMEM));  // libpng gave up
        written = false;
    } else {
        written = writeOutputFile(folder, stem + ".png", png) && written;
    }
    written = writeOutputFile(folder, stem + ".json", raceJson(endedBy)) && written;
    return written;
}
