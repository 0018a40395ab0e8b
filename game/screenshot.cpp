// Saving a screenshot: a free name made sure of by creating the file
// exclusively, the PNG written into it, and a failure put in words.
#include "game/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "game/options.h"
#include "platform/surface_png.h"
#include "platform/texts.h"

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

}  // namespace

Screenshot saveScreenshot() {
    const std::string folder = gameOptions.screenshots.empty() ? "." : gameOptions.screenshots;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "quirlzug-%Y-%m-%d_%H-%M-%S", &local);

    Screenshot shot{false, "", ""};
    int fd = -1;
    for (int n = 1; n <= suffixesTried && fd < 0; ++n) {
        shot.name = stamp;
        if (n > 1) shot.name += '-' + std::to_string(n);
        shot.name += ".png";
        fd = open((folder + "/" + shot.name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        shot.why = folder + ": " + reason(errno);
        return shot;
    }
    const std::string path = folder + "/" + shot.name;
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) {
        shot.why = reason(errno);
        close(fd);
        unlink(path.c_str());
        return shot;
    }
    errno = 0;
    const bool written = writeSurfacePng(file);
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        shot.why = path + ": " + reason(errno != 0 ? errno : EIO);
        unlink(path.c_str());
        return shot;
    }
    shot.saved = true;
    return shot;
}
