// Text on the graphics surface: the stroked triplex font, its composed
// letters, the built-in 8 x 8 font and the fallback to it when the font file
// cannot be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/builtin_font.h"
#include "platform/graphics.h"
#include "platform/stroke_font.h"
#include "race/arena.h"

namespace {

// The bounds are inclusive, so rows 100 to 107 give a height of 8. With nothing lit, count is 0
// and the bounds keep their starting values, so they mean something only when count is above 0.
struct Extent {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    int count = 0;  // lit pixels
    int height() const { return bottom - top + 1; }
    int width() const { return right - left + 1; }
};

Extent litExtent() {
    Extent e;
    for (int y = 0; y < screenHeight; ++y) {
        for (int x = 0; x < screenWidth; ++x) {
            if (surface.pixels[y][x] == 0) continue;
            e.left = std::min(e.left, x);
            e.right = std::max(e.right, x);
            e.top = std::min(e.top, y);
            e.bottom = std::max(e.bottom, y);
            ++e.count;
        }
    }
    return e;
}

// Flattens the surface row by row, so index i lies in row i / screenWidth. The accent tests use
// this to find the height of a pixel.
std::vector<uint8_t> screenCopy() {
    const auto* first = &surface.pixels[0][0];
    return {first, first + sizeof surface.pixels};
}

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The name is the same on every run, so each test removes its file when it is done.
std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("quirlzug-font-test-" + name)).string();
}

// An open screen with fake platform hooks; the font file back at its default afterwards.
class FontTest : public ::testing::Test {
protected:
    // The hooks and the font path are set before the screen opens, because the result of loading a
    // font lasts until the next initgraph.
    void SetUp() override {
        saved = platform;
        platform = nullBackend;
        setStrokeFontPath(nullptr);
        open();
    }
    // The screen is closed while the fake hooks are still in place; only then does the saved
    // backend return.
    void TearDown() override {
        if (surface.open) closegraph();
        setStrokeFontPath(nullptr);
        platform = saved;
    }
    static void open() {
        int driver = DETECT, mode = 0;
        initgraph(driver, mode, "");
        setgraphmode(mode);
    }
    // A changed font path takes effect only after this, so tests call it right after
    // setStrokeFontPath.
    static void reopen() {
        closegraph();
        open();
    }
    // The extent of `text` drawn alone in white on a black screen.
    static Extent drawn(int font, int size, int x, int y, std::string_view text) {
        // Setting the mode blanks the screen, so the extent belongs to this text alone. The
        // picture stays up afterwards for screenCopy.
        setgraphmode(VGAHI);
        settextstyle(font, HORIZ_DIR, size);
        setcolor(15);
        outtextxy(x, y, text);
        return litExtent();
    }
    PlatformBackend saved{};
};

// If this fails, the size and shape tests below fail too, since text then comes in the built-in
// font.
TEST_F(FontTest, InstalledFontLoads) { EXPECT_TRUE(loadStrokeFont()); }

TEST_F(FontTest, CrashFitsItsBoxForEveryWorm) {
    for (int i = 1; i <= 4; ++i) {
        const Extent e = drawn(TRIPLEX_FONT, 2, crashTextX(i), crashTextY, "Crash!");
        EXPECT_GE(e.left, slotLeft(i)) << "worm " << i;
        EXPECT_LE(e.right, slotRight(i)) << "worm " << i;
        EXPECT_GE(e.top, 0) << "worm " << i;
        EXPECT_LE(e.bottom, 18) << "worm " << i;
        // Both lower limits lie above what the 8 x 8 fallback could reach, 8 rows and 6 * 8 = 48
        // columns, so the test cannot pass with the wrong font.
        EXPECT_GE(e.height(), 11) << "worm " << i;  // readable, not cut to a sliver
        EXPECT_GE(e.width(), 50) << "worm " << i;
    }
}

TEST_F(FontTest, CapitalsAreAboutTwelvePixelsTallAtSizeTwoAndTwiceThatAtFour) {
    for (const char* capital : {"H", "E", "I", "T", "L", "N"}) {
        const Extent two = drawn(TRIPLEX_FONT, 2, 100, 100, capital);
        EXPECT_GE(two.height(), 11) << capital;
        EXPECT_LE(two.height(), 13) << capital;
        const Extent four = drawn(TRIPLEX_FONT, 4, 100, 100, capital);
        // Each edge is rounded to a pixel at either size, hence the slack: a letter 12 high at
        // size 2 may be 22 to 26 high at size 4.
        EXPECT_NEAR(four.height(), 2 * two.height(), 2) << capital;
        EXPECT_NEAR(four.width(), 2 * two.width(), 2) << capital;
    }
}

