// Saving replays in the game: the folder, names that sort by time and never
// overwrite, and failures kept for one line at the end.
#include "game/replay_save.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/options.h"
#include "platform/texts.h"
#include "test_files.h"
#include "replay/replay_format.h"

namespace {

namespace fs = std::filesystem;

// The tests list the folder and count its files, so each call has to give an empty one, also when
// a loop asks again and again.
std::string scratch() { return scratchFolder("save-test"); }

// Sets or clears an environment variable for the length of a test.
struct Environment {
    std::string name;
    std::string saved;
    // Tells a variable that was unset from one set to an empty text, so that each comes back as it
    // was.
    bool had;
    // A value of nullptr unsets the variable; "" sets it to an empty text, which is a case of its
    // own below.
    Environment(const char* variable, const char* value) : name(variable) {
        const char* old = std::getenv(variable);
        had = old != nullptr;
        // Copies the text now, because the pointer from getenv may no longer hold once the
        // variable is changed.
        if (had) saved = old;
        if (value != nullptr) {
            setenv(variable, value, 1);
        } else {
            unsetenv(variable);
        }
    }
    // Runs at the end of the scope, also when an ASSERT leaves the test early, so later tests see
    // the real environment.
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
    const char* home;    // HOME, nullptr unset
    const char* folder;  // nullptr: below the password database's home, as root
    const char* root;    // nullptr: the password database's home
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class ReplayFolder : public testing::TestWithParam<FolderCase> {};

// Checks both halves of the place: the folder for the files, and the root, which has to exist
// already and below which folders may be made.
TEST_P(ReplayFolder, ComesFromTheOptionOrTheEnvironment) {
    const FolderCase& c = GetParam();
    // Named objects, since the variables must stay changed until replayPlace has read them.
    Environment state("XDG_STATE_HOME", c.state);
    Environment home("HOME", c.home);
    gameOptions.replays = c.option;
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    // Copied at once: getpwuid returns storage that a later call may overwrite.
    const std::string userHome = user->pw_dir;
    std::string error;
    const ReplayPlace place = replayPlace(error);
    // The cases with no folder of their own have a HOME that is unset, empty or relative; they
    // fall back to the password database, whose answer depends on who runs the test.
    EXPECT_EQ(place.folder, c.folder != nullptr ? c.folder : userHome + "/.local/state/quirlzug/replays") << error;
    EXPECT_EQ(place.root, c.root != nullptr ? c.root : userHome);
    gameOptions.replays.clear();
}

// The option is taken as it stands, with no root. A state folder inside the home has the home as
// root, one elsewhere its parent: /state gives /. /home/kimberly is not inside /home/kim although
// the text begins alike, so whole path parts must be compared. An empty or relative XDG_STATE_HOME
// counts as unset.
INSTANTIATE_TEST_SUITE_P(Folders, ReplayFolder, testing::Values(
    FolderCase{"Option", "my/replays", "/state", "/home/kim", "my/replays", ""},
    FolderCase{"StateHome", "", "/state", "/home/kim", "/state/quirlzug/replays", "/"},
    FolderCase{"StateHomeTidied", "", "/state/./x/../", "/home/kim", "/state/quirlzug/replays", "/"},
    FolderCase{"StateHomeInTheHome", "", "/home/kim/.state", "/home/kim/", "/home/kim/.state/quirlzug/replays", "/home/kim"},
    FolderCase{"StateHomeBesideTheHome", "", "/home/kimberly", "/home/kim", "/home/kimberly/quirlzug/replays", "/home"},
    FolderCase{"StateHomeUnset", "", nullptr, "/home/kim", "/home/kim/.local/state/quirlzug/replays", "/home/kim"},
    FolderCase{"StateHomeEmpty", "", "", "/home/kim", "/home/kim/.local/state/quirlzug/replays", "/home/kim"},
    FolderCase{"StateHomeRelative", "", "state", "/home/kim", "/home/kim/.local/state/quirlzug/replays", "/home/kim"},
    FolderCase{"HomeRelative", "", nullptr, "kim", nullptr, nullptr},
    FolderCase{"HomeUnset", "", nullptr, nullptr, nullptr, nullptr},
    FolderCase{"HomeEmpty", "", nullptr, "", nullptr, nullptr}));

// The game makes its folders below an existing home, never the home itself or
// what lies above it; a state folder elsewhere only in a folder that exists.
TEST(ReplayFiles, FoldersAreMadeOnlyBelowAnExistingHome) {
    const std::string here = scratch();
    // Finds the place and makes it under the given environment, which is put back on return. Gives
    // the folder, or "" on failure with the reason in `error`.
    const auto made = [&](const char* state, const std::string& home, std::string& error) {
        Environment stateHome("XDG_STATE_HOME", state);
        Environment homeFolder("HOME", home.c_str());
        const ReplayPlace place = replayPlace(error);
        return makeReplayFolder(place, error) ? place.folder : "";
    };
    std::string error;
    EXPECT_EQ(made(nullptr, here + "/nonexistent/x", error), "");
    EXPECT_EQ(error, "der Ordner lässt sich nicht anlegen: " + here + "/nonexistent/x gibt es nicht");
    // A refusal must leave nothing behind, not even the upper folders.
    EXPECT_FALSE(fs::exists(here + "/nonexistent"));

    fs::create_directories(here + "/kim");
    // The root here is "elsewhere", the parent of the state folder. It doesn't exist, so it is
    // refused even though the home does.
    const std::string stateHome = here + "/elsewhere/state";
    EXPECT_EQ(made(stateHome.c_str(), here + "/kim", error), "");
    EXPECT_EQ(error, "der Ordner lässt sich nicht anlegen: " + here + "/elsewhere gibt es nicht");
    EXPECT_FALSE(fs::exists(here + "/elsewhere"));
    // The parent of this one exists, so the state folder itself may be made along with what lies
    // below it.
    const std::string besideHome = here + "/state-beside";
    EXPECT_EQ(made(besideHome.c_str(), here + "/kim", error), besideHome + "/quirlzug/replays") << error;

    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // next line looks at it.
    std::ofstream(here + "/a-file") << "x";
    EXPECT_EQ(made(nullptr, here + "/a-file", error), "");
    EXPECT_EQ(error, "der Ordner lässt sich nicht anlegen: " + here + "/a-file ist kein Ordner");

    EXPECT_EQ(made(nullptr, here + "/kim", error), here + "/kim/.local/state/quirlzug/replays") << error;
    // Each folder made on the way is open to its owner alone (0700), not just the last one.
    for (const char* step : {"/kim/.local", "/kim/.local/state", "/kim/.local/state/quirlzug", "/kim/.local/state/quirlzug/replays"})
        EXPECT_EQ(fs::status(here + step).permissions() & fs::perms::all, fs::perms::owner_all) << step;
    // Below the home, a state folder that is not there yet is made too.
    const std::string inHome = here + "/kim/.state";
    EXPECT_EQ(made(inHome.c_str(), here + "/kim", error), inHome + "/quirlzug/replays") << error;
    fs::create_directories(here + "/state");
    // A missing home does no harm while the state folder lies elsewhere and has its own root.
    const std::string made2 = made((here + "/state").c_str(), here + "/nonexistent/x", error);
    EXPECT_EQ(made2, here + "/state/quirlzug/replays") << error;
    EXPECT_FALSE(fs::exists(here + "/nonexistent"));
}

// The moment in local time, since the expected names show local hours. Years count from 1900 and
// months from 0, so 11 is December.
std::time_t theMoment() {
    std::tm when{};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 23;
    when.tm_hour = 21;
    when.tm_min = 4;
    when.tm_sec = 5;
    // Leaves it to mktime whether summer time applies; a fixed value could shift the hour in some
    // time zones.
    when.tm_isdst = -1;
    return std::mktime(&when);
}

// A directory is listed in no particular order, so the names are sorted, by bytes, which is the
// order the tests speak of.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReplayFiles, NamesSortByTimeAndNeverOverwrite) {
    const std::string folder = scratch();
    const std::time_t moment = theMoment();
    std::string error;
    // The first replay of a second has no suffix, the next gets _02. The plain name sorts first
    // because '.' comes before '_'.
    EXPECT_EQ(writeReplayFile(folder, "one", moment, error), folder + "/2026-12-23_21-04-05.qzr") << error;
    EXPECT_EQ(writeReplayFile(folder, "two", moment, error), folder + "/2026-12-23_21-04-05_02.qzr") << error;
    // A file the game didn't write takes _03, so the next replay must move on to _04 and leave it
    // untouched.
    std::ofstream(folder + "/2026-12-23_21-04-05_03.qzr") << "someone else's";
    EXPECT_EQ(writeReplayFile(folder, "four", moment, error), folder + "/2026-12-23_21-04-05_04.qzr") << error;
    EXPECT_EQ(writeReplayFile(folder, "later", moment + 1, error), folder + "/2026-12-23_21-04-06.qzr") << error;
    // Goes past _09, where names with a single digit would go wrong: _10 sorts before _2, but
    // after _09.
    for (int k = 5; k <= 12; ++k) EXPECT_NE(writeReplayFile(folder, "more", moment, error), "") << error;
    EXPECT_EQ(fileContents(folder + "/2026-12-23_21-04-05.qzr"), "one");
    EXPECT_EQ(fileContents(folder + "/2026-12-23_21-04-05_02.qzr"), "two");
    EXPECT_EQ(fileContents(folder + "/2026-12-23_21-04-05_03.qzr"), "someone else's");
    EXPECT_EQ(fileContents(folder + "/2026-12-23_21-04-05_04.qzr"), "four");
    // In name order, the order they were saved in, past nine in a second too; no temporary file left.
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{
                                   "2026-12-23_21-04-05.qzr", "2026-12-23_21-04-05_02.qzr", "2026-12-23_21-04-05_03.qzr",
                                   "2026-12-23_21-04-05_04.qzr", "2026-12-23_21-04-05_05.qzr", "2026-12-23_21-04-05_06.qzr",
                                   "2026-12-23_21-04-05_07.qzr", "2026-12-23_21-04-05_08.qzr", "2026-12-23_21-04-05_09.qzr",
                                   "2026-12-23_21-04-05_10.qzr", "2026-12-23_21-04-05_11.qzr", "2026-12-23_21-04-05_12.qzr",
                                   "2026-12-23_21-04-06.qzr"}));
    // Uses up the second: the plain name and _02 to _99 make 99 files.
    for (int k = 13; k <= 99; ++k) EXPECT_NE(writeReplayFile(folder, "more", moment, error), "") << k << error;
    EXPECT_EQ(writeReplayFile(folder, "too many", moment, error), "");
    EXPECT_EQ(error, "jeder Name für diese Sekunde ist vergeben");
    // The 99 files of this second and the one of the next; the failed attempt left none.
    EXPECT_EQ(namesIn(folder).size(), 100u);
}

