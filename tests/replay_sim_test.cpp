// Replays through the simulator: races recorded from key scripts come back
// pixel for pixel, gauge marks carried over included; a replay that is not
// good, or whose race does not end as it says, is refused and writes nothing;
// the GIF of a race shows, frame by frame, the surface at the game's pace.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <regex>

#include <sys/stat.h>

#include "platform/graphics.h"
#include "sim_run.h"

namespace {

namespace fs = std::filesystem;

// Drives the simulator from outside: runSim plays a key script with --record, runReplay feeds the
// recorded text back, often edited first, and the tests compare exit status, standard error and
// the files both leave behind. A ReplayRun holds the status (-1 unless the shell exited normally),
// the captured standard error and the --out folder; file() reads from disk on demand, so that
// folder has to exist until the last check. GIFs land beside the folder, where readGif decodes
// them and composed stacks their frames into a picture to hold against race-1.pix. Reference
// surfaces for a given pass come from runSim with --max-passes.
struct ReplayRun {
    int status = -1;
    std::string stderrText;
    std::string folder;  // --out

    std::string file(const std::string& name) const { return fileContents(folder + "/" + name); }
};


// quirlzug-sim --replay on the replay text `replay`, with `extra` options;
// the output folder is OUT inside a fresh folder, also for the options.
ReplayRun runReplay(const std::string& replay, const std::string& extra = "") {
    ReplayRun run;
    const std::string scratch = scratchFolder("replay-test");
    std::ofstream(scratch + "/race.qzr", std::ios::binary) << replay;
    run.folder = scratch + "/out";
    // OUT becomes the scratch folder itself, not the --out folder inside it. OUT/race.gif
    // therefore lies next to out, and the tests reach it through the parent path of run.folder.
    std::string options = std::regex_replace(extra, std::regex("OUT"), scratch);
    const std::string command = std::string(QUIRLZUG_SIM) + " --replay " + scratch + "/race.qzr --out " + run.folder +
                                " " + options + " 2>" + scratch + "/stderr.txt";
    const int raw = std::system(command.c_str());
    // std::system returns a wait status, not an exit code, so it has to be unpacked before it can
    // be compared with 0, 2, 5 or 6.
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.stderrText = fileContents(scratch + "/stderr.txt");
    return run;
}

// Worms count from 1: the loop steps to the worm-th opening brace after "worms", and the search
// stops at the next closing brace, so this works only while a worm's object holds no nested
// object. The value comes back as raw text up to a comma or brace, or as "?" when the field is
// absent.
std::string jsonField(const std::string& json, int worm, const std::string& name) {
    size_t at = json.find("\"worms\"");
    for (int w = 0; w < worm; ++w) at = json.find('{', at + 1);
    std::smatch match;
    // The match keeps iterators into this string, so it must be a named variable that outlives the
    // call to str().
    const std::string rest = json.substr(at, json.find('}', at) - at);
    return std::regex_search(rest, match, std::regex("\"" + name + "\": ([^,}]+)")) ? match[1].str() : "?";
}

// Two races with every kind of player key; the settings changed first, so
// that the reserves fill fast and the first race leaves gauge marks that the
// second starts from.
const std::string twoRaces =
    "2\n3\n1\\r\n8\nJ\xC3\xB6rg\\r\n1\n7\\r\n0\n"
    "1\n@1 s5w8\n@2 y\n@300 2\n@800 d4\n@1200 \\0H\n@1500 a6\n@3000 s\n@4000 \\x00\n@6000 \\e\n"
    "1\n@5 w\n@40 8\n@41 ys\n3\n";

TEST(ReplaySim, RecordedRacesComeBackPixelForPixel) {
    // The fixed seed makes the run repeatable, and --record is what leaves the .qzr files that are
    // replayed further down.
    const SimRun recorded = runSim(twoRaces, "", "--seed 77 --record");
    ASSERT_EQ(recorded.status, 0) << recorded.stderrText;
    const std::string first = recorded.file("race-1.qzr");
    const std::string second = recorded.file("race-2.qzr");
    EXPECT_NE(first.find("reserveRate = 1\n"), std::string::npos) << first;
    EXPECT_NE(first.find("turnStep = 7\n"), std::string::npos) << first;
    EXPECT_NE(first.find("playerName1 = J\xC3\xB6rg\n"), std::string::npos) << first;
    EXPECT_NE(first.find("seed = 77\n"), std::string::npos) << first;
    // The script gives y its own entry at @2, yet the recording holds it under @1 behind the other
    // four keys. A recording's key lines need not match the script's line for line.
    EXPECT_NE(first.find("@1 s5w8y\n"), std::string::npos) << first;
    EXPECT_NE(first.find("@1200 \\0H\n"), std::string::npos) << first;
    EXPECT_NE(first.find("@4000 \\x00\n"), std::string::npos) << first;
    EXPECT_NE(first.find("end passes=6000 by=escape winner=0 picture="), std::string::npos) << first;
    EXPECT_NE(second.find("by=crashes"), std::string::npos) << second;

    // The second race starts from the marks the first one left.
    const std::string json1 = recorded.file("race-1.json");
    // Rebuilds, from the first race's results, the two lines that the second replay must contain,
    // with the marks of worms 1 to 4 in order and one space between them.
    std::string boost = "lastBoostMark =";
    std::string brake = "lastBrakeMark =";
    bool moved = false;
    for (int w = 1; w <= 4; ++w) {
        boost += ' ';
        boost += jsonField(json1, w, "lastBoostMark");
        brake += ' ';
        brake += jsonField(json1, w, "lastBrakeMark");
        // Guards against an empty proof: if all marks were still 0, the second replay would match
        // even if nothing had been carried over.
        moved = moved || jsonField(json1, w, "lastBoostMark") != "0";
    }
    EXPECT_TRUE(moved) << json1;
    EXPECT_NE(second.find(boost + "\n"), std::string::npos) << boost << "\n" << second;
    EXPECT_NE(second.find(brake + "\n"), std::string::npos) << brake << "\n" << second;
    EXPECT_NE(first.find("lastBoostMark = 0 0 0 0\n"), std::string::npos);

    for (int race = 1; race <= 2; ++race) {
        // Each replay file holds a single race, so its outputs are named race-1 even when the text
        // came from race 2. That is why the names differ on the two sides of the comparisons.
        const ReplayRun replayed = runReplay(race == 1 ? first : second);
        ASSERT_EQ(replayed.status, 0) << replayed.stderrText;
        const std::string n = std::to_string(race);
        // The binary files are compared inside EXPECT_TRUE so that a mismatch does not print the
        // whole contents; the JSON is readable and goes through EXPECT_EQ.
        EXPECT_TRUE(replayed.file("race-1.pix") == recorded.file("race-" + n + ".pix")) << "race " << race;
        EXPECT_EQ(replayed.file("race-1.json"), recorded.file("race-" + n + ".json")) << "race " << race;
        EXPECT_TRUE(replayed.file("race-1.png") == recorded.file("race-" + n + ".png")) << "race " << race;
        EXPECT_FALSE(fs::exists(replayed.folder + "/screens.txt"));
    }
}

// A replay's seed is the full 64 bits the game drew.
TEST(ReplaySim, TheSeedIsKeptWhole) {
    // This seed needs 55 bits, more than a 32-bit integer or the 53-bit mantissa of a double can
    // hold, so a detour through either would change its digits.
    const SimRun recorded = runSim("1\n@900 \\e\n3\n", "", "--seed 18446744073709551 --record");
    ASSERT_EQ(recorded.status, 0) << recorded.stderrText;
    const std::string replay = recorded.file("race-1.qzr");
    EXPECT_NE(replay.find("seed = 18446744073709551\n"), std::string::npos) << replay;
    const ReplayRun replayed = runReplay(replay);
    ASSERT_EQ(replayed.status, 0) << replayed.stderrText;
    EXPECT_TRUE(replayed.file("race-1.pix") == recorded.file("race-1.pix"));
}

// One way to spoil a good replay. The edit is a plain function pointer, which works because the
// lambdas given for it capture nothing; why is a piece of the message that must appear on standard
// error.
struct Refusal {
    const char* name;
    std::string (*edit)(const std::string& replay);
    const char* why;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the bytes of the struct.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class RefusedReplay : public testing::TestWithParam<Refusal> {};

// One message naming the line at fault, status 2, no output folder at all.
TEST_P(RefusedReplay, WritesNothing) {
    const SimRun recorded = runSim("1\n@50 d\n@700 w\n@900 \\e\n3\n", "", "--seed 3 --record");
    ASSERT_EQ(recorded.status, 0) << recorded.stderrText;
    // A GIF is asked for as well, so that the refusal is checked for both kinds of output, those
    // in the --out folder and the one beside it.
    const ReplayRun run = runReplay(GetParam().edit(recorded.file("race-1.qzr")), "--gif OUT/race.gif");
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(std::regex_search(run.stderrText, std::regex("^quirlzug-sim: \\S+race\\.qzr line [0-9]+: ")))
        << run.stderrText;
    EXPECT_NE(run.stderrText.find(GetParam().why), std::string::npos) << run.stderrText;
    // A single newline means a single message: no second complaint and no progress text may follow
    // the first.
    EXPECT_EQ(std::count(run.stderrText.begin(), run.stderrText.end(), '\n'), 1) << run.stderrText;
    EXPECT_FALSE(fs::exists(run.folder + "/race-1.pix"));
    EXPECT_FALSE(fs::exists(run.folder + "/race-1.png"));
    // No GIF, and nothing under a temporary name beside it.
    for (const auto& entry : fs::directory_iterator(fs::path(run.folder).parent_path()))
        EXPECT_EQ(entry.path().extension() == ".gif" || entry.path().filename().string().find(".gif.") != std::string::npos,
                  false)
            << entry.path();
}

// Changes the first occurrence only. Text without a match comes back unchanged, so an edit that no
// longer fits the format leaves a valid replay, and the expected status 2 then fails visibly.
std::string replaced(const std::string& text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    return at == std::string::npos ? text : text.substr(0, at) + to + text.substr(at + from.size());
}

INSTANTIATE_TEST_SUITE_P(Replays, RefusedReplay, testing::Values(
    Refusal{"CutShort", [](const std::string& r) { return r.substr(0, r.find("@700")); }, "line 14: the file ends before the end line"},
    Refusal{"OtherVersion", [](const std::string& r) { return replaced(r, "quirlzug-replay 1", "quirlzug-replay 9"); }, "line 1: a replay of format version 9"},
    Refusal{"NotAReplay", [](const std::string&) { return std::string("1\n@100 d\n3\n"); }, "line 1: not a Quirlzug replay"},
    Refusal{"Nonsense", [](const std::string& r) { return replaced(r, "turnStep = 30", "turnStep = zero"); }, "line 2: turnStep must be"},
    // Races that do not end as their end line says.
    Refusal{"EscapeTakenOut", [](const std::string& r) { return replaced(r, "@900 \\e\n", ""); }, "line 15: the race goes on past pass 900"},
    Refusal{"OtherEnd", [](const std::string& r) { return replaced(r, "passes=900", "passes=901"); }, "line 16: the race ended after 900 passes by escape"},
    Refusal{"OtherSeed", [](const std::string& r) { return replaced(r, "seed = 3", "seed = 4"); }, "line 16: the race ended with another picture"}));

// The end line of a race cut short after `passes`: the keys after it taken out.
std::string cutShortAt(const std::string& replay, const std::string& passes, const std::string& by,
                       const std::string& picture) {
    // The callers stop at pass 600, so the keys at 700 and 900 both have to go. The old end line
    // is dropped with everything behind it, and picture must be empty or bring its own leading
    // space, since it is appended directly after winner=0.
    std::string text = replaced(replaced(replay, "@700 w\n", ""), "@900 \\e\n", "");
    text = text.substr(0, text.find("end passes="));
    return text + "end passes=" + passes + " by=" + by + " winner=0" + picture + "\n";
}

// 32-bit FNV-1a of the surface's colour codes, as the end line's picture.
std::string pictureOf(const std::string& pixels) {
    uint32_t hash = 2166136261u;
    // The cast to uint8_t keeps a char of 0x80 or above from being sign-extended into the upper
    // bits of the hash. The multiplication is meant to wrap at 32 bits, which unsigned arithmetic
    // guarantees.
    for (char colour : pixels) hash = (hash ^ uint8_t(colour)) * 16777619u;
    char text[16];
    // The padding keeps leading zeros, so the text is always eight digits long; those and the
    // terminator fit into the 16 bytes.
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}

// A race the game saved as it stood when it was ended (by=signal, by=display)
// runs to its last pass and stops there, with the picture of that moment: the
// outputs as of that pass, the ending in race-1.json, one line on standard
// error saying so, status 0. Cut short later than its race lasted, or with
// another picture, it is refused.
TEST(ReplaySim, ARaceCutShortStopsAfterItsLastPass) {
    const std::string keys = "1\n@50 d\n@700 w\n@900 \\e\n3\n";
    const SimRun recorded = runSim(keys, "", "--seed 3 --record");
    ASSERT_EQ(recorded.status, 0) << recorded.stderrText;
    // The reference for a race cut short: the same keys and seed, halted by the simulator after
    // 600 passes, which it reports with status 5. The keys at 700 and 900 have not been reached by
    // then, so leaving them in the script makes no difference.
    const SimRun stopped = runSim(keys, "", "--seed 3 --max-passes 600");
    ASSERT_EQ(stopped.status, 5) << stopped.stderrText;
    const std::string replay = recorded.file("race-1.qzr");
    const std::string picture = " picture=" + pictureOf(stopped.file("race-1.pix"));
    for (const char* by : {"signal", "display", "connection"}) {
        const ReplayRun run = runReplay(cutShortAt(replay, "600", by, picture), "--gif OUT/race.gif");
        ASSERT_EQ(run.status, 0) << run.stderrText;
        const std::string how = std::string(by) == "signal"    ? "the game was ended by a signal"
                                : std::string(by) == "display" ? "the game lost its display"
                                                               : "the network race lost the other machine";
        // regex_match has to cover the whole of standard error, so further output before or after
        // this line fails the test.
        EXPECT_TRUE(std::regex_match(run.stderrText, std::regex("quirlzug-sim: \\S+race\\.qzr: the race was cut short after pass 600: " + how + "\n")))
            << run.stderrText;
        EXPECT_TRUE(run.file("race-1.pix") == stopped.file("race-1.pix")) << by;
        EXPECT_NE(run.file("race-1.json").find("{\"passes\": 600, \"endedBy\": \"" + std::string(by) + "\", \"winner\": 0,"),
                  std::string::npos)
            << run.file("race-1.json");
        EXPECT_TRUE(fs::exists(fs::path(run.folder).parent_path() / "race.gif"));
    }
    // An end line without a picture is accepted too; the race then simply runs to the stated pass.
    const ReplayRun unpictured = runReplay(cutShortAt(replay, "600", "signal", ""));
    EXPECT_EQ(unpictured.status, 0) << unpictured.stderrText;
    EXPECT_TRUE(unpictured.file("race-1.pix") == stopped.file("race-1.pix"));

    // With both later keys removed the end line has moved from 16 to 14, the number this message
    // names.
    const ReplayRun otherPicture = runReplay(cutShortAt(replay, "600", "signal", " picture=01234567"));
    EXPECT_EQ(otherPicture.status, 2);
    EXPECT_NE(otherPicture.stderrText.find("line 14: the race ended with another picture"), std::string::npos)
        << otherPicture.stderrText;
    // Only the end line is altered here and the escape at pass 900 stays in. The race is over
    // before the claimed pass 1000, so there is no moment to stop at.
    const ReplayRun tooLate = runReplay(replaced(replaced(replay, "passes=900", "passes=1000"), "by=escape", "by=signal"));
    EXPECT_EQ(tooLate.status, 2);
    EXPECT_NE(tooLate.stderrText.find("the race ended after 900 passes by escape, winner 0, not after 1000 passes by signal"),
              std::string::npos)
        << tooLate.stderrText;
    EXPECT_FALSE(fs::exists(tooLate.folder + "/race-1.pix"));
}

TEST(ReplaySim, OptionsThatDoNotGoTogether) {
    for (const char* extra : {"--seed 4", "--keys /dev/null", "--record", "--gif-scale 2", "--gif OUT/a.gif --gif-scale 9",
                              "--gif OUT/a.gif --gif-passes 0"}) {
        // The replay text is empty and would be refused with status 2 as well. Only the word
        // "usage" shows that the options were turned down before the replay was judged.
        const ReplayRun run = runReplay("", extra);
        EXPECT_EQ(run.status, 2) << extra;
        EXPECT_NE(run.stderrText.find("usage"), std::string::npos) << extra << ": " << run.stderrText;
    }
}

// ---- The GIF

struct Gif {
    int width = 0, height = 0;
    struct Frame {
        // left and top are offsets within the whole picture, delay is in hundredths of a second,
        // and transparent is a palette index, or -1 when the frame has none.
        int left, top, width, height, delay, transparent;
        std::vector<uint8_t> pixels;
    };
    std::vector<Frame> frames;
    // Each entry is packed as 0xRRGGBB, the form in which it is compared with vgaPalette.
    std::vector<uint32_t> palette;
    bool loops = false;
};

Gif readGif(const std::string& path) {
    Gif gif;
    int error = 0;
    GifFileType* file = DGifOpenFileName(path.c_str(), &error);
    if (file == nullptr || DGifSlurp(file) != GIF_OK) {
        // ADD_FAILURE records the failure and carries on, since the ASSERT macros need a function
        // returning void. The caller gets a Gif without frames.
        ADD_FAILURE() << "cannot read " << path;
        if (file != nullptr) DGifCloseFile(file, &error);
        return gif;
    }
    gif.width = file->SWidth;
    gif.height = file->SHeight;
    for (int i = 0; file->SColorMap != nullptr && i < file->SColorMap->ColorCount; ++i) {
        const GifColorType& c = file->SColorMap->Colors[i];
        gif.palette.push_back(uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue);
    }
    for (int i = 0; i < file->ImageCount; ++i) {
        const SavedImage& image = file->SavedImages[i];
        GraphicsControlBlock control{};
        // giflib fills in delay 0 and transparent colour -1 when a frame carries no control block,
        // so the return value is not needed.
        DGifSavedExtensionToGCB(file, i, &control);
        Gif::Frame frame{image.ImageDesc.Left, image.ImageDesc.Top, image.ImageDesc.Width, image.ImageDesc.Height,
                         control.DelayTime, control.TransparentColor, {}};
        // Copies the indices, one byte a pixel, because DGifCloseFile frees the raster memory.
        frame.pixels.assign(image.RasterBits, image.RasterBits + size_t(frame.width) * size_t(frame.height));
        gif.frames.push_back(std::move(frame));
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            // The looping extension is recognised by its 11-byte application identifier; the
            // length is checked first so that memcmp stays within the block.
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0)
                gif.loops = true;
        }
    }
    DGifCloseFile(file, &error);
    return gif;
}

