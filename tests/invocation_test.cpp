// The command the join line names: the installed name where the PATH leads to
// the running program, else the path the program was started by.
#include "game/invocation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// A small file at PATH with the given mode.
void makeFile(const std::string& path, mode_t mode) {
    // std::ofstream creates no folders and would fail without a word, so the parent folders have
    // to be there first.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
    // The mode a new file gets depends on the umask; chmod sets it exactly, so 0755 can be run and
    // 0644 cannot.
    chmod(path.c_str(), mode);
}

// The current folder changed for the length of a test.
struct InFolder {
    // A default member initialiser runs before the constructor's body, so this holds the old
    // folder by the time the body changes it.
    fs::path saved = fs::current_path();
    explicit InFolder(const std::string& folder) { fs::current_path(folder); }
    ~InFolder() { fs::current_path(saved); }
};

TEST(Invocation, InstalledNameOnlyWhereThePathLeadsToTheRunningProgram) {
    // Results are compared as strings, so the root is freed of symbolic links first; a linked
    // temporary folder could otherwise be spelled in two ways.
    const std::string root = fs::canonical(scratchFolder("invocation")).string();
    const std::string installed = root + "/usr/games/quirlzug";
    const std::string built = root + "/tree/build/quirlzug";
    makeFile(installed, 0755);
    makeFile(built, 0755);
    makeFile(root + "/other/quirlzug", 0755);
    makeFile(root + "/plain/quirlzug", 0644);
    fs::create_directories(root + "/bin");
    // A relative link target counts from the link's own folder: from ROOT/bin it leads to
    // ROOT/usr/games/quirlzug.
    fs::create_symlink("../usr/games/quirlzug", root + "/bin/quirlzug");
    // Relative entries such as "tree/build/quirlzug" resolve against this root. The destructor
    // restores the old folder however the test ends.
    InFolder here(root);

    // ROOT stands for the scratch folder, known at run time alone; a null path means that PATH is
    // unset.
    const struct {
        const char* what;
        std::string running, startedAs;
        const char* path;
        std::string expected;
    } cases[] = {
        {"installed, typed by name", installed, "quirlzug", "ROOT/usr/games", "quirlzug"},
        {"a folder left off the PATH", installed, "quirlzug", "/nowhere", installed},
        {"installed, among other folders", installed, "quirlzug", "/usr/bin:/bin:ROOT/usr/games", "quirlzug"},
        {"installed, started by its full path", installed, installed, "ROOT/usr/games", "quirlzug"},
        {"installed, found through a link", installed, "quirlzug", "ROOT/bin", "quirlzug"},
        {"a file that cannot run is passed over", installed, "quirlzug", "ROOT/plain:ROOT/usr/games", "quirlzug"},
        {"empty PATH entries are passed over", installed, "quirlzug", "::ROOT/usr/games:", "quirlzug"},
        {"another quirlzug comes first", installed, installed, "ROOT/other:ROOT/usr/games", installed},
        {"the build folder's, by its full path", built, built, "ROOT/usr/games", built},
        {"the build folder's, by a relative path", built, "tree/build/quirlzug", "ROOT/usr/games", built},
        {"the build folder's, from ./ with ..", built, "./tree/build/../build/quirlzug", "/usr/bin", built},
        {"the build folder's, PATH unset", built, "./tree/build/quirlzug", nullptr, built},
        {"a relative PATH entry depends on the folder", built, "tree/build/quirlzug", "tree/build", built},
        {"started by a name the PATH does not lead to", built, "quirlzug", "ROOT/usr/games", built},
        {"started by a path that is gone", built, "./gone/quirlzug", "ROOT/usr/games", built},
    };
    for (const auto& c : cases) {
        // A std::string must not be built from a null pointer, so an unset PATH becomes "" here
        // and is told apart again in the call below.
        std::string path = c.path == nullptr ? "" : c.path;
        // Each round replaces one ROOT, so "ROOT/plain:ROOT/usr/games" takes two. The search
        // starts from the front again, so the loop ends on condition that the root's own path does
        // not contain "ROOT".
        for (size_t at; (at = path.find("ROOT")) != std::string::npos;) path.replace(at, 4, root);
        EXPECT_EQ(commandNameOf(c.running, c.startedAs, c.path == nullptr ? nullptr : path.c_str()), c.expected)
            << c.what;
    }
}

TEST(Invocation, ThisProgramIsNamedByThePathItWasStartedBy) {
    // The test program is no installed game: its own file, as an absolute path.
    const std::string name = commandName();
    // This has to stop the test: fs::equivalent below throws for a path that does not exist, as an
    // empty one.
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(name[0], '/') << name;
    // equivalent compares the files themselves and follows the /proc/self/exe link, so the
    // spelling of the name does not matter.
    EXPECT_TRUE(fs::equivalent(name, "/proc/self/exe")) << name;
}

}  // namespace
