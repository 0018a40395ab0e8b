// The tests' own files: scratch folders, each made fresh under the temporary
// folder and removed again as the test program ends, and a file's contents.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

// The scratch folders made by this test program, removed as it ends.
struct ScratchFolders {
    std::vector<std::filesystem::path> made;
    ~ScratchFolders() {
        std::error_code ignored;
        for (const std::filesystem::path& folder : made) std::filesystem::remove_all(folder, ignored);
    }
};
inline ScratchFolders scratchFolders;

// A fresh, empty folder of its own, "quirlzug-WHAT-..." under the temporary folder.
inline std::string scratchFolder(const std::string& what) {
    static int counter = 0;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("quirlzug-" + what + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    scratchFolders.made.push_back(folder);
    return folder.string();
}

// The whole contents of a file, "" if it cannot be read.
inline std::string fileContents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