// Names an older version gave (_2 to _9, and beyond) stay; a new one of the
// same second sorts after all of them, in byte order.
TEST(ReplayFiles, ANewNameSortsAfterTheOldNamesOfItsSecond) {
    struct OldCase {
        std::vector<std::string> there;  // suffixes of the second's names already in the folder
        // Empty when no name is left that would sort last, in which case writing must fail.
        std::string next;                // the suffix the next replay gets
    };
    // After _2 the next is _20, for _03 to _19 would sort before "_2.qzr", while "_20.qzr" comes
    // after it, '.' being below '0'. In the same way _9 leads to _90. With _2 alone the plain name
    // is free, but it too would sort before _2. After _99 nothing is left.
    const OldCase cases[] = {
        {{""}, "_02"},
        {{"", "_2"}, "_20"},
        {{"", "_2", "_3"}, "_30"},
        {{"", "_2", "_3", "_4", "_5", "_6", "_7", "_8", "_9"}, "_90"},
        {{"", "_2", "_02", "_03"}, "_20"},
        {{"_2"}, "_20"},
        {{"", "_2", "_10", "_11"}, "_20"},
        {{"", "_99"}, ""},
        {{"", "_copy", "-x"}, "_02"},  // not names the game gives
    };
    const std::time_t moment = theMoment();
    const std::string stem = "2026-12-23_21-04-05";
    for (const OldCase& c : cases) {
        const std::string folder = scratch();
        for (const std::string& suffix : c.there) std::ofstream(folder + "/" + stem + suffix + ".qzr") << "old";
        std::string error;
        const std::string path = writeReplayFile(folder, "new", moment, error);
        EXPECT_EQ(path, c.next.empty() ? "" : folder + "/" + stem + c.next + ".qzr") << c.there.back() << ": " << error;
        if (path.empty()) continue;
        std::vector<std::string> names = namesIn(folder);
        // Takes out the files whose names the game doesn't give: "_copy" sorts after "_02" and
        // would otherwise stand last.
        std::erase_if(names, [&](const std::string& name) { return name.find("_copy") != std::string::npos || name.find("-x") != std::string::npos; });
        EXPECT_EQ(folder + "/" + names.back(), path) << "the new name does not sort last";
    }
}

