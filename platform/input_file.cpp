/*
 * Reads a file whole in 64 KB chunks and enforces the size bound twice: a regular file is refused
 * by its size before reading, while bytes counted during reading catch a pipe, a device or a file
 * that grows. Every failure leaves `text` empty and `message` set.
 */
#include "platform/input_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

std::string tooLarge(const std::string& named) {
    return named + " is larger than " + std::to_string(inputFileLimit >> 20) + " MB, more than any such file holds";
}

}  // namespace

bool readInputFile(const std::string& path, const char* what, std::string& text, std::string& message) {
    text.clear();
    const std::string named = std::string("the ") + what + " file " + path;
    errno = 0;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        message = "cannot read " + named + ": " + std::strerror(errno);
        return false;
    }
    // One allocation: a regular file's size, or room up to the bound for a
    // pipe or a device, whose pages count only once they are read into.
    char chunk[65536];
    struct stat status {};
    const bool regular = fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
    if (regular && uint64_t(status.st_size) > inputFileLimit) {
        std::fclose(file);
        message = tooLarge(named);
        return false;
    }
    // The loop can pass the bound by one chunk at most, so this room spares a pipe any
    // reallocation.
    text.reserve(regular ? size_t(status.st_size) + 1 : inputFileLimit + sizeof chunk);
    int error = 0;
    // With `<=`, a file of exactly the bound gets one more read, which returns 0 bytes and ends in
    // success.
    while (text.size() <= inputFileLimit) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, file);
        text.append(chunk, n);
        if (n < sizeof chunk) {
            // Zero means "no error" below, so a failed read that left errno at 0 is reported as
            // EIO.
            if (std::ferror(file)) error = errno != 0 ? errno : EIO;
            break;
        }
    }
    std::fclose(file);
    if (error != 0) {
        message = "cannot read " + named + ": " + std::strerror(error);
    } else if (text.size() > inputFileLimit) {
        message = tooLarge(named);
    } else {
        return true;
    }
    text.clear();
    text.shrink_to_fit();
    return false;
}
