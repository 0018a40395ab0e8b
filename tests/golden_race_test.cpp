// The golden races: every replay kept in tests/golden/ is played through the
// simulator, and its race must end as the file's end line says: the same
// passes, ending, winner and picture. Unlike a race compared with a second run
// of itself, these fail when the race plays differently in any way; after a
// deliberate change, tests/golden/make/make.sh records them again.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "test_files.h"

namespace {

namespace fs = std::filesystem;

struct GoldenFile {
    fs::path path;  // the replay, in the source tree
};

void PrintTo(const GoldenFile& file, std::ostream* os) { *os << file.path.filename().string(); }

// The golden files, by name; read when the tests are listed, so a file added
// to the folder is a test of its own (none, if the folder is missing).
std::vector<GoldenFile> goldenFiles() {
    std::vector<GoldenFile> files;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(QUIRLZUG_GOLDEN_DIR, error))
        if (entry.path().extension() == ".qzr") files.push_back({entry.path()});
    std::sort(files.begin(), files.end(), [](const GoldenFile& a, const GoldenFile& b) { return a.path < b.path; });
    return files;
}

// The test's name: the file's stem with every character but letters and digits as "_".
std::string goldenName(const testing::TestParamInfo<GoldenFile>& info) {
    std::string name = info.param.path.stem().string();
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// The replay file's fingerprint of a picture: 32-bit FNV-1a over the colour
// codes, row by row, in eight hexadecimal digits.
std::string pictureFingerprint(const std::string& pixels) {
    uint32_t hash = 2166136261u;
    for (char colour : pixels) hash = (hash ^ uint8_t(colour)) * 16777619u;
    char text[9];
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}

class GoldenRace : public testing::TestWithParam<GoldenFile> {};

TEST_P(GoldenRace, EndsAsItsEndLineSays) {
    const fs::path& file = GetParam().path;
    std::ifstream in(file);
    std::string endLine;
    while (std::getline(in, endLine) && endLine.rfind("end ", 0) != 0) {
    }
    std::smatch end;
    ASSERT_TRUE(std::regex_match(endLine, end,
                                 std::regex("end passes=([0-9]+) by=(crashes|escape) winner=([0-4])"
                                            "( picture=([0-9a-f]{8}))?[ \t\r]*")))
        << "no good end line in " << file << ": " << endLine;
    ASSERT_TRUE(end[5].matched) << "the end line has no picture fingerprint: " << endLine;

    const fs::path scratch = scratchFolder("golden");
    const fs::path out = scratch / "out";
    const std::string command = std::string(QUIRLZUG_SIM) + " --replay '" + file.string() + "' --out '" +
                                out.string() + "' 2>'" + (scratch / "stderr.txt").string() + "'";
    const int raw = std::system(command.c_str());
    ASSERT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0) << fileContents(scratch / "stderr.txt");

    const std::string json = fileContents(out / "race-1.json");
    ASSERT_FALSE(json.empty()) << "no race-1.json";
    const nlohmann::json race = nlohmann::json::parse(json);
    EXPECT_EQ(race["passes"].get<int64_t>(), std::stoll(end[1].str())) << "passes";
    EXPECT_EQ(race["endedBy"].get<std::string>(), end[2].str()) << "ending";
    EXPECT_EQ(race["winner"].get<int>(), std::stoi(end[3].str())) << "winner";
    const std::string pixels = fileContents(out / "race-1.pix");
    ASSERT_EQ(pixels.size(), 640u * 480u) << "race-1.pix";
    EXPECT_EQ(pictureFingerprint(pixels), end[5].str()) << "picture";
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenRace, testing::ValuesIn(goldenFiles()), goldenName);

// The folder is found, and its races end both ways, one with a player winning.
TEST(GoldenRaces, CoverBothEndingsAndAPlayerWinning) {
    int escape = 0;
    int computerWins = 0;
    int playerWins = 0;
    for (const GoldenFile& file : goldenFiles()) {
        const std::string replay = fileContents(file.path);
        escape += replay.find(" by=escape winner=0") != std::string::npos;
        computerWins += std::regex_search(replay, std::regex(" by=crashes winner=[34]"));
        playerWins += std::regex_search(replay, std::regex(" by=crashes winner=[12]"));
    }
    EXPECT_GT(escape, 0);
    EXPECT_GT(computerWins, 0);
    EXPECT_GT(playerWins, 0);
}

}  // namespace