TEST(ReplayFiles, AFolderThatCannotBeMade) {
    // A file stands where a folder is needed, so nothing can be made below it, whatever the user's
    // rights.
    const std::string file = scratch() + "/a-file";
    std::ofstream(file) << "x";
    std::string error;
    // The root is empty, as it is for a folder given by the option.
    EXPECT_FALSE(makeReplayFolder({file + "/replays", ""}, error));
    EXPECT_NE(error.find("der Ordner lässt sich nicht anlegen"), std::string::npos) << error;
    EXPECT_EQ(writeReplayFile(file + "/replays", "text", std::time(nullptr), error), "");
}

TEST(ReplayFiles, FailuresAreToldOnceAtTheEnd) {
    Replay replay{};
    // These three and the passes may not be 0 in a file; without them the replay saved below could
    // not be read back.
    replay.start.settings.turnStep = 30;
    replay.start.settings.computerSkill = 5;
    replay.start.settings.reserveRate = 7;
    replay.passes = 10;
    const std::string here = scratch();

    gameOptions.noReplays = true;
    gameOptions.replays = here + "/off";
    // With saving switched off not even the folder may appear, though one is given.
    saveRaceReplay(&replay);
    EXPECT_FALSE(fs::exists(here + "/off"));
    gameOptions.noReplays = false;

    gameOptions.replays = here + "/on";
    saveRaceReplay(&replay);
    // No replay to save is not a failure: it adds no file here and nothing to the count checked
    // below.
    saveRaceReplay(nullptr);
    ASSERT_TRUE(fs::exists(here + "/on"));
    // The first entry is the only one, as one replay has been saved so far.
    const auto saved = fs::directory_iterator(here + "/on")->path();
    Replay back;
    std::string message;
    EXPECT_TRUE(readReplayFile(saved, back, message)) << message;
    // The position equals the length of the first line, so the comment starts directly below it.
    EXPECT_EQ(fileContents(saved).find("# Quirlzug 360\xC2\xB0 "), std::string("quirlzug-replay 1\n").size());

    std::ofstream(here + "/file") << "x";
    gameOptions.replays = here + "/file/replays";
    // Both failures happen while stderr is captured, to show that nothing is printed at that time;
    // they are kept and counted for the line at the end.
    testing::internal::CaptureStderr();
    saveRaceReplay(&replay);
    saveRaceReplay(&replay);
    const std::string during = testing::internal::GetCapturedStderr();
    EXPECT_EQ(during, "");
    // Two failures make one line with the count 2. Searching backwards from position 0 asks
    // whether the line starts with this text.
    const std::string after = unsavedReplaysLine();
    EXPECT_EQ(after.rfind("quirlzug: 2 Wiederholungen ließen sich nicht speichern in " + here +
                              "/file/replays: der Ordner lässt sich nicht anlegen: ",
                          0),
              0u)
        << after;
    // Asking again gives the same count, so reading the line doesn't clear it. German is set again
    // afterwards because the language holds for the other tests too.
    useLanguage(Language::english);
    const std::string english = unsavedReplaysLine();
    useLanguage(Language::german);
    EXPECT_EQ(english.rfind("quirlzug: 2 replays could not be saved in " + here + "/file/replays: ", 0), 0u) << english;
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), 1) << after;
    gameOptions.replays.clear();
}

}  // namespace
