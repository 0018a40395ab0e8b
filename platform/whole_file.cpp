/*
 * Writes files through a temporary that takes its final name only once all its bytes are written.
 * startWholeFile opens the temporary, writeWholeFileBytes appends to it, and nameWholeFile syncs,
 * closes and names it; writeWholeFile runs the three in that order. The WholeFile handed from call
 * to call holds the state: an fd of -1 means nothing is open, an empty temporary means there is
 * nothing to unlink.
 */
#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// "a.txt" gives ".", "/a.txt" gives "/" and "x/y/a.txt" gives "x/y". The temporary goes into this
// folder because link and rename work only within one file system.
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Why what is at `path` may not be replaced; "" for nothing there or a regular file.
std::string notReplaced(const std::string& path) {
    struct stat status {};
    // lstat looks at a symlink itself, so a link to a regular file is refused too. When lstat
    // fails, the later link or rename is left to report the trouble.
    if (lstat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode)) return "";
    const char* what = S_ISLNK(status.st_mode)   ? "a symbolic link"
                       : S_ISDIR(status.st_mode) ? "a folder"
                       : S_ISFIFO(status.st_mode) ? "a FIFO"
                       : S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode) ? "a device"
                                                                          : "not a regular file";
    return std::string("it is ") + what + ", which is never replaced";
}

// Best effort: the folder's entries (a new name) reach the disk.
void syncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // The result is ignored: nameWholeFile has already given the file its name by now.
    fsync(fd);
    close(fd);
}

// Gives the temporary the name `path` unless that exists (errno EEXIST).
// Where the file system has no hard links, the name is claimed with O_EXCL
// first and the file renamed onto the claim.
bool linkName(const std::string& temporary, const std::string& path) {
    // link checks for the name and takes it in one step, so no other program can slip in between.
    // On success the file has both names until the caller unlinks the temporary.
    if (link(temporary.c_str(), path.c_str()) == 0) return true;
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS && errno != EXDEV) return false;
    const int claim = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (claim < 0) return false;
    close(claim);
    if (std::rename(temporary.c_str(), path.c_str()) == 0) return true;
    // The caller tells a taken name by errno, which the unlink of the empty claim could overwrite.
    const int saved = errno;
    unlink(path.c_str());
    errno = saved;
    return false;
}

}  // namespace

bool startWholeFile(const std::string& path, const std::string& temporaryName, WholeFile& file, std::string& error) {
    // This overwrites fd without closing it, so a file still in progress must be named or dropped
    // first.
    file = {"", -1, 0};
    const std::string folder = folderOf(path);
    if (!temporaryName.empty()) {
        // For the path "out/a.txt" a bare "a.tmp" becomes "out/a.tmp"; a name with a slash is used
        // as it stands.
        file.temporary = temporaryName.find('/') == std::string::npos ? folder + "/" + temporaryName : temporaryName;
        struct stat status {};
        // A folder, device or FIFO of that name is left alone, and the O_EXCL open then fails with
        // EEXIST.
        if (lstat(file.temporary.c_str(), &status) == 0 && (S_ISREG(status.st_mode) || S_ISLNK(status.st_mode)))
            unlink(file.temporary.c_str());
        file.fd = open(file.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file.fd < 0) {
            file.failure = errno;
            error = errno == EEXIST ? file.temporary + " is in the way" : std::strerror(errno);
            // What is in the way was not made here, so a later dropWholeFile must not unlink it.
            file.temporary.clear();
            return false;
        }
        return true;
    }
    file.temporary = folder + "/.quirlzug-XXXXXX";
    // mkstemp writes the name it chose over the X's, so temporary then holds the real name.
    file.fd = mkstemp(file.temporary.data());
    if (file.fd < 0) {
        file.failure = errno;
        error = std::strerror(errno);
        file.temporary.clear();
        return false;
    }
    // The permissions of any new file, not mkstemp's owner-only ones.
    const mode_t mask = umask(0);
    // The mask can only be read by setting it, so the old one goes straight back. A mask of 022
    // gives the file 0644.
    umask(mask);
    fchmod(file.fd, 0666 & ~mask);
    return true;
}

bool writeWholeFileBytes(WholeFile& file, const void* bytes, size_t size, std::string& error) {
    const auto* at = static_cast<const char*>(bytes);
    for (size_t done = 0; done < size;) {
        // write may accept only part of the bytes, and the next round goes on from there. An
        // interrupted call (EINTR) matches neither branch and is tried again.
        const ssize_t n = write(file.fd, at + done, size - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n == 0 || errno != EINTR) {
            // A write of 0 bytes sets no errno, so EIO stands for it; going on could loop forever.
            file.failure = n == 0 ? EIO : errno;
            error = std::strerror(file.failure);
            return false;
        }
    }
    return true;
}

bool nameWholeFile(WholeFile& file, const std::string& path, bool neverReplace, bool& taken, std::string& error) {
    taken = false;
    // After a taken name the file is already synced and closed, so a second call with another path
    // goes straight to the naming.
    if (file.fd >= 0) {
        // On the disk before it has a name: a name never stands for a part of the file.
        int failure = fsync(file.fd) != 0 && errno != EINVAL ? errno : 0;
        // close can still report a failed write; an earlier fsync failure takes precedence.
        if (close(file.fd) != 0 && failure == 0 && errno != EINTR) failure = errno;
        // Whatever close returned, the number may soon belong to another file, so dropWholeFile
        // must not close it again.
        file.fd = -1;
        if (failure != 0) {
            file.failure = failure;
            error = std::strerror(failure);
            dropWholeFile(file);
            return false;
        }
    }
    // Needed for both ways of naming: rename would silently replace a symlink, FIFO or device.
    if (const std::string why = notReplaced(path); !why.empty()) {
        error = why;
        file.failure = EEXIST;
        if (neverReplace) {
            taken = true;
            return false;
        }
        dropWholeFile(file);
        return false;
    }
    if (neverReplace) {
        if (!linkName(file.temporary, path)) {
            file.failure = errno;
            taken = errno == EEXIST;
            error = taken ? "a file of that name is there" : std::strerror(errno);
            if (!taken) dropWholeFile(file);
            return false;
        }
        // After a link this removes the file's second name; after linkName's rename the temporary
        // is already gone and this does nothing.
        unlink(file.temporary.c_str());
    } else if (std::rename(file.temporary.c_str(), path.c_str()) != 0) {
        file.failure = errno;
        error = std::strerror(errno);
        dropWholeFile(file);
        return false;
    }
    file.temporary.clear();
    syncFolder(folderOf(path));
    return true;
}

// Resetting both fields makes a second call harmless, which writeWholeFile relies on.
void dropWholeFile(WholeFile& file) {
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
    if (!file.temporary.empty()) unlink(file.temporary.c_str());
    file.temporary.clear();
}

bool writeWholeFile(const std::string& path, const std::string& bytes, bool neverReplace, std::string& error) {
    WholeFile file{};
    if (!startWholeFile(path, "", file, error)) return false;
    if (!writeWholeFileBytes(file, bytes.data(), bytes.size(), error)) {
        dropWholeFile(file);
        return false;
    }
    bool taken = false;
    if (nameWholeFile(file, path, neverReplace, taken, error)) return true;
    // Removes the temporary that nameWholeFile keeps for a taken name, as no other name is tried
    // here.
    dropWholeFile(file);
    return false;
}
