// The game's replay folder and files. Each file is written under a temporary
// name in the folder and then linked to its final name, which fails rather
// than replace a file that is there: a file of that name holds the whole
// replay or does not exist.
#include "game/replay_save.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "game/options.h"
#include "replay/replay_format.h"

namespace {

struct UnsavedReplays {
    int count;           // replays that could not be saved in this run
    std::string folder;  // where the last of them should have gone
    std::string why;     // why it could not
};

UnsavedReplays unsaved{};

std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return home;
    const passwd* user = getpwuid(getuid());
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "";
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

}  // namespace

std::string replayFolder(std::string& error) {
    if (!gameOptions.replays.empty()) return gameOptions.replays;
    const char* state = std::getenv("XDG_STATE_HOME");
    // Relative paths in the variable are to be ignored.
    if (state != nullptr && state[0] == '/') return std::string(state) + "/quirlzug/replays";
    const std::string home = homeFolder();
    if (home.empty()) {
        error = "there is no home folder (HOME is not set)";
        return "";
    }
    return home + "/.local/state/quirlzug/replays";
}

std::string writeReplayFile(const std::string& folder, const std::string& text, std::time_t when, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot create the folder: " + ec.message();
        return "";
    }
    std::string temporary = folder + "/.replay-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = systemError("cannot create a file there");
        return "";
    }
    // The permissions of any new file, not mkstemp's owner-only ones.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    int failure = writeAll(fd, text) ? 0 : errno;
    if (close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) {
        errno = failure;
        error = systemError("cannot write the file");
        unlink(temporary.c_str());
        return "";
    }
    const std::string stem = folder + "/" + timeStamp(when, "%Y-%m-%d_%H-%M-%S");
    std::string path;
    for (int n = 1; n <= 999; ++n) {
        path = stem;
        if (n > 1) path += '_' + std::to_string(n);
        path += ".qzr";
        if (giveName(temporary, path)) break;
        if (errno != EEXIST) {
            error = systemError("cannot name the file");
            unlink(temporary.c_str());
            return "";
        }
        path.clear();
    }
    unlink(temporary.c_str());
    if (path.empty()) error = "every name for this second is taken";
    return path;
}

void saveRaceReplay(const Replay* replay) {
    if (replay == nullptr || gameOptions.noReplays) return;
    const std::time_t now = std::time(nullptr);
    std::string error;
    const std::string folder = replayFolder(error);
    if (!folder.empty()) {
        const std::string comment = "Quirlzug 360\xC2\xB0 " QUIRLZUG_VERSION ", race ended " + timeStamp(now, "%Y-%m-%d %H:%M:%S");
        if (!writeReplayFile(folder, replayText(*replay, {comment}), now, error).empty()) return;
    }
    ++unsaved.count;
    unsaved.folder = folder;
    unsaved.why = error;
}

std::string unsavedReplaysLine() {
    if (unsaved.count == 0) return "";
    const std::string where = unsaved.folder.empty() ? "" : " in " + unsaved.folder;
    return "quirlzug: " + std::to_string(unsaved.count) + " replay" + (unsaved.count == 1 ? "" : "s") +
           " could not be saved" + where + ": " + unsaved.why + "\n";
}