// The picture after frames 0 to `last`, as colour indices.
std::vector<uint8_t> composed(const Gif& gif, size_t last) {
    // 0xFF lies outside the sixteen colours compared with vgaPalette, so a pixel that no frame
    // paints cannot pass for a painted one. The argument last must be below the number of frames.
    std::vector<uint8_t> picture(size_t(gif.width) * size_t(gif.height), 0xFF);
    for (size_t f = 0; f <= last; ++f) {
        // Frames are laid over each other in order and nothing is cleared in between, so a later
        // frame wins wherever it has a visible pixel.
        const Gif::Frame& frame = gif.frames[f];
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                // Rows here are as wide as the frame, while the target rows are as wide as the
                // GIF. Pixel x=2, y=1 of a frame at left 10, top 20 in a 640 wide GIF goes to 21 *
                // 640 + 12 = 13452.
                const uint8_t index = frame.pixels[size_t(y) * size_t(frame.width) + size_t(x)];
                if (index != frame.transparent)
                    picture[size_t(frame.top + y) * size_t(gif.width) + size_t(frame.left + x)] = index;
            }
    }
    return picture;
}

// There is no escape key in this script: the race has to end by crashes, which the pattern in the
// first GIF test insists on.
const std::string gifRace = "1\n@1 s5\n@500 d\n@700 8\n@2000 a\n3\n";

