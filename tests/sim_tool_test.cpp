// The simulator as a tool: its options and input files, and an output folder
// that is used again or cannot be written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>

#include "platform/random.h"
#include "sim_run.h"

namespace {

namespace fs = std::filesystem;

// Runs quirlzug-sim as a child process through the shell and judges it by its exit status, its
// messages and the files it leaves in a scratch folder. recordedFolder() sets up the outcome of an
// earlier recorded run; the parameterised test starts from it, spoils one thing per table row and
// compares snapshots of the folders from before and after the run. Other tests run the program
// twice into one folder to see which files survive, or feed it odd options, huge inputs and
// numbers at the edge of their range. The last test leaves the program aside and calls the random
// generator in this process.
void touch(const std::string& path) { std::ofstream(path) << "earlier\n"; }

// Every entry of a folder: its name, and its contents or what it is.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    // The map orders entries by name, so two snapshots compare equal whatever order the directory
    // iteration gave them in.
    std::map<std::string, std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        // symlink_status looks at the entry itself, not at what it leads to. A link is recorded by
        // its target, so replacing it with a plain file of the same contents still shows as a
        // change. A subfolder becomes "(not a file)" and is not entered.
        const fs::file_status status = fs::symlink_status(entry.path());
        out[entry.path().filename()] = fs::is_symlink(status)   ? "-> " + fs::read_symlink(entry.path()).string()
                                       : fs::is_regular_file(status) ? fileContents(entry.path())
                                                                     : "(not a file)";
    }
    return out;
}

// The simulator's standard output for `arguments`, and its status.
std::string simStdout(const std::string& arguments, int& status) {
    // popen goes through the shell, so `arguments` may hold several words and quotes. Standard
    // error is dropped; only standard output reaches the pipe.
    FILE* pipe = popen((std::string(QUIRLZUG_SIM) + " " + arguments + " 2>/dev/null").c_str(), "r");
    std::string out;
    char chunk[4096];
    // Reads until fread returns 0 at the end of the output. The pipe has to be drained before
    // pclose, or the program could still be writing into it. Appending with a length keeps zero
    // bytes too.
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
    const int raw = pclose(pipe);
    // pclose gives a wait status, not an exit status. A program ended by a signal yields -1, which
    // matches none of the expected values.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

// A folder FOLDER/out that a recorded run of two races wrote into, with its
// key script FOLDER/keys.txt.
std::string recordedFolder() {
    const std::string folder = freshFolder();
    // Two races of different length, 300 passes and 3, so that their replays and pictures can be
    // told apart. The line "@300 \e" turns up again in race-1.qzr, where one of the rows below
    // cuts it out.
    std::ofstream(folder + "/keys.txt") << "1\n@300 \\e\n1\n@3 \\e\n3\n";
    std::string errors;
    // EXPECT and not ASSERT: the ASSERT macros return without a value, which does not compile in a
    // function that returns a string.
    EXPECT_EQ(runSimWith("--out " + folder + "/out --keys " + folder + "/keys.txt --record", errors), 0) << errors;
    EXPECT_TRUE(fs::exists(folder + "/out/race-2.qzr"));
    return folder;
}

// Runs two races, drops extra files into the folder, runs a single race into it and compares the
// complete list of names that are left.
TEST(SimOutputs, ARunLeavesNoneOfAnEarlierRunsFiles) {
    const std::string folder = freshFolder();
    const std::string keys = folder + "/keys.txt";
    std::ofstream(keys) << "1\n@3 \\e\n1\n@3 \\e\n3\n";
    std::string errors;
    ASSERT_EQ(runSimWith("--out " + folder + "/out --keys " + keys, errors), 0) << errors;
    // Makes sure that the first run left something of a second race; otherwise the check at the
    // end would prove nothing about its removal.
    ASSERT_TRUE(fs::exists(folder + "/out/race-2.png"));
    // Left by a run that was cut short, and files that are not the simulator's.
    for (const char* name : {"race-2.json.tmp", "screens.txt.tmp", "race-01.pix", "race-3.txt", "notes.txt"})
        touch(folder + "/out/" + name);

    // Only one race this time, so every race-2 file is now a leftover of the earlier run.
    std::ofstream(keys) << "1\n@3 \\e\n3\n";
    ASSERT_EQ(runSimWith("--out " + folder + "/out --keys " + keys, errors), 0) << errors;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder + "/out")) names.push_back(entry.path().filename());
    // Directory iteration has no fixed order. Sorted by bytes, race-01.pix comes before
    // race-1.json because '0' is below '1'.
    std::sort(names.begin(), names.end());
    // The race-2 files and both .tmp files are gone. race-01.pix (leading zero), race-3.txt (no
    // output has that ending) and notes.txt stay, as their names are not ones the simulator
    // writes.
    EXPECT_EQ(names, (std::vector<std::string>{"colours.txt", "notes.txt", "race-01.pix", "race-1.json", "race-1.pix",
                                               "race-1.png", "race-3.txt", "screens.txt"}));
}

