// Saving replays in the game: the folder, names that sort by time and never
// overwrite, and failures kept for one line at the end.
#include "game/replay_save.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/options.h"
#include "replay/replay_format.h"

namespace {

namespace fs = std::filesystem;

std::string scratch() {
    static int counter = 0;
    const fs::path folder =
        fs::temp_directory_path() / ("quirlzug-save-test-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Sets or clears an environment variable for the length of a test.
struct Environment {
    std::string name;
    std::string saved;
    bool had;
    Environment(const char* variable, const char* value) : name(variable) {
        const char* old = std::getenv(variable);
        had = old != nullptr;
        if (had) saved = old;
        if (value != nullptr) {
            setenv(variable, value, 1);
        } else {
            unsetenv(variable);
        }
    }
    ~Environment() {
        if (had) {
            setenv(name.c_str(), saved.c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
};

struct FolderCase {
    const char* name;
    const char* option;  // --replays
    const char* state;   // XDG_STATE_HOME, nullptr unset
    const char* home;    // HOME
    const char* folder;
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class ReplayFolder : public testing::TestWithParam<FolderCase> {};

TEST_P(ReplayFolder, ComesFromTheOptionOrTheEnvironment) {
    const FolderCase& c = GetParam();
    Environment state("XDG_STATE_HOME", c.state);
    Environment home("HOME", c.home);
    gameOptions.replays = c.option;
    std::string error;
    EXPECT_EQ(replayFolder(error), c.folder);
    gameOptions.replays.clear();
}

INSTANTIATE_TEST_SUITE_P(Folders, ReplayFolder, testing::Values(
    FolderCase{"Option", "my/replays", "/state", "/home/kim", "my/replays"},
    FolderCase{"StateHome", "", "/state", "/home/kim", "/state/quirlzug/replays"},
    FolderCase{"StateHomeUnset", "", nullptr, "/home/kim", "/home/kim/.local/state/quirlzug/replays"},
    FolderCase{"StateHomeEmpty", "", "", "/home/kim", "/home/kim/.local/state/quirlzug/replays"},
    FolderCase{"StateHomeRelative", "", "state", "/home/kim", "/home/kim/.local/state/quirlzug/replays"}));

TEST(ReplayFiles, NamesSortByTimeAndNeverOverwrite) {
    const std::string folder = scratch() + "/a/b";
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 23;
    when.tm_hour = 21;
    when.tm_min = 4;
    when.tm_sec = 5;
    when.tm_isdst = -1;
    const std::time_t moment = std::mktime(&when);
    std::string error;
    EXPECT_EQ(writeReplayFile(folder, "one", moment, error), folder + "/2026-12-23_21-04-05.qzr") << error;
    EXPECT_EQ(writeReplayFile(folder, "two", moment, error), folder + "/2026-12-23_21-04-05_2.qzr") << error;
    std::ofstream(folder + "/2026-12-23_21-04-05_3.qzr") << "someone else's";
    EXPECT_EQ(writeReplayFile(folder, "four", moment, error), folder + "/2026-12-23_21-04-05_4.qzr") << error;
    EXPECT_EQ(writeReplayFile(folder, "later", moment + 1, error), folder + "/2026-12-23_21-04-06.qzr") << error;
    EXPECT_EQ(contents(folder + "/2026-12-23_21-04-05.qzr"), "one");
    EXPECT_EQ(contents(folder + "/2026-12-23_21-04-05_2.qzr"), "two");
    EXPECT_EQ(contents(folder + "/2026-12-23_21-04-05_3.qzr"), "someone else's");
    EXPECT_EQ(contents(folder + "/2026-12-23_21-04-05_4.qzr"), "four");
    // In name order, the order they were saved in; no temporary file left.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"2026-12-23_21-04-05.qzr", "2026-12-23_21-04-05_2.qzr",
                                               "2026-12-23_21-04-05_3.qzr", "2026-12-23_21-04-05_4.qzr",
                                               "2026-12-23_21-04-06.qzr"}));
}

TEST(ReplayFiles, AFolderThatCannotBeMade) {
    const std::string file = scratch() + "/a-file";
    std::ofstream(file) << "x";
    std::string error;
    EXPECT_EQ(writeReplayFile(file + "/replays", "text", std::time(nullptr), error), "");
    EXPECT_NE(error.find("cannot create the folder"), std::string::npos) << error;
}

TEST(ReplayFiles, FailuresAreToldOnceAtTheEnd) {
    Replay replay{};
    replay.settings.turnStep = 30;
    replay.settings.computerSkill = 5;
    replay.settings.reserveRate = 7;
    replay.passes = 10;
    const std::string here = scratch();

    gameOptions.noReplays = true;
    gameOptions.replays = here + "/off";
    saveRaceReplay(&replay);
    EXPECT_FALSE(fs::exists(here + "/off"));
    gameOptions.noReplays = false;

    gameOptions.replays = here + "/on";
    saveRaceReplay(&replay);
    saveRaceReplay(nullptr);
    ASSERT_TRUE(fs::exists(here + "/on"));
    const auto saved = fs::directory_iterator(here + "/on")->path();
    Replay back;
    std::string message;
    EXPECT_TRUE(readReplayFile(saved, back, message)) << message;
    EXPECT_EQ(contents(saved).find("# Quirlzug 360\xC2\xB0 "), std::string("quirlzug-replay 1\n").size());

    std::ofstream(here + "/file") << "x";
    gameOptions.replays = here + "/file/replays";
    testing::internal::CaptureStderr();
    saveRaceReplay(&replay);
    saveRaceReplay(&replay);
    const std::string during = testing::internal::GetCapturedStderr();
    EXPECT_EQ(during, "");
    const std::string after = unsavedReplaysLine();
    EXPECT_EQ(after.rfind("quirlzug: 2 replays could not be saved in " + here + "/file/replays: cannot create the folder: ", 0),
              0u)
        << after;
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 1) << after;
    gameOptions.replays.clear();
}

}  // namespace