std::string recordedRace() {
    const SimRun recorded = runSim(gifRace, "", "--seed 11 --record");
    // EXPECT instead of ASSERT, because this function returns a value.
    EXPECT_EQ(recorded.status, 0) << recorded.stderrText;
    return recorded.file("race-1.qzr");
}

TEST(ReplayGif, FramesAddUpToTheRaceAtTheGamesPace) {
    const std::string replay = recordedRace();
    std::smatch match;
    ASSERT_TRUE(std::regex_search(replay, match, std::regex("end passes=([0-9]+) by=crashes")));
    const long passes = std::stol(match[1].str());
    const ReplayRun run = runReplay(replay, "--gif OUT/race.gif");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(run.stderrText, "");  // no terminal, no progress bar
    const Gif gif = readGif(fs::path(run.folder).parent_path() / "race.gif");
    ASSERT_GT(gif.frames.size(), 2u);
    EXPECT_EQ(gif.width, 640);
    EXPECT_EQ(gif.height, 480);
    EXPECT_TRUE(gif.loops);
    // The order counts as well as the colours: surface codes are compared directly with GIF
    // indices below, so index i has to mean colour i.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(gif.palette.at(size_t(i)) & 0xFFFFFF, vgaPalette[i]) << i;

    // The first frame is the whole start; the others only what changed, and smaller.
    EXPECT_EQ(gif.frames[0].width * gif.frames[0].height, 640 * 480);
    size_t smaller = 0;
    long total = 0;
    for (size_t f = 0; f < gif.frames.size(); ++f) {
        const Gif::Frame& frame = gif.frames[f];
        // ASSERT, because composed() uses these numbers to write into its picture without checking
        // them.
        ASSERT_LE(frame.left + frame.width, 640);
        ASSERT_LE(frame.top + frame.height, 480);
        // Adds 1 for a frame of less than 294400 pixels, that is, smaller than the full picture by
        // more than 20 rows. More than half of the frames must be that small.
        if (f > 0) smaller += frame.width * frame.height < 640 * 460;
        if (f + 1 < gif.frames.size()) {
            EXPECT_GE(frame.delay, 2) << f;
            // The first frame holds the start for 100 hundredths and may then run up to 4 more,
            // like any other frame; the last one is left out because it carries the long hold at
            // the end.
            EXPECT_LE(frame.delay, f == 0 ? 104 : 4) << f;
        }
        // Delays are whole hundredths, so rounding each frame by itself could drift over a long
        // race. The sum catches that: a race of 3000 passes must come to 100 + 100 + 2000 = 2200.
        total += frame.delay;
    }
    EXPECT_GT(smaller, gif.frames.size() / 2);
    // A second at the start, 3000 passes a second, twenty seconds at the end.
    EXPECT_EQ(total, std::lround(100 + double(passes) / 30.0) + 2000);
    EXPECT_EQ(gif.frames.back().delay >= 2000, true);

    // The last picture is the race's last surface.
    const std::vector<uint8_t> last = composed(gif, gif.frames.size() - 1);
    const std::string pix = run.file("race-1.pix");
    ASSERT_EQ(pix.size(), last.size());
    EXPECT_TRUE(std::equal(last.begin(), last.end(), pix.begin(), [](uint8_t a, char b) { return a == uint8_t(b); }));

    // What shows from the moment of pass 1001 on is the surface after 1000
    // passes, as the race stopped there has it.
    const SimRun stopped = runSim(gifRace, "", "--seed 11 --max-passes 1000");
    ASSERT_EQ(stopped.status, 5);
    // 1000 passes at 30 per hundredth of a second are 33.3, so the moment is 133.
    const long moment = std::lround(100 + 1000 / 30.0);
    size_t frame = 0;
    // start is the time at which the next frame appears. The loop moves on while that is not later
    // than the moment; with delays of 103, 3 and 4, frame 1 appears at 103 and frame 2 at 106. It
    // ends on the frame showing at the moment, or on the last one.
    for (long start = gif.frames[0].delay; frame + 1 < gif.frames.size() && start <= moment;
         start += gif.frames[++frame].delay) {
    }
    const std::vector<uint8_t> then = composed(gif, frame);
    const std::string stoppedPix = stopped.file("race-1.pix");
    EXPECT_TRUE(std::equal(then.begin(), then.end(), stoppedPix.begin(), [](uint8_t a, char b) { return a == uint8_t(b); }));
}