// A later run never removes a replay: a run without --record leaves them, and
// the race of one of them played into the same folder too.
TEST(SimOutputs, ReplaysStayInTheFolder) {
    const std::string folder = recordedFolder();
    const std::string out = folder + "/out";
    const std::string first = fileContents(out + "/race-1.qzr");
    const std::string second = fileContents(out + "/race-2.qzr");
    // Kept now because the runs below replace it. Played back, the second race is the first of its
    // own run, so its picture is expected as race-1.pix.
    const std::string secondPicture = fileContents(out + "/race-2.pix");
    std::string errors;
    // The same key script without --record plays both races again but must leave the two replays
    // byte for byte as they were.
    ASSERT_EQ(runSimWith("--out " + out + " --keys " + folder + "/keys.txt", errors), 0) << errors;
    EXPECT_EQ(fileContents(out + "/race-1.qzr"), first);
    EXPECT_EQ(fileContents(out + "/race-2.qzr"), second);

    // The replay being played lies in the output folder itself, so the clean-up has to pass over
    // the run's own input.
    ASSERT_EQ(runSimWith("--out " + out + " --replay " + out + "/race-2.qzr", errors), 0) << errors;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(out)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    // screens.txt, colours.txt and the other race-2 files went in the clean-up and a replay run
    // writes none of them again; both .qzr files are still there.
    EXPECT_EQ(names, (std::vector<std::string>{"race-1.json", "race-1.pix", "race-1.png", "race-1.qzr", "race-2.qzr"}));
    EXPECT_EQ(fileContents(out + "/race-1.qzr"), first);
    EXPECT_EQ(fileContents(out + "/race-2.qzr"), second);
    // Compared inside EXPECT_TRUE, so a mismatch does not print two pictures of 307200 bytes each.
    EXPECT_TRUE(fileContents(out + "/race-1.pix") == secondPicture);
    fs::remove_all(folder);
}

// One row of the table below: a command line, the way it must fail, and an optional step that
// spoils the folder first. The placeholders are replaced in `message` as well as in `arguments`.
struct RefusedRun {
    // Also becomes the name of the test case, so it has to be unique and made of letters and
    // digits.
    const char* name;
    std::string arguments;  // FOLDER and OUT stand for the folders of recordedFolder()
    // 2 for a wrong option or input, 6 for an output that cannot be put in place.
    int status;
    const char* message;                                  // in the one message on standard error
    // May be null; the test checks it before calling.
    std::function<void(const std::string&)> prepare;      // given FOLDER, before the run
};

// GoogleTest finds this by the type's namespace. Without it, a failing case would be described by
// a dump of the struct's bytes.
void PrintTo(const RefusedRun& c, std::ostream* os) { *os << c.name; }

class RefusedRunTest : public testing::TestWithParam<RefusedRun> {};

