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
#include "game/user_folders.h"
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

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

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

// Best effort: the folder's entries (a new name) reach the disk.
void syncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Gives the finished temporary file the name `path` unless that exists; false
// with errno EEXIST if it does. Where the file system has no hard links, the
// name is claimed with O_EXCL first and the file renamed onto the claim.
bool giveName(const std::string& temporary, const std::string& path) {
    if (link(temporary.c_str(), path.c_str()) == 0) return true;
    if (errno == EEXIST) return false;
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS && errno != EXDEV) return false;
    const int claim = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (claim < 0) return false;
    close(claim);
    if (std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    const int saved = errno;
    unlink(path.c_str());
    errno = saved;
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

ReplayPlace replayPlace(std::string& error) {
    if (!gameOptions.replays.empty()) return {gameOptions.replays, ""};
    const std::string home = homeFolder();
    const std::string state = absoluteVariable("XDG_STATE_HOME");
    if (!state.empty()) {
        // Below the home the state folder may be made as the rest; elsewhere
        // it is made only in a folder that exists.
        const std::string root = !home.empty() && inside(state, home) ? home : fs::path(state).parent_path().string();
        return {state == "/" ? "/quirlzug/replays" : state + "/quirlzug/replays", root};
    }
    if (home.empty()) {
        error = tr("es gibt keinen Home-Ordner (HOME ist nicht gesetzt oder kein absoluter Pfad)");
        return {};
    }
    return {(home == "/" ? "" : home) + "/.local/state/quirlzug/replays", home};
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
    std::string temporary = folder + "/.replay-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = systemError(tr("dort lässt sich keine Datei anlegen"));
        return "";
    }
    // The permissions of any new file, not mkstemp's owner-only ones.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    int failure = writeAll(fd, text) ? 0 : errno;
    // On the disk before it has a name: a name never stands for an empty file.
    if (failure == 0 && fsync(fd) != 0) failure = errno;
    if (close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) {
        errno = failure;
        error = systemError(tr("die Datei lässt sich nicht schreiben"));
        unlink(temporary.c_str());
        return "";
    }
    const std::string stem = timeStamp(when, "%Y-%m-%d_%H-%M-%S");
    const std::string last = lastNameOfSecond(folder, stem);
    std::string path;
    for (int k = 1; k <= namesPerSecond; ++k) {
        const std::string name = nameNumber(stem, k);
        if (name <= last) continue;
        if (giveName(temporary, folder + "/" + name)) {
            path = folder + "/" + name;
            break;
        }
        if (errno != EEXIST) {
            error = systemError(tr("die Datei lässt sich nicht benennen"));
            unlink(temporary.c_str());
            return "";
        }
    }
    unlink(temporary.c_str());
    syncFolder(folder);
    if (path.empty()) error = tr("jeder Name für diese Sekunde ist vergeben");
    return path;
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
