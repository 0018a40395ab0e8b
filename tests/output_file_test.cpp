// A file the simulator writes: whole under its name or not there, a left-over
// temporary replaced, and never written over what is not a regular file: a
// symlink or a FIFO is written into, a replay never replaces anything.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "sim/output_file.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder for one test, removed with all it holds at the test's end.
struct Scratch {
    std::string folder;
    Scratch() {
        static int counter = 0;
        folder = fs::temp_directory_path() /
                 ("quirlzug-output-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~Scratch() { fs::remove_all(folder); }
};

std::vector<std::string> names(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

TEST(OutputFile, ReplacesAFileWholeAndTakesTheLeftOverTemporaryAway) {
    const Scratch scratch;
    const std::string& folder = scratch.folder;
    const std::string path = folder + "/race-1.json";
    std::ofstream(path) << "earlier\n";
    std::ofstream(path + ".tmp") << "cut short\n";
    std::string error;
    ASSERT_TRUE(writeWholeOutput(path, false, "new\n", error)) << error;
    EXPECT_EQ(fileContents(path), "new\n");
    EXPECT_EQ(names(folder), std::vector<std::string>{"race-1.json"});

    // A symlink at the temporary name is taken away, not written through.
    std::ofstream(folder + "/elsewhere") << "keep\n";
    fs::create_symlink(folder + "/elsewhere", path + ".tmp");
    ASSERT_TRUE(writeWholeOutput(path, false, "newer\n", error)) << error;
    EXPECT_EQ(fileContents(path), "newer\n");
    EXPECT_EQ(fileContents(folder + "/elsewhere"), "keep\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".tmp")));
}

TEST(OutputFile, ASymlinkIsWrittenIntoAndStays) {
    const Scratch scratch;
    const std::string& folder = scratch.folder;
    std::ofstream(folder + "/target") << "earlier, longer text\n";
    fs::create_symlink("target", folder + "/race.gif");
    std::string error;
    ASSERT_TRUE(writeWholeOutput(folder + "/race.gif", false, "GIF", error)) << error;
    EXPECT_TRUE(fs::is_symlink(folder + "/race.gif"));
    EXPECT_EQ(fileContents(folder + "/target"), "GIF");
    EXPECT_EQ(names(folder), (std::vector<std::string>{"race.gif", "target"}));

    // A symlink that leads nowhere yet makes the file it names, as `cat >` does.
    fs::create_symlink("made", folder + "/dangling");
    ASSERT_TRUE(writeWholeOutput(folder + "/dangling", false, "made", error)) << error;
    EXPECT_EQ(fileContents(folder + "/made"), "made");
}

TEST(OutputFile, AFifoIsWrittenIntoAndStays) {
    const Scratch scratch;
    const std::string& folder = scratch.folder;
    const std::string fifo = folder + "/race.gif";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string read;
    std::thread reader([&] { read = fileContents(fifo); });
    std::string error;
    const std::string bytes(200000, 'g');  // more than a pipe holds at once
    const bool written = writeWholeOutput(fifo, false, bytes, error);
    if (!written) close(open(fifo.c_str(), O_WRONLY));  // the reader waits for a writer
    reader.join();
    EXPECT_TRUE(written) << error;
    EXPECT_EQ(read, bytes);
    struct stat status {};
    ASSERT_EQ(lstat(fifo.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(names(folder), std::vector<std::string>{"race.gif"});
}

TEST(OutputFile, AFolderIsNotWrittenOver) {
    const Scratch scratch;
    const std::string& folder = scratch.folder;
    fs::create_directories(folder + "/race.gif/inside");
    std::string error;
    EXPECT_FALSE(writeWholeOutput(folder + "/race.gif", false, "GIF", error));
    EXPECT_EQ(error, "cannot write " + folder + "/race.gif: Is a directory");
    EXPECT_TRUE(fs::exists(folder + "/race.gif/inside"));
    fs::create_symlink("race.gif", folder + "/link.gif");
    EXPECT_FALSE(writeWholeOutput(folder + "/link.gif", false, "GIF", error));
    EXPECT_EQ(names(folder), (std::vector<std::string>{"link.gif", "race.gif"}));
}

TEST(OutputFile, AReplayNeverReplacesAnything) {
    const Scratch scratch;
    const std::string& folder = scratch.folder;
    const std::string path = folder + "/race-1.qzr";
    std::string error;
    ASSERT_TRUE(writeWholeOutput(path, true, "first\n", error)) << error;
    EXPECT_EQ(fileContents(path), "first\n");
    EXPECT_FALSE(writeWholeOutput(path, true, "second\n", error));
    EXPECT_EQ(error, "cannot write " + path + ": a file of that name is there, and a replay never replaces one");
    EXPECT_EQ(fileContents(path), "first\n");
    // Nor a symlink, which is not followed either.
    std::ofstream(folder + "/target") << "kept\n";
    fs::create_symlink("target", folder + "/race-2.qzr");
    EXPECT_FALSE(writeWholeOutput(folder + "/race-2.qzr", true, "second\n", error));
    EXPECT_EQ(fileContents(folder + "/target"), "kept\n");
    EXPECT_TRUE(fs::is_symlink(folder + "/race-2.qzr"));
    EXPECT_EQ(names(folder), (std::vector<std::string>{"race-1.qzr", "race-2.qzr", "target"}));
}

}  // namespace