// Refused before it starts, a run leaves the output folder as it was: every
// input is checked before the clean-up, and no input is ever removed or
// written over, whatever its name or the symlinks that lead to it.
TEST_P(RefusedRunTest, LeavesTheFolderAsItWas) {
    const RefusedRun& c = GetParam();
    const std::string folder = recordedFolder();
    // The spoiled inputs are made for every row, whether the row uses them or not, and before the
    // snapshots, so they count as part of the untouched state.
    std::ofstream(folder + "/bad-keys.txt") << "@x\n";
    // The third value is not a number, which is why the message is expected to say "value 3".
    std::ofstream(folder + "/bad-random.txt") << "1 2 three\n";
    // Fine as a key script but not a replay, so it has to be refused at its first line.
    std::ofstream(folder + "/not-a-replay.qzr") << "1\n@100 d\n";
    std::string tampered = fileContents(folder + "/out/race-1.qzr");
    // Replaces the 9 characters of "seed = 1" and its line end. With another seed the race no
    // longer ends with the recorded picture. If the text were not there, find would give npos and
    // replace would throw, failing the test.
    tampered.replace(tampered.find("seed = 1\n"), 9, "seed = 2\n");
    std::ofstream(folder + "/tampered.qzr") << tampered;
    // Must come before the snapshots: what it changes belongs to the state that the run has to
    // leave alone.
    if (c.prepare) c.prepare(folder);
    // Two snapshots are needed because one does not look into subfolders: in that of FOLDER, out
    // is a single entry without its contents.
    const auto before = snapshot(folder + "/out");
    const auto inputsBefore = snapshot(folder);
    // Puts the real paths in, so "--keys OUT/screens.txt" becomes the path of that file in this
    // test's folder. The match is case-sensitive and leaves the option --out and the word "output"
    // alone.
    const auto placed = [&](const std::string& text) {
        return std::regex_replace(std::regex_replace(text, std::regex("OUT"), folder + "/out"), std::regex("FOLDER"), folder);
    };
    std::string errors;
    EXPECT_EQ(runSimWith(placed(c.arguments), errors), c.status) << errors;
    EXPECT_TRUE(errors.starts_with(std::string("quirlzug-sim: "))) << errors;
    EXPECT_NE(errors.find(placed(c.message)), std::string::npos) << errors;
    // A run that cleaned up first and found the mistake afterwards would give the right status and
    // message but fail here.
    EXPECT_EQ(snapshot(folder + "/out"), before);
    EXPECT_EQ(snapshot(folder), inputsBefore);
    fs::remove_all(folder);
}

