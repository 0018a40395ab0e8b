/*
 * Turns the game's global state into files: the text screen into two growing texts, the surface
 * and the worms into a raw dump, a picture and JSON. The larger part protects the output folder by
 * file names: one set of name tests decides what is an output, a temporary or a replay, and the
 * checks and the clean-up rest on it. The checks on inputs and replays belong before
 * makeOutputFolder, and removeEarlierOutputs comes last, as it alone deletes. Failures are
 * reported on standard error and returned as false, so the caller picks the exit status.
 */
#include "sim/sim_output.h"

#include <sys/stat.h>

#include <algorithm>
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
#include "sim/output_file.h"

void appendScreenSnapshot(std::string& screens, std::string& colours) {
    static const char hex[] = "0123456789abcdef";
    for (int r = 0; r < textRows; ++r) {
        screens += textRowUtf8(r);
        screens += '\n';
        std::string row;
        // A blank cell gives a dot, any other the hex digit of its low four colour bits, so colour
        // 14 gives "e". Dots at the end of a row are cut, but the row keeps its line, so line
        // numbers match between the two texts.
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
    // Seventeen significant digits bring back the same double when read again.
    std::snprintf(text, sizeof text, "%.17g", value.toDouble());
    return text;
}

const char* boolean(bool value) { return value ? "true" : "false"; }

}  // namespace

// endedBy goes into the text without escaping, so it must hold no quotes or backslashes.
std::string raceJson(const char* endedBy) {
    std::string json = "{\"passes\": " + std::to_string(raceProgress.passes) + ", \"endedBy\": \"" + endedBy +
                       "\", \"winner\": " + std::to_string(raceResult.winner) +
                       ", \"bestDistance\": " + std::to_string(raceResult.bestDistance) + ", \"worms\": [";
    // Worms count from 1; entry 0 of the table is left out.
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

namespace fs = std::filesystem;

void reportFailure(const char* what, const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "quirlzug-sim: cannot %s %s: %s\n", what, path.c_str(), reason.c_str());
}

// screens.txt, colours.txt, race-N.pix, .png, .json and .qzr (N from 1, no
// leading zero), without the temporary suffix.
bool isOutputName(const std::string& name) {
    if (name == "screens.txt" || name == "colours.txt") return true;
    if (!name.starts_with("race-")) return false;
    size_t end = 5;
    while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
    // For "race-12.png" the digits end at 7 and ".png" is left to compare. "race-.png" has no
    // digit and "race-01.png" starts with 0, so neither is an output name. The length test comes
    // first, which keeps name[5] within a bare "race-".
    if (end == 5 || name[5] == '0') return false;
    const std::string suffix = name.substr(end);
    return suffix == ".pix" || suffix == ".png" || suffix == ".json" || suffix == ".qzr";
}

bool isTemporaryName(const std::string& name) {
    return name.ends_with(outputTemporarySuffix) &&
           isOutputName(name.substr(0, name.size() - std::strlen(outputTemporarySuffix)));
}

bool isReplayName(const std::string& name) { return isOutputName(name) && name.ends_with(".qzr"); }

// What the clean-up may remove: an output or its temporary, never a replay.
bool isEarlierOutputName(const std::string& name) {
    // The temporary of a replay counts as a temporary and may go; only the finished race-N.qzr is
    // spared.
    return isTemporaryName(name) || (isOutputName(name) && !isReplayName(name));
}

// `path` with its folder's symlinks and dots resolved, the last part as it is.
fs::path entryPath(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    // Only the folder is resolved, so a GIF path that is itself a symlink is compared by where the
    // link stands, not by where it leads.
    const fs::path folder = fs::weakly_canonical(absolute.parent_path(), error);
    return error ? absolute : folder / absolute.filename();
}

// The device and inode a path leads to, following symlinks; false if nothing is there.
bool identity(const std::string& path, dev_t& device, ino_t& inode) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return false;
    device = status.st_dev;
    inode = status.st_ino;
    return true;
}

// Compares what the paths lead to, so symlinks and hard links to one file count as the same. If
// either path leads nowhere the answer is false.
bool sameFile(const std::string& a, const std::string& b) {
    dev_t deviceA = 0, deviceB = 0;
    ino_t inodeA = 0, inodeB = 0;
    return identity(a, deviceA, inodeA) && identity(b, deviceB, inodeB) && deviceA == deviceB && inodeA == inodeB;
}

bool isSymlink(const fs::path& path) {
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(path, error));
}

}  // namespace