TEST(ReplayGif, FramesOfOtherLengthsAndScales) {
    const std::string replay = recordedRace();
    const ReplayRun run = runReplay(replay, "--gif OUT/big.gif --gif-scale 2 --gif-passes 1000");
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const Gif gif = readGif(fs::path(run.folder).parent_path() / "big.gif");
    ASSERT_GT(gif.frames.size(), 2u);
    EXPECT_EQ(gif.width, 1280);
    EXPECT_EQ(gif.height, 960);
    // The frame before the last one ends with the race, within 1000 passes.
    for (size_t f = 1; f + 2 < gif.frames.size(); ++f) {
        // 1000 passes last 33.3 hundredths, so whole delays alternate between 33 and 34. The first
        // frame and the last two are left out, as their times include the holds or a shorter rest
        // of the race.
        EXPECT_GE(gif.frames[f].delay, 33) << f;
        EXPECT_LE(gif.frames[f].delay, 34) << f;
        // At scale 2 each surface pixel is a 2 by 2 block, so a changed area must begin and end on
        // even coordinates.
        EXPECT_EQ(gif.frames[f].left % 2 + gif.frames[f].top % 2 + gif.frames[f].width % 2 + gif.frames[f].height % 2, 0);
    }
    const std::vector<uint8_t> last = composed(gif, gif.frames.size() - 1);
    const std::string pix = run.file("race-1.pix");
    for (int y = 0; y < 960; ++y)
        for (int x = 0; x < 1280; ++x)
            ASSERT_EQ(last[size_t(y) * 1280 + size_t(x)], uint8_t(pix[size_t(y / 2) * 640 + size_t(x / 2)])) << x << "," << y;

    // One frame a pass: frames closer than 2 centiseconds join.
    const ReplayRun every = runReplay(replay, "--gif OUT/every.gif --gif-passes 1");
    ASSERT_EQ(every.status, 0) << every.stderrText;
    const Gif fine = readGif(fs::path(every.folder).parent_path() / "every.gif");
    // A pass lasts a thirtieth of a hundredth, so about 60 passes have to share a frame before it
    // reaches 2. The comparison below shows that joining them loses nothing of the final surface.
    for (size_t f = 0; f + 1 < fine.frames.size(); ++f) ASSERT_GE(fine.frames[f].delay, 2) << f;
    const std::vector<uint8_t> fineLast = composed(fine, fine.frames.size() - 1);
    EXPECT_TRUE(std::equal(fineLast.begin(), fineLast.end(), pix.begin(), [](uint8_t a, char b) { return a == uint8_t(b); }));
}