// Rows for bad options and unreadable inputs come first, then inputs whose name or link clashes
// with an output, then outputs that must not or cannot be replaced.
INSTANTIATE_TEST_SUITE_P(Runs, RefusedRunTest, testing::Values(
    RefusedRun{"UnknownOption", "--out OUT --bogus", 2, "unknown option --bogus\n", nullptr},
    RefusedRun{"EmptyReplay", "--out OUT --replay ''", 2, "--replay needs a value, not an empty one\n", nullptr},
    RefusedRun{"BadKeyScript", "--out OUT --keys FOLDER/bad-keys.txt", 2, "key script line 1: ", nullptr},
    RefusedRun{"BadRandomStream", "--out OUT --random FOLDER/bad-random.txt", 2, "random stream value 3", nullptr},
    RefusedRun{"NotAReplay", "--out OUT --replay FOLDER/not-a-replay.qzr", 2, "not-a-replay.qzr line 1: ", nullptr},
    RefusedRun{"ReplayOfAnotherRace", "--out OUT --replay FOLDER/tampered.qzr", 2, "tampered.qzr line 14: the race ended with another picture", nullptr},
    RefusedRun{"ReplayRefusedInTheFolder", "--out OUT --replay OUT/race-1.qzr", 2, "race-1.qzr line 13: the race goes on past pass 300",
               [](const std::string& folder) {
                   std::string replay = fileContents(folder + "/out/race-1.qzr");
                   replay.replace(replay.find("@300 \\e\n"), 8, "");
                   std::ofstream(folder + "/out/race-1.qzr") << replay;
               }},
    RefusedRun{"KeyScriptUnderAnOutputName", "--out OUT --keys OUT/screens.txt", 2,
               "the key script file " "OUT/screens.txt has the name of an output", [](const std::string& folder) {
                   // A valid key script, so its name is the only ground for refusing it.
                   std::ofstream(folder + "/out/screens.txt") << "3\n";
               }},
    RefusedRun{"RandomStreamUnderATemporaryName", "--out OUT --random OUT/race-1.png.tmp", 2, "has the name of an output",
               [](const std::string& folder) { std::ofstream(folder + "/out/race-1.png.tmp") << "0 0 0\n"; }},
    RefusedRun{"ReplayUnderAnOutputName", "--out OUT --replay OUT/race-1.pix", 2, "has the name of an output",
               [](const std::string& folder) { fs::copy_file(folder + "/out/race-1.qzr", folder + "/out/race-1.pix",
                                                             fs::copy_options::overwrite_existing); }},
    RefusedRun{"OutputLeadingToTheKeyScript", "--out OUT --keys FOLDER/keys.txt", 2,
               "is where the output " "OUT/colours.txt leads", [](const std::string& folder) {
                   // The old file has to go first, as create_symlink fails on a name that exists.
                   // The target is relative to out, so writing colours.txt through the link would
                   // overwrite FOLDER/keys.txt.
                   fs::remove(folder + "/out/colours.txt");
                   fs::create_symlink("../keys.txt", folder + "/out/colours.txt");
               }},
    RefusedRun{"GifOverTheReplay", "--out OUT --replay OUT/race-1.qzr --gif OUT/race-1.qzr", 2, "has the name of an output", nullptr},
    RefusedRun{"GifOverAnOutput", "--out OUT --replay OUT/race-1.qzr --gif OUT/race-1.png", 2, "has the name of an output", nullptr},
    RefusedRun{"GifOverTheReplayElsewhere", "--out OUT --replay FOLDER/copy.qzr --gif FOLDER/copy.qzr", 2,
               "would be written over by the GIF", [](const std::string& folder) {
                   // The copy lies outside the output folder under a name that is no output's, so
                   // only comparing the GIF's path with the replay's can catch this clash.
                   fs::copy_file(folder + "/out/race-1.qzr", folder + "/copy.qzr");
               }},
    RefusedRun{"RecordOverReplays", "--out OUT --keys FOLDER/keys.txt --seed 2 --record", 6,
               "race-1.qzr is there, and --record never replaces a replay", nullptr},
    RefusedRun{"FolderUnderAnOutputName", "--out OUT --keys FOLDER/keys.txt", 6, "cannot remove " "OUT/race-3.pix: a folder",
               [](const std::string& folder) { fs::create_directories(folder + "/out/race-3.pix"); }}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(SimOutputs, AnOutputThatCannotBeWrittenIsReportedWithStatus6) {
    const std::string folder = freshFolder();
    std::ofstream(folder + "/keys.txt") << "3\n";
    // A plain file where a folder is needed: creating anything below it fails with "Not a
    // directory".
    touch(folder + "/file");
    std::string errors;
    EXPECT_EQ(runSimWith("--out " + folder + "/file/out --keys " + folder + "/keys.txt", errors), 6);
    EXPECT_NE(errors.find("cannot create the output folder " + folder + "/file/out: Not a directory"),
              std::string::npos)
        << errors;

    // An output name held by a folder that cannot be removed.
    fs::create_directories(folder + "/out/screens.txt/inside");
    EXPECT_EQ(runSimWith("--out " + folder + "/out --keys " + folder + "/keys.txt", errors), 6);
    // The expected text stops after the colon, leaving the reason for the failure open.
    EXPECT_NE(errors.find("cannot remove " + folder + "/out/screens.txt: "), std::string::npos) << errors;
}

TEST(SimOptions, InputFilesThatCannotBeReadAreNamed) {
    const std::string folder = freshFolder();
    std::string errors;
    // The folder itself is given as the input file. On Linux a folder can be opened for reading
    // and only the read fails, so a check of the open alone would miss it.
    EXPECT_EQ(runSimWith("--out " + folder + "/out --keys " + folder, errors), 2);
    EXPECT_NE(errors.find("cannot read the key script file " + folder + ": Is a directory"), std::string::npos)
        << errors;
    EXPECT_EQ(runSimWith("--out " + folder + "/out --random " + folder, errors), 2);
    EXPECT_NE(errors.find("cannot read the random file " + folder + ": Is a directory"), std::string::npos) << errors;
    EXPECT_EQ(runSimWith("--out " + folder + "/out --keys " + folder + "/missing", errors), 2);
    EXPECT_NE(errors.find("missing: No such file or directory"), std::string::npos) << errors;
}

// An input that never ends or is larger than any real one is refused before
// it fills the memory: status 2, one message naming it.
TEST(SimOptions, InputFilesHaveABound) {
    const std::string folder = freshFolder();
    const std::string huge = folder + "/huge";
    std::ofstream(huge).close();
    // One byte over the bound: 64 * 2^20 + 1 = 67108865. The file has to exist before resize_file
    // can extend it.
    fs::resize_file(huge, (64u << 20) + 1);  // sparse: takes no room
    struct Case {
        const char* option;
        const char* what;
    };
    for (const Case& c : {Case{"--keys", "key script"}, Case{"--random", "random"}, Case{"--replay", "replay"}}) {
        // The two files need different checks: /dev/zero reports no size and never ends, so it has
        // to be stopped while reading, whereas the other has an end that lies too far off.
        for (const std::string& file : {std::string("/dev/zero"), huge}) {
            std::string errors;
            EXPECT_EQ(runSimWith("--out " + folder + "/out " + c.option + " " + file, errors), 2) << c.option << " " << file;
            EXPECT_NE(errors.find(std::string("the ") + c.what + " file " + file + " is larger than 64 MB"), std::string::npos)
                << errors;
            // No output folder yet, which shows that the input was refused before anything was
            // created.
            EXPECT_FALSE(fs::exists(folder + "/out"));
        }
    }
    fs::remove_all(folder);
}

TEST(SimOptions, HelpAndVersion) {
    int status = -1;
    const std::string help = simStdout("--help", status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(help.starts_with("usage: quirlzug-sim --out DIR")) << help;
    // The line break and two spaces in front, and the space behind, tie each option to the start
    // of its own line in the help, not to a mention elsewhere.
    for (const char* option : {"--out DIR", "--keys FILE", "--random FILE", "--seed N", "--max-passes N", "--record",
                               "--replay FILE", "--gif FILE", "--gif-passes N", "--gif-scale N", "--help, --version"})
        EXPECT_NE(help.find(std::string("\n  ") + option + " "), std::string::npos) << option;
    for (const char* exit : {"0 after the farewell", "2 a usage error", "3 key script used up", "4 random stream used up",
                             "5 pass limit reached", "6 an output that could not be"})
        EXPECT_NE(help.find(exit), std::string::npos) << exit;
    // --help wins over the unknown option after it and over --out: the text is the same, and the
    // last check of this test shows that no folder x was made.
    EXPECT_EQ(simStdout("--out x --help --bogus", status), help);
    EXPECT_EQ(status, 0);
    const std::string version = simStdout("--version", status);
    EXPECT_EQ(status, 0);
    // regex_match has to cover the whole output, so anything beyond this one line fails.
    EXPECT_TRUE(std::regex_match(version, std::regex("quirlzug-sim [0-9]+\\.[0-9]+\n"))) << version;
    EXPECT_FALSE(fs::exists("x"));
}

// One message, then the usage, status 2; an option is never taken for
// another's missing value, and a value is never empty.
TEST(SimOptions, WrongOptionsAreNamed) {
    const std::string folder = freshFolder();
    std::ofstream(folder + "/keys.txt") << "3\n";
    // The complete command is a single argument of "sh -c", which Linux limits to 128 KiB; 100000
    // characters still fit.
    const std::string longName = "--" + std::string(100000, 'x');
    struct Case {
        std::string arguments;
        std::string message;
    };
    // The shell turns '' into an empty argument, which differs from a missing one. The long name
    // is cut to 40 bytes, the two dashes and 38 x, and the escape character is expected as the
    // four characters \x1b.
    const Case cases[] = {
        {"--bogus", "unknown option --bogus"},
        {"--out OUT --bogus 1", "unknown option --bogus"},
        {"-x", "unknown option -x"},
        {"--out OUT --keys", "--keys needs a value"},
        {longName, "unknown option --" + std::string(38, 'x') + "..."},
        {"'--\x1b[2J'", "unknown option --\\x1b[2J"},
        {"--out ''", "--out needs a value, not an empty one"},
        {"--out OUT --replay ''", "--replay needs a value, not an empty one"},
        {"--out OUT --replay OUT/r.qzr --gif ''", "--gif needs a value, not an empty one"},
        {"--out OUT --keys ''", "--keys needs a value, not an empty one"},
        {"--out OUT --random ''", "--random needs a value, not an empty one"},
        {"--out OUT --seed ''", "--seed needs a value, not an empty one"},
    };
    for (const Case& c : cases) {
        std::string errors;
        const std::string arguments = std::regex_replace(c.arguments, std::regex("OUT"), folder + "/out");
        EXPECT_EQ(runSimWith(arguments, errors), 2) << c.message;
        // The usage has to follow the message directly, so a second message in between would fail.
        EXPECT_TRUE(errors.starts_with("quirlzug-sim: " + c.message + "\nusage: ")) << errors.substr(0, 200);
        // Bounds the whole output, so the long name cannot turn up in full further down either.
        EXPECT_LT(errors.size(), 400u) << c.message;
        EXPECT_FALSE(fs::exists(folder + "/out")) << c.message;
    }
    fs::remove_all(folder);
}

TEST(SimOptions, NumbersAreTakenByTheirValue) {
    const std::string race = "1\n@20 \\e\n3\n";
    // Each call is a complete run in a folder of its own that returns the race's picture, so two
    // equal results come from two separate runs.
    const auto pixels = [&](const std::string& seed) { return runSim(race, "", "--seed " + seed).file("race-1.pix"); };
    const std::string one = pixels("1");
    // A failed run gives an empty picture, and two empty pictures would compare equal; the size
    // check rules that out for the comparison below.
    ASSERT_EQ(one.size(), 640u * 480u);
    EXPECT_EQ(pixels("00000000000000000000000001"), one);
    // Seeds of 2^32 and above are seeds of their own, not folded onto small ones.
    const std::string big = pixels("4294967296");
    // Were the two halves of a seed combined by exclusive or, 2^32 would act as seed 1 and 2^32 +
    // 1 as seed 0. The comparisons here exclude both.
    EXPECT_EQ(big.size(), 640u * 480u);
    EXPECT_NE(big, one);
    EXPECT_NE(pixels("4294967297"), big);
    EXPECT_NE(pixels("4294967297"), pixels("0"));
    // 2^64 - 1 is the largest seed and is accepted; one more, just below, is refused and not
    // wrapped round to 0.
    EXPECT_EQ(pixels("18446744073709551615").size(), 640u * 480u);
    const SimRun beyond = runSim(race, "", "--seed 18446744073709551616");
    EXPECT_EQ(beyond.status, 2);
    EXPECT_NE(beyond.stderrText.find("--seed needs an unsigned decimal number up to 18446744073709551615"),
              std::string::npos);

    // No key ends this race, so the pass limit does: status 5, with the race's JSON file still
    // written and counting 10 passes.
    const SimRun limited = runSim("1\n3\n", "", "--max-passes 000000000000000000000010");
    EXPECT_EQ(limited.status, 5);
    EXPECT_EQ(limited.race(1).at("passes"), 10);

    // The random stream: the start draws and one pass, with leading zeros.
    const std::string zeros = " 0 0 0 0 0 0 0 0 0 0 0\n";
    const SimRun padded = runSim("1\n@1 \\e\n3\n", "000000000000000000080 00000000000000 0" + zeros);
    const SimRun plain = runSim("1\n@1 \\e\n3\n", "80 0 0" + zeros);
    // Status 0 also shows that the stream was long enough, as one that is used up gives 4. The two
    // streams differ only in how their numbers are spelled.
    ASSERT_EQ(plain.status, 0) << plain.stderrText;
    EXPECT_EQ(padded.status, 0) << padded.stderrText;
    EXPECT_EQ(padded.file("race-1.pix"), plain.file("race-1.pix"));
    EXPECT_EQ(runSim("3\n", "4294967296\n").status, 2);

    // A value quoted in a message: its first 40 bytes, shown safely.
    const SimRun huge = runSim("3\n", "1 2 \x1b" + std::string(1000000, '7') + "x\n");
    EXPECT_EQ(huge.status, 2);
    // The first 40 bytes are the escape character and 39 sevens. The escape counts as one byte
    // although it is shown as four characters.
    EXPECT_TRUE(huge.stderrText.starts_with("quirlzug-sim: random stream value 3 (\"\\x1b" + std::string(39, '7') +
                                            "...\") is not an unsigned decimal number below 2^32\n"))
        << huge.stderrText.substr(0, 300);
    EXPECT_LT(huge.stderrText.size(), 400u);
}

// Compares the first draw with a std::mt19937 seeded here. The generator has no object of its own
// to pass, so each seedGenerator call has to start it afresh.
TEST(Random, SeedsBelow2To32SeedTheGeneratorDirectlyAndLargerOnesWithBothHalves) {
    for (uint64_t seed : {0ull, 1ull, 42ull, 4294967295ull}) {
        std::mt19937 reference(static_cast<std::mt19937::result_type>(seed));
        seedGenerator(seed);
        EXPECT_EQ(generatorNext(), reference()) << seed;
    }
    // The seed 0x0000000200000001 has the low half 1 and the high half 2, and the low half goes in
    // first; swapping them would give another sequence.
    std::seed_seq halves{1u, 2u};
    std::mt19937 reference(halves);
    seedGenerator(0x0000000200000001ull);
    EXPECT_EQ(generatorNext(), reference());
}

}  // namespace
