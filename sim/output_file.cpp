/*
 * Opens, completes or abandons one output, either through a temporary that is named at the end or
 * straight into a target that is not a regular file. Which way was taken is remembered only by
 * whether file.whole has a temporary. The writer closes file.fd before completing or abandoning,
 * as writeWholeOutput does.
 */
#include "sim/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string cannot(const std::string& path, const std::string& why) { return "cannot write " + path + ": " + why; }

}  // namespace

bool openOutput(const std::string& path, bool neverReplace, OutputFile& file, std::string& error) {
    file = {path, {"", -1, 0}, neverReplace, -1};
    // A file or a symlink at the temporary name is left over from a run that
    // was cut short; the temporary is made anew, never through a symlink.
    const std::string temporary = path + outputTemporarySuffix;
    struct stat status {};
    // lstat looks at the link itself, so a symlink is removed and its target left alone.
    if (lstat(temporary.c_str(), &status) == 0 && (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)))
        unlink(temporary.c_str());
    // A symlink counts as not regular even when it points to a regular file, so that target is
    // truncated and written. With neverReplace this way is not taken, and nameWholeFile decides at
    // the end.
    if (lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !neverReplace) {
        file.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (file.fd >= 0) return true;
        error = cannot(path, std::strerror(errno));
        return false;
    }
    std::string why;
    if (!startWholeFile(path, temporary, file.whole, why)) {
        error = cannot(path, why);
        return false;
    }
    // The writer closes its own descriptor; the whole file keeps one to sync.
    file.fd = dup(file.whole.fd);
    if (file.fd >= 0) return true;
    error = cannot(path, std::strerror(errno));
    dropWholeFile(file.whole);
    return false;
}

bool completeOutput(OutputFile& file, std::string& error) {
    file.fd = -1;
    // Written straight into the path: there is nothing to rename.
    if (file.whole.temporary.empty()) return true;
    bool taken = false;
    std::string why;
    if (nameWholeFile(file.whole, file.path, file.neverReplace, taken, why)) return true;
    dropWholeFile(file.whole);
    error = taken ? cannot(file.path, "a file of that name is there, and a replay never replaces one") : cannot(file.path, why);
    return false;
}

void abandonOutput(OutputFile& file) {
    file.fd = -1;
    dropWholeFile(file.whole);
}

bool writeWholeOutput(const std::string& path, bool neverReplace, const std::string& bytes, std::string& error) {
    OutputFile file{};
    if (!openOutput(path, neverReplace, file, error)) return false;
    int failure = 0;
    // A write may take only part: if 4 of 10 bytes go, the next call starts at byte 4 with 6 left.
    // An interrupted call is repeated.
    for (size_t done = 0; done < bytes.size() && failure == 0;) {
        const ssize_t n = write(file.fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) done += size_t(n);
        else if (n == 0 || errno != EINTR) failure = n == 0 ? EIO : errno;
    }
    // Closes after a failed write too, but keeps the first error as the reason.
    if (close(file.fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
    if (failure != 0) {
        abandonOutput(file);
        error = cannot(path, std::strerror(failure));
        return false;
    }
    return completeOutput(file, error);
}
