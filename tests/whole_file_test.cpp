// A file written whole: it replaces a regular file only once complete, never
// replaces a symlink, a device, a FIFO or a folder, and a failure on the way
// leaves the old file as it was and no temporary behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/whole_file.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

size_t entries(const std::string& folder) {
    return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

TEST(WholeFile, ReplacesARegularFileOrMakesANewOne) {
    const std::string folder = scratchFolder("whole");
    std::string error;
    ASSERT_TRUE(writeWholeFile(folder + "/settings", "one\n", false, error)) << error;
    ASSERT_TRUE(writeWholeFile(folder + "/settings", "two\n", false, error)) << error;
    EXPECT_EQ(fileContents(folder + "/settings"), "two\n");
    EXPECT_EQ(entries(folder), 1u);
}

TEST(WholeFile, NeverReplacesWhatIsNotARegularFile) {
    const std::string folder = scratchFolder("whole");
    fs::create_directory(folder + "/folder");
    std::ofstream(folder + "/target") << "kept\n";
    fs::create_symlink(folder + "/target", folder + "/link");
    fs::create_symlink("/dev/null", folder + "/device-link");
    ASSERT_EQ(mkfifo((folder + "/fifo").c_str(), 0600), 0);
    const struct Case {
        std::string path;
        const char* said;
    } cases[] = {
        {folder + "/link", "it is a symbolic link, which is never replaced"},
        {folder + "/device-link", "it is a symbolic link, which is never replaced"},
        {"/dev/null", "it is a device, which is never replaced"},
        {folder + "/fifo", "it is a FIFO, which is never replaced"},
        {folder + "/folder", "it is a folder, which is never replaced"},
    };
    for (const Case& c : cases) {
        for (const bool neverReplace : {false, true}) {
            std::string error;
            EXPECT_FALSE(writeWholeFile(c.path, "new\n", neverReplace, error)) << c.path;
            EXPECT_EQ(error, c.said) << c.path;
        }
    }
    EXPECT_TRUE(fs::is_symlink(folder + "/link"));
    EXPECT_EQ(fileContents(folder + "/target"), "kept\n");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(entries(folder), 5u) << "a temporary was left";
}

TEST(WholeFile, AFileThereIsKeptWhenNeverReplacing) {
    const std::string folder = scratchFolder("whole");
    std::string error;
    ASSERT_TRUE(writeWholeFile(folder + "/race.qzr", "first\n", true, error)) << error;
    EXPECT_FALSE(writeWholeFile(folder + "/race.qzr", "second\n", true, error));
    EXPECT_EQ(error, "a file of that name is there");
    EXPECT_EQ(fileContents(folder + "/race.qzr"), "first\n");
    // A caller may try other names with the same temporary.
    WholeFile file{};
    ASSERT_TRUE(startWholeFile(folder + "/race.qzr", "", file, error)) << error;
    ASSERT_TRUE(writeWholeFileBytes(file, "third\n", 6, error)) << error;
    bool taken = false;
    EXPECT_FALSE(nameWholeFile(file, folder + "/race.qzr", true, taken, error));
    EXPECT_TRUE(taken);
    ASSERT_TRUE(nameWholeFile(file, folder + "/race_02.qzr", true, taken, error)) << error;
    EXPECT_EQ(fileContents(folder + "/race_02.qzr"), "third\n");
    EXPECT_EQ(entries(folder), 2u);
}

// A write that fails half way (the file size limit, as a full disk would):
// the old file stays whole and the temporary goes.
TEST(WholeFile, AFailureLeavesTheOldFile) {
    const std::string folder = scratchFolder("whole");
    std::string error;
    ASSERT_TRUE(writeWholeFile(folder + "/results", "old\n", false, error)) << error;
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldSignal = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = writeWholeFile(folder + "/results", std::string(10000, 'x'), false, error);
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, oldSignal);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, "File too large");
    EXPECT_EQ(fileContents(folder + "/results"), "old\n");
    EXPECT_EQ(entries(folder), 1u);
    // A temporary that cannot be made: the folder is gone.
    EXPECT_FALSE(writeWholeFile(folder + "/none/results", "x", false, error));
    EXPECT_EQ(error, "No such file or directory");
}

}  // namespace