bool outputsSpareInputs(const std::string& folder, const std::string& gif, const std::vector<SimInput>& inputs) {
    std::error_code error;
    // Resolved as far as it exists, because the folder may not have been made yet, and without
    // links or dots, so that it can be compared with the parent of an input.
    const fs::path out = fs::weakly_canonical(fs::absolute(folder, error), error);
    // The output names in the folder that lead elsewhere: outputs are written into them.
    std::vector<fs::path> links;
    // A folder that is not there sets the error and skips the loop, leaving no links.
    for (fs::directory_iterator it(out, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Links under a replay's name are left out, since replays are written with neverReplace.
        if (isOutputName(name) && !isReplayName(name) && isSymlink(it->path())) links.push_back(it->path());
    }
    const fs::path gifEntry = gif.empty() ? fs::path() : entryPath(gif);
    const auto refuse = [](const std::string& why) {
        std::fprintf(stderr, "quirlzug-sim: %s\n", why.c_str());
        return false;
    };
    // The name alone decides, whether or not such a file exists: "race-7.png" in the folder is
    // refused even if the run will open fewer races.
    if (!gif.empty() && gifEntry.parent_path() == out &&
        (isOutputName(gifEntry.filename().string()) || isTemporaryName(gifEntry.filename().string())))
        return refuse("--gif " + gif + " has the name of an output in the folder " + folder + ": choose another name");
    for (const SimInput& input : inputs) {
        const std::string named = std::string("the ") + input.what + " file " + input.path;
        // The input is resolved fully, so one given through a symlink is still caught when the
        // file it leads to lies in the output folder.
        const fs::path where = fs::weakly_canonical(fs::absolute(input.path, error), error);
        if (where.parent_path() == out && isEarlierOutputName(where.filename().string()))
            return refuse(named + " has the name of an output in the folder " + folder +
                          ": the run would remove it or write over it; move it, or choose another --out");
        for (const fs::path& link : links)
            if (sameFile(link.string(), input.path))
                return refuse(named + " is where the output " + folder + "/" + link.filename().string() +
                              " leads: the run would write over it; move it, or choose another --out");
        if (gif.empty()) continue;
        const fs::path gifTemporary = gifEntry.string() + outputTemporarySuffix;
        // The name comparisons also work while no GIF exists yet; sameFile adds a GIF path that
        // already leads to the input through a link.
        if (where == gifEntry || where == gifTemporary || sameFile(gif, input.path))
            return refuse(named + " would be written over by the GIF " + gif + ": choose another name for it");
    }
    return true;
}

bool folderHoldsNoReplays(const std::string& folder) {
    std::error_code error;
    std::vector<std::string> replays;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (isReplayName(it->path().filename().string())) replays.push_back(it->path().filename().string());
    if (replays.empty()) return true;
    // A folder is listed in no set order; sorting makes the message the same each time. The order
    // is that of text, so race-10.qzr comes before race-2.qzr.
    std::sort(replays.begin(), replays.end());
    std::fprintf(stderr,
                 "quirlzug-sim: %s/%s is there, and --record never replaces a replay: move the replays away, "
                 "or record into another folder\n",
                 folder.c_str(), replays.front().c_str());
    return false;
}

namespace {

// The earlier outputs in the folder that the clean-up removes: regular files
// (and symlinks left at temporary names). False after reporting a folder
// under an output's name, which nothing removes.
bool findEarlierOutputs(const std::string& folder, std::vector<fs::path>& earlier) {
    std::error_code error;
    bool blocked = false;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!isEarlierOutputName(name)) continue;
        // The entry itself is judged, not what it leads to, so a symlink to a regular file is not
        // taken for one.
        const fs::file_status status = fs::symlink_status(it->path(), error);
        // Leaves at once, because the increment in the loop head would overwrite the error that is
        // reported below.
        if (error) break;
        // A symlink under a finished output's name matches neither branch and stays; only one at a
        // temporary name is removed.
        if (fs::is_regular_file(status) || (fs::is_symlink(status) && isTemporaryName(name))) {
            earlier.push_back(it->path());
        } else if (fs::is_directory(status)) {
            reportFailure("remove", it->path().string(), "a folder, which the simulator never removes");
            // The search goes on, so each folder in the way is reported in one run.
            blocked = true;
        }
    }
    if (error) reportFailure("read the folder", folder, error.message());
    return !error && !blocked;
}

}  // namespace

bool makeOutputFolder(const std::string& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    // If is_directory itself fails, its own reason is kept; only a plain "no" becomes "not a
    // directory".
    if (!error && !fs::is_directory(folder, error) && !error) error = std::make_error_code(std::errc::not_a_directory);
    if (error) {
        reportFailure("create the output folder", folder, error.message());
        return false;
    }
    std::vector<fs::path> earlier;
    // The list is dropped here: the call serves only to find a folder in the way before anything
    // is removed.
    return findEarlierOutputs(folder, earlier);
}

bool removeEarlierOutputs(const std::string& folder) {
    std::vector<fs::path> earlier;
    if (!findEarlierOutputs(folder, earlier)) return false;
    bool removed = true;
    for (const fs::path& path : earlier) {
        std::error_code error;
        // remove also returns false when the file is already gone; without an error that is no
        // failure. After a real failure the loop still goes on to the other files.
        if (!fs::remove(path, error) && error) {
            reportFailure("remove", path.string(), error.message());
            removed = false;
        }
    }
    return removed;
}

bool writeOutputFile(const std::string& folder, const std::string& name, const std::string& bytes, bool neverReplace) {
    std::string error;
    if (writeWholeOutput(folder + "/" + name, neverReplace, bytes, error)) return true;
    std::fprintf(stderr, "quirlzug-sim: %s\n", error.c_str());
    return false;
}

bool writeRaceFiles(const std::string& folder, int raceNumber, const char* endedBy) {
    const std::string stem = "race-" + std::to_string(raceNumber);
    // The length is passed along, so zero bytes among the pixels do not end the string.
    const std::string pixels(reinterpret_cast<const char*>(surface.pixels), sizeof surface.pixels);
    bool written = writeOutputFile(folder, stem + ".pix", pixels);
    const std::string png = surfacePng();
    if (png.empty()) {
        reportFailure("write", folder + "/" + stem + ".png", std::strerror(ENOMEM));  // libpng gave up
        written = false;
    } else {
        // The write comes before &&, so one failed file does not keep the others from being
        // written.
        written = writeOutputFile(folder, stem + ".png", png) && written;
    }
    written = writeOutputFile(folder, stem + ".json", raceJson(endedBy)) && written;
    return written;
}