TEST_F(FontTest, TextAtSizeFourLiesWithinSixtyFourRowsBelowItsPoint) {
    // The literals are split after \xE1 because a hex escape would otherwise swallow the following
    // e.
    std::vector<std::string> texts = {"Spieler 1", "Computer 2", "\x8E\xE1", "J\x81rgen Gr\x94\xE1" "e \x82", "gjpqy|{}()[]"};
    for (int code = 32; code < 256; ++code) texts.push_back(std::string(1, char(code)));
    for (const std::string& text : texts) {
        const Extent e = drawn(TRIPLEX_FONT, 4, 20, 200, text);
        // Spaces and codes without a glyph light nothing and have no bounds to check.
        if (e.count == 0) continue;
        EXPECT_GE(e.top, 200) << text;
        EXPECT_LE(e.bottom, 263) << text;
        EXPECT_GE(e.left, 20) << text;
    }
}

TEST_F(FontTest, TextWidthScalesWithoutDrift) {
    // Sixty narrow letters: rounding each letter's advance on its own would
    // put the last one many pixels off at one of the sizes.
    const std::string text(60, 'i');
    // Half a pixel lost on each of sixty letters would add up to 30, far beyond the 4 allowed
    // here.
    const Extent one = drawn(TRIPLEX_FONT, 1, 0, 0, text);
    const Extent three = drawn(TRIPLEX_FONT, 3, 0, 0, text);
    EXPECT_NEAR(three.right, 3 * one.right, 4);
    EXPECT_NEAR(strokeTextWidth(text, 3), 3 * strokeTextWidth(text, 1), 2);
    EXPECT_NEAR(strokeTextWidth(text, 4), 2 * strokeTextWidth(text, 2), 1);
}

struct Accented {
    uint8_t code;
    char base;
    bool markBelow;
};

void PrintTo(const Accented& c, std::ostream* os) { *os << "code" << int(c.code) << c.base; }

class ComposedLetterTest : public FontTest, public ::testing::WithParamInterface<Accented> {};

// Both letters are drawn at the same point, so their pictures can be compared pixel by pixel:
// whatever is lit only in the second one belongs to the mark.
TEST_P(ComposedLetterTest, IsTheBaseLetterWithAMarkClearOfIt) {
    const Accented& c = GetParam();
    const Extent letter = drawn(TRIPLEX_FONT, 4, 100, 100, std::string(1, c.base));
    const std::vector<uint8_t> plain = screenCopy();
    const Extent composed = drawn(TRIPLEX_FONT, 4, 100, 100, std::string(1, char(c.code)));
    const std::vector<uint8_t> marked = screenCopy();
    int extra = 0;
    for (size_t i = 0; i < plain.size(); ++i) {
        EXPECT_FALSE(plain[i] != 0 && marked[i] == 0) << "the letter lost a pixel";
        if (marked[i] == 0 || plain[i] != 0) continue;
        ++extra;
        const int y = int(i) / screenWidth;
        if (c.markBelow) {
            // A mark below may join the letter, so it can begin within its last three rows.
            EXPECT_GT(y, letter.bottom - 3);
        } else {
            // With the letter's top at row 110 the mark must end at row 108 or higher, which
            // leaves row 109 blank.
            EXPECT_LT(y, letter.top - 1);
        }
    }
    EXPECT_GE(extra, 6);
    // An accent must not shift the text after it, so the advance is that of the base letter.
    EXPECT_EQ(strokeTextWidth(std::string(1, char(c.code)), 4), strokeTextWidth(std::string(1, c.base), 4));
    EXPECT_GE(composed.left, letter.left - 2);
    EXPECT_LE(composed.right, letter.right + 2);
}

// The accented forms of i are absent because they drop the dot and so break the rule that no pixel
// of the base letter is lost. They have their own test below.
INSTANTIATE_TEST_SUITE_P(
    CodePage437, ComposedLetterTest,
    ::testing::Values(Accented{0x84, 'a', false}, Accented{0x94, 'o', false}, Accented{0x81, 'u', false},
                      Accented{0x8E, 'A', false}, Accented{0x99, 'O', false}, Accented{0x9A, 'U', false},
                      Accented{0x82, 'e', false}, Accented{0x8A, 'e', false}, Accented{0x88, 'e', false},
                      Accented{0x90, 'E', false}, Accented{0x86, 'a', false}, Accented{0xA4, 'n', false},
                      Accented{0xA5, 'N', false}, Accented{0x98, 'y', false}, Accented{0x87, 'c', true},
                      Accented{0x80, 'C', true}));