// The GIF never replaces what is not a regular file: a symlink and a FIFO are
// written into and stay; a temporary left by a run that was cut short goes.
TEST(ReplayGif, WrittenIntoASymlinkOrAFifo) {
    const std::string replay = recordedRace();
    const ReplayRun plain = runReplay(replay, "--gif OUT/plain.gif");
    ASSERT_EQ(plain.status, 0) << plain.stderrText;
    const std::string scratch = fs::path(plain.folder).parent_path();
    std::ifstream in(scratch + "/plain.gif", std::ios::binary);
    const std::string gif((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Every later comparison is against these bytes, so an empty or tiny file must not serve as
    // the standard.
    ASSERT_GT(gif.size(), 1000u);
    const auto contents = [](const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    };
    // Runs the simulator again on the replay that runReplay left in scratch. The shell saves its
    // status, then waits for a background command started by before, so a reader has finished
    // writing its copy by the time the status is returned.
    const auto simOn = [&](const std::string& gifPath, const std::string& before = "") {
        const std::string command = before + std::string(QUIRLZUG_SIM) + " --replay " + scratch + "/race.qzr --out " +
                                    scratch + "/out --gif " + gifPath + " 2>" + scratch + "/err.txt; status=$?; wait; exit $status";
        const int raw = std::system(command.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    };

    // The target is a relative name that does not exist yet: writing through the link has to
    // create target.gif in the scratch folder and leave the link itself in place.
    fs::create_symlink("target.gif", scratch + "/link.gif");
    std::ofstream(scratch + "/link.gif.tmp") << "cut short";
    EXPECT_EQ(simOn(scratch + "/link.gif"), 0) << contents(scratch + "/err.txt");
    EXPECT_TRUE(fs::is_symlink(scratch + "/link.gif"));
    EXPECT_TRUE(contents(scratch + "/target.gif") == gif);

    ASSERT_EQ(mkfifo((scratch + "/fifo.gif").c_str(), 0600), 0);
    // Opening a FIFO for writing blocks until someone reads, so cat is started in the background
    // first. The timeout ends the reader after 60 seconds if no data ever comes.
    EXPECT_EQ(simOn(scratch + "/fifo.gif", "timeout 60 cat " + scratch + "/fifo.gif > " + scratch + "/piped.gif & "), 0)
        << contents(scratch + "/err.txt");
    EXPECT_TRUE(fs::is_fifo(scratch + "/fifo.gif"));
    EXPECT_TRUE(contents(scratch + "/piped.gif") == gif);

    std::ofstream(scratch + "/again.gif.tmp") << "cut short";
    EXPECT_EQ(simOn(scratch + "/again.gif"), 0) << contents(scratch + "/err.txt");
    EXPECT_TRUE(contents(scratch + "/again.gif") == gif);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    // The exact list proves that both planted .tmp files are gone and that no other temporary name
    // was left behind.
    EXPECT_EQ(names, (std::vector<std::string>{"again.gif", "err.txt", "fifo.gif", "link.gif", "out", "piped.gif",
                                               "plain.gif", "race.qzr", "stderr.txt", "target.gif"}));
    fs::remove_all(scratch);
}

TEST(ReplayGif, AFileThatCannotBeWritten) {
    const ReplayRun run = runReplay(recordedRace(), "--gif OUT/no/such/folder/race.gif");
    // Status 6 stands for output that cannot be written, apart from the 2 of a refused replay or
    // bad options. The message gives the full path and the system's reason.
    EXPECT_EQ(run.status, 6);
    EXPECT_NE(run.stderrText.find("cannot write " + fs::path(run.folder).parent_path().string() +
                                  "/no/such/folder/race.gif: No such file or directory"),
              std::string::npos)
        << run.stderrText;
}

}  // namespace
