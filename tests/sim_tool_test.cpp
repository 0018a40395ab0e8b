// The simulator as a tool: its options and input files, and an output folder
// that is used again or cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/random.h"
#include "sim_run.h"

namespace {

namespace fs = std::filesystem;

void touch(const std::string& path) { std::ofstream(path) << "earlier\n"; }

TEST(SimOutputs, ARunLeavesNoneOfAnEarlierRunsFiles) {
    const std::string folder = freshFolder();
    const std::string keys = folder + "/keys.txt";
    std::ofstream(keys) << "1\n@3 \\e\n1\n@3 \\e\n3\n";
    std::string errors;
    ASSERT_EQ(runSimWith("--out " + folder + "/out --keys " + keys, errors), 0) << errors;
    ASSERT_TRUE(fs::exists(folder + "/out/race-2.png"));
    // Left by a run that was cut short, and files that are not the simulator's.
    for (const char* name : {"race-2.json.tmp", "screens.txt.tmp", "race-01.pix", "race-3.txt", "notes.txt"})
        touch(folder + "/out/" + name);

    std::ofstream(keys) << "1\n@3 \\e\n3\n";
    ASSERT_EQ(runSimWith("--out " + folder + "/out --keys " + keys, errors), 0) << errors;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder + "/out")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"colours.txt", "notes.txt", "race-01.pix", "race-1.json", "race-1.pix",
                                               "race-1.png", "race-3.txt", "screens.txt"}));
}

TEST(SimOutputs, AnOutputThatCannotBeWrittenIsReportedWithStatus6) {
    const std::string folder = freshFolder();
    std::ofstream(folder + "/keys.txt") << "3\n";
    touch(folder + "/file");
    std::string errors;
    EXPECT_EQ(runSimWith("--out " + folder + "/file/out --keys " + folder + "/keys.txt", errors), 6);
    EXPECT_NE(errors.find("cannot create the output folder " + folder + "/file/out: Not a directory"),
              std::string::npos)
        << errors;

    // An output name held by a folder that cannot be removed.
    fs::create_directories(folder + "/out/screens.txt/inside");
    EXPECT_EQ(runSimWith("--out " + folder + "/out --keys " + folder + "/keys.txt", errors), 6);
    EXPECT_NE(errors.find("cannot remove " + folder + "/out/screens.txt: "), std::string::npos) << errors;
}

TEST(SimOptions, InputFilesThatCannotBeReadAreNamed) {
    const std::string folder = freshFolder();
    std::string errors;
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
    fs::resize_file(huge, (64u << 20) + 1);  // sparse: takes no room
    struct Case {
        const char* option;
        const char* what;
    };
    for (const Case& c : {Case{"--keys", "key script"}, Case{"--random", "random"}, Case{"--replay", "replay"}}) {
        for (const std::string& file : {std::string("/dev/zero"), huge}) {
            std::string errors;
            EXPECT_EQ(runSimWith("--out " + folder + "/out " + c.option + " " + file, errors), 2) << c.option << " " << file;
            EXPECT_NE(errors.find(std::string("the ") + c.what + " file " + file + " is larger than 64 MB"), std::string::npos)
                << errors;
            EXPECT_FALSE(fs::exists(folder + "/out"));
        }
    }
}

TEST(SimOptions, NumbersAreTakenByTheirValue) {
    const std::string race = "1\n@20 \\e\n3\n";
    const auto pixels = [&](const std::string& seed) { return runSim(race, "", "--seed " + seed).file("race-1.pix"); };
    const std::string one = pixels("1");
    ASSERT_EQ(one.size(), 640u * 480u);
    EXPECT_EQ(pixels("00000000000000000000000001"), one);
    // Seeds of 2^32 and above are seeds of their own, not folded onto small ones.
    const std::string big = pixels("4294967296");
    EXPECT_EQ(big.size(), 640u * 480u);
    EXPECT_NE(big, one);
    EXPECT_NE(pixels("4294967297"), big);
    EXPECT_NE(pixels("4294967297"), pixels("0"));
    EXPECT_EQ(pixels("18446744073709551615").size(), 640u * 480u);
    const SimRun beyond = runSim(race, "", "--seed 18446744073709551616");
    EXPECT_EQ(beyond.status, 2);
    EXPECT_NE(beyond.stderrText.find("--seed needs an unsigned decimal number up to 18446744073709551615"),
              std::string::npos);

    const SimRun limited = runSim("1\n3\n", "", "--max-passes 000000000000000000000010");
    EXPECT_EQ(limited.status, 5);
    EXPECT_EQ(limited.race(1).at("passes"), 10);

    // The random stream: the start draws and one pass, with leading zeros.
    const std::string zeros = " 0 0 0 0 0 0 0 0 0 0 0\n";
    const SimRun padded = runSim("1\n@1 \\e\n3\n", "000000000000000000080 00000000000000 0" + zeros);
    const SimRun plain = runSim("1\n@1 \\e\n3\n", "80 0 0" + zeros);
    ASSERT_EQ(plain.status, 0) << plain.stderrText;
    EXPECT_EQ(padded.status, 0) << padded.stderrText;
    EXPECT_EQ(padded.file("race-1.pix"), plain.file("race-1.pix"));
    EXPECT_EQ(runSim("3\n", "4294967296\n").status, 2);
}

TEST(Random, SeedsBelow2To32SeedTheGeneratorDirectlyAndLargerOnesWithBothHalves) {
    for (uint64_t seed : {0ull, 1ull, 42ull, 4294967295ull}) {
        std::mt19937 reference(static_cast<std::mt19937::result_type>(seed));
        seedGenerator(seed);
        EXPECT_EQ(generatorNext(), reference()) << seed;
    }
    std::seed_seq halves{1u, 2u};
    std::mt19937 reference(halves);
    seedGenerator(0x0000000200000001ull);
    EXPECT_EQ(generatorNext(), reference());
}

}  // namespace