TEST_F(FontTest, DottedLettersLoseTheirDotUnderAnAccent) {
    const Extent plain = drawn(TRIPLEX_FONT, 4, 100, 100, "i");
    const std::vector<uint8_t> dotted = screenCopy();
    const Extent diaeresis = drawn(TRIPLEX_FONT, 4, 100, 100, "\x8B");
    const std::vector<uint8_t> marked = screenCopy();
    int dotPixels = 0, dotPixelsLeft = 0;
    for (size_t i = 0; i < dotted.size(); ++i) {
        // Only the top five rows of the plain i are looked at, which hold its dot; the stem is
        // left out.
        if (dotted[i] == 0 || int(i) / screenWidth > plain.top + 4) continue;
        ++dotPixels;
        dotPixelsLeft += marked[i] != 0;
    }
    EXPECT_GT(dotPixels, 4);
    EXPECT_EQ(dotPixelsLeft, 0);  // ï: two dots beside where the dot was
    EXPECT_LE(diaeresis.top, plain.top + 2);
    // These marks may cross the place of the dot, so the test asks only that the picture differs
    // from a plain i and that the mark reaches about as high as the dot.
    for (char code : {'\x8C', '\x8D', '\xA1'}) {  // î, ì, í
        const Extent accented = drawn(TRIPLEX_FONT, 4, 100, 100, std::string(1, code));
        EXPECT_NE(screenCopy(), dotted) << int(uint8_t(code));
        EXPECT_LE(accented.top, plain.top + 2) << int(uint8_t(code));
    }
}

TEST_F(FontTest, EveryGlyphStaysWithinItsAdvance) {
    // The font file's J comes with no width; it must not run into its neighbour.
    for (int code = 33; code < 256; ++code) {
        const std::string text(1, char(code));
        const Extent e = drawn(TRIPLEX_FONT, 4, 100, 100, text);
        if (e.count == 0) continue;
        EXPECT_GE(e.left, 100) << code;
        EXPECT_LE(e.right, 100 + strokeTextWidth(text, 4)) << code;
    }
}

TEST_F(FontTest, SharpSIsATallLetterOfItsOwn) {
    const Extent s = drawn(TRIPLEX_FONT, 4, 100, 100, "s");
    const Extent sharp = drawn(TRIPLEX_FONT, 4, 100, 100, "\xE1");
    const std::vector<uint8_t> sharpPixels = screenCopy();
    const Extent b = drawn(TRIPLEX_FONT, 4, 100, 100, "B");
    // B was drawn last, so this compares its picture with that of the sharp s and shows that the
    // one does not stand in for the other.
    EXPECT_NE(screenCopy(), sharpPixels);
    EXPECT_LT(sharp.top, s.top - 6);  // rises to the height of the capitals
    EXPECT_NEAR(sharp.top, b.top, 2);
    EXPECT_NEAR(sharp.bottom, s.bottom, 1);  // sits on the baseline
    EXPECT_GT(sharp.count, s.count);
}

TEST_F(FontTest, CharacterWithoutGlyphIsSkippedWithTheWidthOfASpace) {
    drawn(TRIPLEX_FONT, 2, 50, 50, "A B");
    const std::vector<uint8_t> spaced = screenCopy();
    // The literal is split because B is a hex digit and would be read as part of the escape.
    drawn(TRIPLEX_FONT, 2, 50, 50, "A\xB0" "B");
    EXPECT_EQ(screenCopy(), spaced);
}

TEST_F(FontTest, GlyphRecordsRunningOverSeveralLinesReadTheSame) {
    // The font file rewritten with every record wrapped at 72 columns.
    std::istringstream original(readFile(installedStrokeFontPath()));
    std::string wrapped, line;
    while (std::getline(original, line)) {
        // A line of 200 characters becomes pieces of 72, 72 and 56. getline drops the line end, so
        // each piece gets its own; shorter lines stay whole.
        for (size_t at = 0; at < line.size(); at += 72) wrapped += line.substr(at, 72) + "\n";
    }
    const std::string path = tempPath("wrapped.jhf");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // font is read.
    std::ofstream(path, std::ios::binary) << wrapped;
    const std::string sample = "Quirlzug 360 J\x81rgen Gr\x94\xE1" "e";

    drawn(TRIPLEX_FONT, 4, 10, 100, sample);
    const std::vector<uint8_t> fromOriginal = screenCopy();
    setStrokeFontPath(path.c_str());
    reopen();
    drawn(TRIPLEX_FONT, 4, 10, 100, sample);
    // Without this check the pictures could also match because both came out in the fallback font.
    EXPECT_TRUE(strokeFontLoaded());
    EXPECT_EQ(screenCopy(), fromOriginal);
    std::filesystem::remove(path);
}

struct BadFontFile {
    const char* name;
    std::string contents;  // nothing written when empty and named "missing"
};

void PrintTo(const BadFontFile& c, std::ostream* os) { *os << c.name; }

