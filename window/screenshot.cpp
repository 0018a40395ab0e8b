// Saving a screenshot: the PNG written whole beside its name, then given the
// first free name of the second (never replacing a file), and a failure put
// in words.
#include "window/screenshot.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/surface_png.h"
#include "platform/texts.h"
#include "platform/whole_file.h"

namespace {

constexpr int suffixesTried = 1000;  // quirlzug-...-2.png up to -1000.png within one second

// What went wrong, in the game's language where it is a usual case.
std::string reason(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR: return tr("Ordner nicht gefunden");
        case EACCES:
        case EPERM: return tr("keine Schreibrechte");
        case EROFS: return tr("nur lesbar");
        case ENOSPC:
        case EDQUOT: return tr("kein Platz");
        default: return std::strerror(error);
    }
}

// The PNG of the surface into the whole file's temporary; errno says why not.
bool writePicture(WholeFile& whole) {
    const int fd = dup(whole.fd);
    std::FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        if (fd >= 0) close(fd);
        return false;
    }
    errno = 0;
    const bool written = writeSurfacePng(file);
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return true;
    errno = writeError != 0 ? writeError : errno != 0 ? errno : EIO;
    return false;
}

}  // namespace

std::string screenshotFolder;

Screenshot saveScreenshot() {
    const std::string folder = screenshotFolder.empty() ? "." : screenshotFolder;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "quirlzug-%Y-%m-%d_%H-%M-%S", &local);

    Screenshot shot{false, "", ""};
    WholeFile whole{};
    std::string why;
    if (!startWholeFile(folder + "/" + stamp + ".png", "", whole, why)) {
        shot.why = folder + ": " + reason(whole.failure);
        return shot;
    }
    if (!writePicture(whole)) {
        shot.why = folder + ": " + reason(errno);
        dropWholeFile(whole);
        return shot;
    }
    for (int n = 1; n <= suffixesTried; ++n) {
        shot.name = stamp;
        if (n > 1) shot.name += '-' + std::to_string(n);
        shot.name += ".png";
        bool taken = false;
        if (nameWholeFile(whole, folder + "/" + shot.name, true, taken, why)) {
            shot.saved = true;
            return shot;
        }
        if (!taken) {
            shot.why = folder + "/" + shot.name + ": " + reason(whole.failure);
            return shot;
        }
    }
    dropWholeFile(whole);
    shot.why = folder + ": " + reason(EEXIST);
    return shot;
}
