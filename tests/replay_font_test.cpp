// The font a race drew its text in goes with its replay: a race on a machine
// without the stroked font file is recorded as drawn in the built-in font (a
// race ended by Escape before any text too), and comes back in that font
// wherever it is played, the simulator included; a replay that needs the
// stroked font is refused where there is no font file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/key_codes.h"
#include "platform/key_queue.h"
#include "platform/stroke_font.h"
#include "race/race.h"
#include "replay/replay_format.h"
#include "replay/replay_player.h"
#include "replay/replay_recorder.h"
#include "state/settings.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* missingFont = "/nonexistent/rowmant.jhf";

struct RaceRun {
    Replay replay;                 // as recorded, or as played
    std::vector<uint8_t> picture;  // the surface as the race closed its screen
    bool endedAsRecorded;          // a played race ended as its replay says
    std::string why;               // if not, how it ended
};

RaceRun current;
uint32_t escapePass;  // the pass that types Escape, 0 for none

std::vector<uint8_t> picture() {
    const uint8_t* first = &surface.pixels[0][0];
    return {first, first + sizeof surface.pixels};
}

class ReplayFont : public testing::Test {
protected:
    void SetUp() override {
        saved = platform;
        platform = PlatformBackend{};
        platform.showText = [] {};
        platform.pause = [](uint16_t) {};
        platform.openWindow = [] { return true; };
        platform.exitProgram = [](int) { std::abort(); };
    }
    void TearDown() override {
        setStrokeFontPath(nullptr);
        drawTriplexInBuiltinFont(false);
        platform = saved;
    }

    // A race of the default settings and seed 5, recorded; Escape at pass
    // `escape` (0: the race ends by crashes, with the winner's name).
    static RaceRun record(uint32_t escape) {
        current = {};
        escapePass = escape;
        setDefaultSettings();
        for (WormIndex i = 1; i <= wormCount; ++i) worms[i] = Worm{};
        platform.keyRead = recordKeyRead;
        platform.randomSeed = [] {
            startRaceRecording(5);
            return uint64_t(5);
        };
        platform.beginRacePass = [](uint32_t pass) {
            if (pass == escapePass) postKey(plainKey(keyEscape));
        };
        platform.closeWindow = [] {
            current.replay = *finishRaceRecording();
            current.picture = picture();
        };
        runRace();
        return current;
    }

    // The race of `replay` played again.
    static RaceRun play(const Replay& replay) {
        current = {};
        platform.keyRead = nullptr;
        platform.randomSeed = replaySeed;
        platform.beginRacePass = postReplayKeys;
        platform.closeWindow = [] {
            current.endedAsRecorded = replayEndedAsRecorded(current.why);
            current.picture = picture();
        };
        startReplay(replay);
        runRace();
        return current;
    }

    PlatformBackend saved{};
};

TEST_F(ReplayFont, ARaceWithoutTheFontFileComesBackInTheBuiltInFont) {
    setStrokeFontPath(missingFont);
    const RaceRun builtin = record(0);
    EXPECT_TRUE(builtin.replay.start.builtinFont);
    EXPECT_NE(replayText(builtin.replay).find("\nseed = 5\nfont = builtin\nend passes="), std::string::npos)
        << replayText(builtin.replay);
    setStrokeFontPath(nullptr);
    const RaceRun stroked = record(0);
    EXPECT_FALSE(stroked.replay.start.builtinFont);
    EXPECT_EQ(replayText(stroked.replay).find("font"), std::string::npos);
    ASSERT_NE(builtin.picture, stroked.picture) << "the crash labels and the winner are drawn in other fonts";

    // With the font file there, each comes back in its own font, also read
    // back from its text.
    for (const RaceRun* recorded : {&builtin, &stroked}) {
        Replay read;
        ReplayError error;
        ASSERT_TRUE(readReplay(replayText(recorded->replay), read, error)) << error.why;
        EXPECT_EQ(read.start.builtinFont, recorded->replay.start.builtinFont);
        const RaceRun played = play(read);
        EXPECT_TRUE(played.endedAsRecorded) << played.why;
        EXPECT_TRUE(played.picture == recorded->picture) << "builtin: " << recorded->replay.start.builtinFont;
    }

    // Played in the other font, the race ends with another picture.
    Replay other = builtin.replay;
    other.start.builtinFont = false;
    const RaceRun wrong = play(other);
    EXPECT_FALSE(wrong.endedAsRecorded);
    EXPECT_NE(wrong.why.find("another picture"), std::string::npos) << wrong.why;
    EXPECT_TRUE(wrong.picture == stroked.picture);
}

// The font is what the race would have drawn with, even if it drew nothing.
TEST_F(ReplayFont, ARaceEndedBeforeAnyTextRecordsItsFontToo) {
    setStrokeFontPath(missingFont);
    const RaceRun builtin = record(10);
    EXPECT_TRUE(builtin.replay.start.builtinFont);
    EXPECT_EQ(builtin.replay.endedBy, RaceEnd::escape);
    setStrokeFontPath(nullptr);
    const RaceRun stroked = record(10);
    EXPECT_FALSE(stroked.replay.start.builtinFont);
    EXPECT_TRUE(builtin.picture == stroked.picture);
}

TEST_F(ReplayFont, AReplayInTheStrokedFontIsRefusedWhereThereIsNoFontFile) {
    const RaceRun stroked = record(0);
    setStrokeFontPath(missingFont);
    const RaceRun builtin = record(0);
    const std::string folder = fs::temp_directory_path() / ("quirlzug-font-replay-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder + "/stroked.qzr") << replayText(stroked.replay);
    std::ofstream(folder + "/builtin.qzr") << replayText(builtin.replay);
    Replay read;
    std::string message;
    EXPECT_FALSE(readReplayFile(folder + "/stroked.qzr", read, message));
    EXPECT_EQ(message, folder + "/stroked.qzr: its race drew its text in the stroked font, and this machine has none (" +
                           missingFont + " cannot be read; Debian's hershey-fonts-data has it)");
    EXPECT_TRUE(readReplayFile(folder + "/builtin.qzr", read, message)) << message;
    setStrokeFontPath(nullptr);
    EXPECT_TRUE(readReplayFile(folder + "/stroked.qzr", read, message)) << message;

    // The simulator plays the race in the built-in font where the font file is.
    const std::string command = std::string(QUIRLZUG_SIM) + " --replay " + folder + "/builtin.qzr --out " + folder +
                                "/out 2>" + folder + "/err.txt";
    const int raw = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 0);
    std::ifstream in(folder + "/out/race-1.pix", std::ios::binary);
    const std::string pix((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(pix == std::string(builtin.picture.begin(), builtin.picture.end()));
    fs::remove_all(folder);
}

}  // namespace
