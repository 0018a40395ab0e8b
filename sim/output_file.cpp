/*
 * Takes an output from openOutput through the writer, which closes `file.fd` itself, to either
 * completeOutput or abandonOutput; these two only mark it as -1. An empty temporary name tells
 * them that the bytes went straight into `path`, leaving nothing to rename or remove.
 * writeWholeOutput runs the whole course for bytes already in memory.
 */
#include "sim/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string cannot(const std::string& path, int error) { return "cannot write " + path + ": " + std::strerror(error); }

}  // namespace

bool openOutput(const std::string& path, bool neverReplace, OutputFile& file, std::string& error) {
    file = {path, path + outputTemporarySuffix, neverReplace, -1};
    // A file or a symlink at the temporary name is left over from a run that
    // was cut short; the temporary is made anew, never through a symlink.
    struct stat status {};
    if (lstat(file.temporary.c_str(), &status) == 0 && (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)))
        unlink(file.temporary.c_str());
    // lstat sees a symlink itself, not its target, so a link counts as not regular and is written
    // through. With neverReplace the temporary is used regardless, and completeOutput fails if the
    // name is taken.
    if (lstat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !neverReplace) {
        file.temporary.clear();
        file.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (file.fd >= 0) return true;
        error = cannot(path, errno);
        return false;
    }
    file.fd = open(file.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file.fd >= 0) return true;
    error = errno == EEXIST ? "cannot write " + path + ": " + file.temporary + " is in the way" : cannot(path, errno);
    return false;
}

bool completeOutput(OutputFile& file, std::string& error) {
    file.fd = -1;
    if (file.temporary.empty()) return true;
    int failure = 0;
    // rename replaces a regular file in one step; link fails with EEXIST if the name is taken,
    // even since openOutput looked. After a successful link both names lead to one file, and the
    // unlink below drops the temporary one.
    if (!file.neverReplace) {
        if (rename(file.temporary.c_str(), file.path.c_str()) == 0) return true;
        failure = errno;
    } else if (link(file.temporary.c_str(), file.path.c_str()) != 0) {
        failure = errno;
    }
    unlink(file.temporary.c_str());
    if (failure == 0) return true;
    error = failure == EEXIST && file.neverReplace ? "cannot write " + file.path + ": a file of that name is there, and a replay never replaces one"
                                                 : cannot(file.path, failure);
    return false;
}

void abandonOutput(OutputFile& file) {
    file.fd = -1;
    if (!file.temporary.empty()) unlink(file.temporary.c_str());
}

bool writeWholeOutput(const std::string& path, bool neverReplace, const std::string& bytes, std::string& error) {
    OutputFile file{};
    if (!openOutput(path, neverReplace, file, error)) return false;
    int failure = 0;
    for (size_t done = 0; done < bytes.size() && failure == 0;) {
        const ssize_t n = write(file.fd, bytes.data() + done, bytes.size() - done);
        // A write may take only part: if 4096 of 10000 bytes go first, the next call starts at
        // offset 4096. EINTR leaves `failure` at 0, so the loop tries again.
        if (n > 0) done += size_t(n);
        else if (n == 0 || errno != EINTR) failure = n == 0 ? EIO : errno;
    }
    if (close(file.fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
    if (failure != 0) {
        abandonOutput(file);
        error = cannot(path, failure);
        return false;
    }
    return completeOutput(file, error);
}
