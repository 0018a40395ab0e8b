// The command a user types to start this game: the installed name, or the
// path of a game run from its build folder.
#include "game/invocation.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits.h>
#include <unistd.h>

namespace {

constexpr const char* installedName = "quirlzug";

// The file a path leads to, links and "." and ".." resolved; "" if none.
std::string resolved(const std::string& path) {
    char buffer[PATH_MAX];
    if (path.empty() || realpath(path.c_str(), buffer) == nullptr) return "";
    return buffer;
}

// The file that typing the installed name runs: the first executable
// "quirlzug" in an absolute PATH folder, resolved; "" if none.
std::string onPath(const char* path) {
    if (path == nullptr) return "";
    const std::string folders = path;
    for (size_t start = 0; start <= folders.size();) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder[0] != '/') continue;
        const std::string candidate = folder + "/" + installedName;
        if (access(candidate.c_str(), X_OK) == 0) return resolved(candidate);
    }
    return "";
}

// argv[0] of this process, from /proc (the first string of its command line).
std::string ownArgumentZero() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string line(std::istreambuf_iterator<char>(file), {});
    const size_t end = line.find('\0');
    if (end != std::string::npos) line.resize(end);
    return line;
}

}  // namespace

std::string commandNameOf(const std::string& runningBinary, const std::string& startedAs, const char* path) {
    const std::string running = resolved(runningBinary);
    if (!running.empty() && onPath(path) == running) return installedName;
    // Started by a path (./build/quirlzug): that path, made absolute (its links
    // kept, as the user named them), so that it works from any folder. Started by a bare name that the PATH does not
    // lead here, or not found at all: the program's own file.
    if (startedAs.find('/') != std::string::npos && access(startedAs.c_str(), X_OK) == 0) {
        std::error_code failed;
        const std::filesystem::path started = std::filesystem::absolute(startedAs, failed).lexically_normal();
        if (!failed) return started.string();
    }
    return running.empty() ? std::string(installedName) : running;
}

std::string commandName() { return commandNameOf("/proc/self/exe", ownArgumentZero(), std::getenv("PATH")); }
