// The game's replay folder and files. Each file is written under a temporary
// name in the folder, synced to the disk and then linked to its final name,
// which fails rather than replace a file that is there; the folder is synced
// after the link. A file of that name holds the whole replay or does not
// exist, also after a power cut. The names of one second sort in the order
// the replays were saved, after any name of that second already there (also
// one an older version gave).
#include "game/replay_save.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "game/options.h"
#include "platform/user_folders.h"
#include "platform/whole_file.h"
#include "platform/texts.h"
#include "replay/replay_format.h"

namespace {

namespace fs = std::filesystem;

constexpr int namesPerSecond = 99;  // the plain name, then _02 to _99

struct UnsavedReplays {
    int count;           // replays that could not be saved in this run
    std::string folder;  // where the last of them should have gone
    std::string why;     // why it could not
};

UnsavedReplays unsaved{};

bool inside(const std::string& path, const std::string& folder) {
    return path == folder || path.rfind(folder == "/" ? folder : folder + "/", 0) == 0;
}

std::string systemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Makes `path` a folder unless it is one; private, as the state folders are.
bool makeFolder(const std::string& path, std::string& error) {
    if (mkdir(path.c_str(), 0700) == 0) return true;
    int failure = errno;
    struct stat info {};
    if (failure == EEXIST) {
        if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
        failure = ENOTDIR;  // a file, or a link to nowhere
    }
    errno = failure;
    error = systemError(tr("der Ordner lässt sich nicht anlegen"));
    return false;
}

std::string timeStamp(std::time_t when, const char* format) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// Whether `name` is a replay name of the second `stem`: "STEM.qzr", or
// "STEM_N.qzr" with N digits (this version's _02 to _99, older ones' _2 and up).
bool nameOfSecond(const std::string& name, const std::string& stem) {
    if (name.size() < stem.size() + 4 || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - 4, 4, ".qzr") != 0)
        return false;
    const std::string middle = name.substr(stem.size(), name.size() - stem.size() - 4);
    if (middle.empty()) return true;
    return middle.size() >= 2 && middle[0] == '_' &&
           middle.find_first_not_of("0123456789", 1) == std::string::npos;
}

// The last name of the second `stem` in the folder, in byte order; "" if none.
std::string lastNameOfSecond(const std::string& folder, const std::string& stem) {
    std::string last;
    DIR* entries = opendir(folder.c_str());
    if (entries == nullptr) return last;
    while (const dirent* entry = readdir(entries)) {
        const std::string name = entry->d_name;
        if (nameOfSecond(name, stem) && name > last) last = name;
    }
    closedir(entries);
    return last;
}

// The k-th name of the second `stem` (from 1): the plain name, then _02 to _99.
std::string nameNumber(const std::string& stem, int k) {
    if (k == 1) return stem + ".qzr";
    return stem + (k < 10 ? "_0" : "_") + std::to_string(k) + ".qzr";
}

}  // namespace

ReplayPlace gameStatePlace(std::string& error) {
    const std::string home = homeFolder();
    const std::string state = absoluteVariable("XDG_STATE_HOME");
    if (!state.empty()) {
        // Below the home the state folder may be made as the rest; elsewhere
        // it is made only in a folder that exists.
        const std::string root = !home.empty() && inside(state, home) ? home : fs::path(state).parent_path().string();
        return {state == "/" ? "/quirlzug" : state + "/quirlzug", root};
    }
    if (home.empty()) {
        error = tr("es gibt keinen Home-Ordner (HOME ist nicht gesetzt oder kein absoluter Pfad)");
        return {};
    }
    return {(home == "/" ? "" : home) + "/.local/state/quirlzug", home};
}

ReplayPlace replayPlace(std::string& error) {
    if (!gameOptions.replays.empty()) return {gameOptions.replays, ""};
    ReplayPlace place = gameStatePlace(error);
    if (!place.folder.empty()) place.folder += "/replays";
    return place;
}

bool makeReplayFolder(const ReplayPlace& place, std::string& error) {
    if (place.root.empty()) {
        std::error_code ec;
        fs::create_directories(place.folder, ec);
        if (ec) error = filled(tr("der Ordner lässt sich nicht anlegen: %s"), {ec.message()});
        return !ec;
    }
    struct stat info {};
    if (stat(place.root.c_str(), &info) != 0) {
        error = errno == ENOENT ? filled(tr("der Ordner lässt sich nicht anlegen: %s gibt es nicht"), {place.root})
                                : filled(tr("der Ordner lässt sich nicht anlegen: %s"), {place.root + ": " + std::strerror(errno)});
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        error = filled(tr("der Ordner lässt sich nicht anlegen: %s ist kein Ordner"), {place.root});
        return false;
    }
    fs::path path = place.root;
    for (const fs::path& step : fs::path(place.folder).lexically_relative(place.root)) {
        path /= step;
        if (!makeFolder(path.string(), error)) return false;
    }
    return true;
}

std::string writeReplayFile(const std::string& folder, const std::string& text, std::time_t when, std::string& error) {
    WholeFile file{};
    std::string why;
    const std::string stem = timeStamp(when, "%Y-%m-%d_%H-%M-%S");
    if (!startWholeFile(folder + "/" + stem + ".qzr", "", file, why)) {
        error = "cannot create a file there: " + why;
        return "";
    }
    if (!writeWholeFileBytes(file, text.data(), text.size(), why)) {
        error = "cannot write the file: " + why;
        dropWholeFile(file);
        return "";
    }
    const std::string last = lastNameOfSecond(folder, stem);
    for (int k = 1; k <= namesPerSecond; ++k) {
        const std::string name = nameNumber(stem, k);
        if (name <= last) continue;
        bool taken = false;
        if (nameWholeFile(file, folder + "/" + name, true, taken, why)) return folder + "/" + name;
        if (!taken) {
            error = std::string(tr("die Datei lässt sich nicht schreiben")) + ": " + why;
            return "";
        }
    }
    dropWholeFile(file);
    error = tr("jeder Name für diese Sekunde ist vergeben");
    return "";
}

void saveRaceReplay(const Replay* replay) {
    if (replay == nullptr || gameOptions.noReplays) return;
    const std::time_t now = std::time(nullptr);
    std::string error;
    const ReplayPlace place = replayPlace(error);
    if (!place.folder.empty() && makeReplayFolder(place, error)) {
        const std::string comment = "Quirlzug 360\xC2\xB0 " QUIRLZUG_VERSION ", race ended " + timeStamp(now, "%Y-%m-%d %H:%M:%S");
        if (!writeReplayFile(place.folder, replayText(*replay, {comment}), now, error).empty()) return;
    }
    ++unsaved.count;
    unsaved.folder = place.folder;
    unsaved.why = error;
}

std::string unsavedReplaysLine() {
    if (unsaved.count == 0) return "";
    const std::string where = unsaved.folder.empty() ? "" : filled(tr(" in %s"), {unsaved.folder});
    return "quirlzug: " +
           filled(trCount("%s Wiederholung ließ sich nicht speichern%s: %s", "%s Wiederholungen ließen sich nicht speichern%s: %s",
                          static_cast<unsigned long>(unsaved.count)),
                  {std::to_string(unsaved.count), where, unsaved.why}) +
           "\n";
}