class FallbackTest : public FontTest, public ::testing::WithParamInterface<BadFontFile> {};

TEST_P(FallbackTest, TextComesInTheBuiltInFontAtSizeOne) {
    const BadFontFile& bad = GetParam();
    const std::string path = tempPath(std::string(bad.name) + ".jhf");
    // Clears what an earlier run may have left, which the "missing" case depends on.
    std::filesystem::remove(path);
    if (std::string(bad.name) != "missing") std::ofstream(path, std::ios::binary) << bad.contents;
    setStrokeFontPath(path.c_str());
    reopen();

    // Size 4 is asked for, yet the fallback draws at size 1: six cells of 8 pixels fill columns 57
    // to 104 and rows 100 to 107.
    const Extent e = drawn(TRIPLEX_FONT, 4, 57, 100, "Crash!");
    // Asked only after drawing, so the text output has already had its chance to load the font.
    EXPECT_FALSE(strokeFontLoaded());
    EXPECT_GE(e.top, 100);
    EXPECT_LE(e.bottom, 107);  // 8 pixels tall
    EXPECT_GE(e.left, 57);
    EXPECT_LE(e.right, 57 + 6 * 8 - 1);
    const std::vector<uint8_t> fallback = screenCopy();
    drawn(DEFAULT_FONT, 1, 57, 100, "Crash!");
    EXPECT_EQ(screenCopy(), fallback);
    std::filesystem::remove(path);
}

// The names become part of the test names and of the temporary file names, so they must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, FallbackTest,
    ::testing::Values(BadFontFile{"missing", ""}, BadFontFile{"empty", ""},
                      BadFontFile{"truncated", readFile(installedStrokeFontPath()).substr(0, 1000)},
                      BadFontFile{"garbage", "this is not a font\n"},
                      BadFontFile{"badCount", " 3199 xxJZ\n"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(FontTest, FontFileIsReadAgainAfterTheNextInitgraph) {
    setStrokeFontPath("/nonexistent/rowmant.jhf");
    reopen();
    EXPECT_LE(drawn(TRIPLEX_FONT, 4, 10, 10, "Crash!").height(), 8);
    setStrokeFontPath(nullptr);
    // The path is good again, but the failed load still counts until the screen is reopened.
    EXPECT_LE(drawn(TRIPLEX_FONT, 4, 10, 10, "Crash!").height(), 8);  // not before the next race
    reopen();
    EXPECT_GT(drawn(TRIPLEX_FONT, 4, 10, 10, "Crash!").height(), 20);
}

TEST_F(FontTest, DefaultFontScalesItsEightByEightCells) {
    const Extent one = drawn(DEFAULT_FONT, 1, 0, 0, "HH");
    const Extent three = drawn(DEFAULT_FONT, 3, 0, 0, "HH");
    EXPECT_LE(one.bottom, 7);
    EXPECT_EQ(three.top, 3 * one.top);
    // Each pixel becomes a 3 x 3 block: row r fills rows 3r to 3r + 2, which explains the + 2 here
    // and the factor 9 in the count.
    EXPECT_EQ(three.bottom, 3 * one.bottom + 2);
    EXPECT_EQ(three.left, 3 * one.left);
    EXPECT_EQ(three.right, 3 * one.right + 2);
    EXPECT_EQ(three.count, 9 * one.count);
}

TEST(BuiltinFont, HasADistinctGlyphForEveryPrintableCharacter) {
    std::vector<std::vector<uint8_t>> seen;
    std::vector<int> codes;
    for (int code = 32; code < 127; ++code) codes.push_back(code);
    // Accented codes are optional here and join only if they have a glyph; printable ASCII and ß
    // are required.
    for (int code = 128; code <= 165; ++code)
        if (builtinGlyphDefined(uint8_t(code))) codes.push_back(code);
    codes.push_back(225);  // ß
    for (int code : codes) {
        ASSERT_TRUE(builtinGlyphDefined(uint8_t(code))) << code;
        const uint8_t* rows = builtinGlyph(uint8_t(code));
        std::vector<uint8_t> glyph(rows, rows + builtinGlyphSize);
        const bool blank = std::all_of(glyph.begin(), glyph.end(), [](uint8_t r) { return r == 0; });
        // Only the space may be blank, so an empty entry for any other character is caught.
        EXPECT_EQ(blank, code == ' ') << code;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), glyph), 0) << "glyph " << code << " repeats another";
        seen.push_back(glyph);
    }
    // The loop above would pass over a missing umlaut in silence, so these six are demanded by
    // name.
    for (int code : {0x84, 0x94, 0x81, 0x8E, 0x99, 0x9A}) EXPECT_TRUE(builtinGlyphDefined(uint8_t(code)));  // äöüÄÖÜ
}

}  // namespace
