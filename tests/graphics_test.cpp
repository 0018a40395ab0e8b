// The graphics surface: lines, bars, clipping, the colour store, the drawing
// defaults and the error when the screen could not be opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "platform/text_screen.h"

namespace {

using Pixel = std::pair<int, int>;  // x, y
using PixelSet = std::set<Pixel>;

// Thrown by the fake exitProgram, so a graphics call that ends the program unwinds to the test
// instead, carrying the status it asked for.
struct ProgramExit {
    int status;
};

// The fakes' lambdas capture nothing, so they count in globals, which SetUp resets before each
// test.
int windowsOpened = 0;
int windowsClosed = 0;
// What the fake openWindow returns. Set to false, it makes initgraph leave the surface closed.
bool windowOpens = true;

// A platform record of small fakes: no terminal, no window, an exit that throws.
PlatformBackend fakePlatform() {
    PlatformBackend fake{};
    fake.showText = [] {};
    fake.ringBell = [] {};
    // The count goes up before the answer is given, so a refused opening is counted too.
    fake.openWindow = [] {
        ++windowsOpened;
        return windowOpens;
    };
    fake.closeWindow = [] { ++windowsClosed; };
    // Throwing keeps control from returning into the graphics call that reported the error, as a
    // real exit would.
    fake.exitProgram = [](int status) { throw ProgramExit{status}; };
    return fake;
}

// Collects the pixels whose colour is not 0, straight from the surface, so anything drawn in black
// goes unnoticed. The set sorts by x and then y: its first element is the topmost pixel of the
// leftmost lit column.
PixelSet litPixels() {
    PixelSet lit;
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x)
            if (surface.pixels[y][x] != 0) lit.insert({x, y});
    return lit;
}

// An open screen, black, with the default drawing state.
class GraphicsTest : public ::testing::Test {
protected:
    // The fakes must be in place before initgraph, which opens its window through them. The
    // counters are zeroed before that too, so a test starts with one window counted as opened. The
    // surface is global and outlives a test; setgraphmode blackens what the last one drew.
    void SetUp() override {
        saved = platform;
        platform = fakePlatform();
        windowOpens = true;
        windowsOpened = windowsClosed = 0;
        int driver = DETECT, mode = 0;
        initgraph(driver, mode, "");
        setgraphmode(mode);
    }
    // A test may leave the surface closed, and closegraph would then report an error and throw
    // through the fake exit. The real platform goes back last, so that the closing still reaches
    // the fake window.
    void TearDown() override {
        if (surface.open) closegraph();
        platform = saved;
    }
    PlatformBackend saved{};
};

// ---- line ----

struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    PixelSet expected;
};

// GoogleTest finds this by its name and prints the case's name in messages instead of the struct's
// bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class LineTest : public GraphicsTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTest, DrawsBothEndsAndEveryPixelBetweenEitherWayRound) {
    const LineCase& c = GetParam();
    setcolor(12);
    line(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(litPixels(), c.expected);
    for (const Pixel& p : c.expected) EXPECT_EQ(getpixel(p.first, p.second), 12);

    // Without clearing, the first line's pixels would stay lit and hide any that the reversed line
    // misses. Clearing also resets the drawing colour, so it is set again.
    setgraphmode(VGAHI);
    setcolor(12);
    line(c.x2, c.y2, c.x1, c.y1);
    EXPECT_EQ(litPixels(), c.expected) << "reversed";
}

// The sloping cases rise or fall one pixel in three, so the exact position never lies halfway
// between two pixels. In "shallow", x = 1 gives y = 0.33, drawn at 0, and x = 2 gives 0.67, drawn
// at 1. The steep cases do the same with x and y exchanged.
INSTANTIATE_TEST_SUITE_P(
    Slopes, LineTest,
    ::testing::Values(
        LineCase{"point", 5, 5, 5, 5, {{5, 5}}},
        LineCase{"horizontal", 2, 5, 6, 5, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}}},
        LineCase{"vertical", 3, 1, 3, 4, {{3, 1}, {3, 2}, {3, 3}, {3, 4}}},
        LineCase{"diagonal", 1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        LineCase{"antidiagonal", 1, 4, 4, 1, {{1, 4}, {2, 3}, {3, 2}, {4, 1}}},
        LineCase{"shallow", 0, 0, 6, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}, {6, 2}}},
        LineCase{"shallowFalling", 0, 2, 6, 0, {{0, 2}, {1, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 0}, {6, 0}}},
        LineCase{"steep", 0, 0, 2, 6, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 5}, {2, 6}}},
        LineCase{"steepLeaning", 2, 0, 0, 6, {{2, 0}, {2, 1}, {1, 2}, {1, 3}, {1, 4}, {0, 5}, {0, 6}}},
        LineCase{"gaugeColumn", 70, 11, 70, 16, {{70, 11}, {70, 12}, {70, 13}, {70, 14}, {70, 15}, {70, 16}}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(GraphicsTest, LineClippedAtTheEdgeKeepsItsPixels) {
    // The part of a line on the screen is the same as that part of the whole
    // line drawn further in: clipping does not bend it.
    const int x1 = -50, y1 = -20, x2 = 100, y2 = 40, shift = 100;
    // Moved by 100, the line runs from (50, 80) to (200, 140), wholly on the screen. It passes
    // through (100, 100), which is the screen's corner (0, 0) once moved back.
    line(x1 + shift, y1 + shift, x2 + shift, y2 + shift);
    PixelSet expected;
    // Keeps the pixels that are still on the screen after moving back. The right and bottom edges
    // need no test, as the line ends at (100, 40).
    for (const Pixel& p : litPixels())
        if (p.first >= shift && p.second >= shift) expected.insert({p.first - shift, p.second - shift});
    setgraphmode(VGAHI);
    line(x1, y1, x2, y2);
    EXPECT_EQ(litPixels(), expected);
}

TEST_F(GraphicsTest, LineBetweenFarOffEndPointsDrawsOnlyWhatIsOnScreen) {
    // The ends are 3,000,000,000 apart, more than a 32-bit int holds, so their difference has to
    // be worked out in a wider type.
    line(-1000000000, 240, 2000000000, 240);
    PixelSet row;
    for (int x = 0; x < screenWidth; ++x) row.insert({x, 240});
    EXPECT_EQ(litPixels(), row);

    setgraphmode(VGAHI);
    // Both coordinates run over the whole int range, so x equals y all along, and the visible part
    // ends at (479, 479), on the bottom row.
    line(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    PixelSet diagonal;
    for (int i = 0; i < screenHeight; ++i) diagonal.insert({i, i});
    EXPECT_EQ(litPixels(), diagonal);

    setgraphmode(VGAHI);
    // Both lines share rows with the screen but miss it sideways: one stands far to the left, the
    // other starts at x = 700, past the last column, 639.
    line(INT_MIN, 0, INT_MIN, 479);
    line(700, -5, 900, 600);
    EXPECT_TRUE(litPixels().empty());
}

// ---- bar ----

TEST_F(GraphicsTest, BarFillsItsRectangleCornersIncludedInEitherCornerOrder) {
    setfillstyle(SOLID_FILL, 4);
    const std::vector<std::vector<int>> orders = {{20, 0, 160, 18}, {160, 18, 20, 0}, {160, 0, 20, 18}};
    for (const auto& o : orders) {
        // Removes the bar of the previous order, which would otherwise satisfy the checks by
        // itself. It also resets the fill colour to white, so the style must be set again.
        setgraphmode(VGAHI);
        setfillstyle(SOLID_FILL, 4);
        bar(o[0], o[1], o[2], o[3]);
        const PixelSet lit = litPixels();
        // Both edges count: 160 - 20 + 1 = 141 columns and 18 - 0 + 1 = 19 rows.
        EXPECT_EQ(lit.size(), 141u * 19u);
        EXPECT_EQ(*lit.begin(), Pixel(20, 0));
        EXPECT_EQ(*lit.rbegin(), Pixel(160, 18));
        for (const Pixel& corner : {Pixel{20, 0}, Pixel{160, 0}, Pixel{20, 18}, Pixel{160, 18}})
            EXPECT_EQ(getpixel(corner.first, corner.second), 4);
    }
}

TEST_F(GraphicsTest, BarHasNoOutlineAndClipsAtTheEdges) {
    // A drawing colour different from the fill's would give an outline away, as a pixel of 14
    // among the 4s.
    setcolor(14);
    setfillstyle(SOLID_FILL, 4);
    bar(630, 470, 700, 600);
    const PixelSet lit = litPixels();
    // Columns 630 to 639 and rows 470 to 479 are left of the bar.
    EXPECT_EQ(lit.size(), 10u * 10u);
    for (const Pixel& p : lit) EXPECT_EQ(surface.pixels[p.second][p.first], 4);
}

// ---- clipping and the colour store ----

TEST_F(GraphicsTest, OffScreenPixelsAreNotDrawnAndReadAsWhite) {
    // The first four points lie one step past each edge. (649, 100) checks that x is tested by
    // itself: as a plain offset into the pixels it would land on column 9 of row 101.
    const std::vector<Pixel> outside = {{-1, 0}, {640, 0}, {0, -1}, {0, 480}, {-10, 490}, {649, 100}, {INT_MIN, INT_MAX}};
    for (const Pixel& p : outside) {
        putpixel(p.first, p.second, 3);
        EXPECT_EQ(getpixel(p.first, p.second), 15) << p.first << "," << p.second;
    }
    EXPECT_TRUE(litPixels().empty());
    EXPECT_EQ(getpixel(0, 0), 0);
    EXPECT_EQ(getpixel(639, 479), 0);
}

struct ColourCase {
    int code;
    uint16_t stored;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << "code" << c.code; }

class ColourStoreTest : public GraphicsTest, public ::testing::WithParamInterface<ColourCase> {};

// Pixels, lines and bars must all reduce a code alike: 27 is 16 + 11 and gives 11; -3 has the low
// eight bits 253, which is 15 * 16 + 13, and gives 13. The line and the bar are one pixel each, in
// columns of their own, so none covers another.
TEST_P(ColourStoreTest, PixelHoldsTheLowEightBitsModSixteen) {
    const ColourCase& c = GetParam();
    putpixel(10, 10, c.code);
    EXPECT_EQ(getpixel(10, 10), c.stored);
    setcolor(c.code);
    line(20, 10, 20, 10);
    EXPECT_EQ(getpixel(20, 10), c.stored);
    setfillstyle(SOLID_FILL, c.code);
    bar(30, 10, 30, 10);
    EXPECT_EQ(getpixel(30, 10), c.stored);
}

INSTANTIATE_TEST_SUITE_P(Codes, ColourStoreTest,
                         ::testing::Values(ColourCase{0, 0}, ColourCase{15, 15}, ColourCase{16, 0}, ColourCase{27, 11},
                                           ColourCase{253, 13}, ColourCase{-3, 13}, ColourCase{256 + 12, 12}));

// ---- opening, defaults, closing ----

// The record of what was drawn on, which the window and the GIF writer
// compare and send alone: every pixel drawn lies in its row's span, each
// span is no wider than what was drawn, and taking it leaves it empty.
TEST_F(GraphicsTest, SurfaceChangesHoldEveryPixelDrawnAndNoMore) {
    SurfaceChanges changes;
    // The first taking fetches the rows that SetUp's setgraphmode cleared; the second must find
    // each span empty, which is written as left greater than right.
    takeSurfaceChanges(changes);
    for (int y = 0; y < screenHeight; ++y) ASSERT_EQ(changes.left[y] <= changes.right[y], true) << "setgraphmode clears every row";
    takeSurfaceChanges(changes);
    for (int y = 0; y < screenHeight; ++y) ASSERT_GT(changes.left[y], changes.right[y]) << y;

    std::memset(surface.pixels, 0, sizeof surface.pixels);  // written directly: not recorded
    setcolor(3);
    line(-50, 30, 700, 200);
    setfillstyle(SOLID_FILL, 5);
    bar(600, 470, 700, 500);
    putpixel(17, 400, 9);
    putpixel(-1, 401, 9);  // off the screen: nothing
    outtextxy(300, 100, "Ab");
    takeSurfaceChanges(changes);
    for (int y = 0; y < screenHeight; ++y) {
        // The starting values are also what an untouched row must report: 640 and -1. Row 400
        // holds one pixel, so both its ends are 17, while row 401 stays empty. The scan can stand
        // for what was drawn because the picture was black and no colour used here is 0.
        int left = screenWidth, right = -1;
        for (int x = 0; x < screenWidth; ++x)
            if (surface.pixels[y][x] != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        ASSERT_EQ(changes.left[y], left) << "row " << y;
        ASSERT_EQ(changes.right[y], right) << "row " << y;
    }
}

TEST_F(GraphicsTest, InitgraphFindsVgaHiAndClosegraphClosesTheWindow) {
    // Closes SetUp's window, so the counts of 2 below are that one and the one opened here. The
    // mode starts at -1 so that VGAHI must come from initgraph.
    closegraph();
    int driver = DETECT, mode = -1;
    initgraph(driver, mode, "");
    EXPECT_EQ(driver, VGA);
    EXPECT_EQ(mode, VGAHI);
    EXPECT_TRUE(surface.open);
    closegraph();
    EXPECT_FALSE(surface.open);
    EXPECT_EQ(windowsOpened, 2);
    EXPECT_EQ(windowsClosed, 2);
}

TEST_F(GraphicsTest, SetgraphmodeClearsAndRestoresTheDefaults) {
    setcolor(3);
    setfillstyle(SOLID_FILL, 4);
    settextstyle(TRIPLEX_FONT, HORIZ_DIR, 4);
    line(0, 0, 639, 479);
    bar(5, 5, 50, 50);
    setgraphmode(VGAHI);
    EXPECT_TRUE(litPixels().empty());

    // No colour, fill or font is set from here on, so what is drawn shows the defaults.
    line(0, 100, 9, 100);
    EXPECT_EQ(getpixel(0, 100), 15);
    bar(0, 200, 1, 201);
    EXPECT_EQ(getpixel(1, 201), 15);
    outtextxy(300, 300, "HH");  // the built-in font at size 1
    int top = INT_MAX, bottom = INT_MIN, right = INT_MIN;
    for (const Pixel& p : litPixels()) {
        // Skips the line at row 100 and the bar at rows 200 and 201, leaving the text.
        if (p.second < 300) continue;
        top = std::min(top, p.second);
        bottom = std::max(bottom, p.second);
        right = std::max(right, p.first);
        EXPECT_EQ(surface.pixels[p.second][p.first], 15);
    }
    EXPECT_GE(top, 300);
    EXPECT_LE(bottom, 307);
    // Each letter's cell is 8 by 8, so the second H takes columns 308 to 315. Had no text been
    // drawn, right would still be INT_MIN and fail here.
    EXPECT_GE(right, 308);
    EXPECT_LE(right, 315);
}

// ---- the screen that could not be opened ----

struct FailingCall {
    const char* name;
    std::function<void()> call;
};

void PrintTo(const FailingCall& c, std::ostream* os) { *os << c.name; }

class NotInitializedTest : public GraphicsTest, public ::testing::WithParamInterface<FailingCall> {};

// A refused window makes initgraph return with the surface closed and without ending the program;
// the error comes out at the next graphics call, whichever it is. The text screen is cleared first
// so that the message lands on row 0.
TEST_P(NotInitializedTest, NextGraphicsCallReportsAndEndsWithStatusOne) {
    closegraph();
    windowOpens = false;
    int driver = DETECT, mode = 0;
    initgraph(driver, mode, "");  // its outcome is not tested
    EXPECT_FALSE(surface.open);
    textClear();
    // Stays -1 if the call returns without ending the program, which then fails the check for 1.
    int status = -1;
    try {
        GetParam().call();
    } catch (const ProgramExit& exit) {
        status = exit.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(textRowUtf8(0), "Graphics error: Graphics not initialized (use initgraph)");
    EXPECT_EQ(textScreen.row, 1);  // the line is ended
    EXPECT_EQ(textScreen.column, 0);
}

INSTANTIATE_TEST_SUITE_P(
    EveryCall, NotInitializedTest,
    ::testing::Values(FailingCall{"setgraphmode", [] { setgraphmode(VGAHI); }},
                      FailingCall{"setcolor", [] { setcolor(15); }},
                      FailingCall{"line", [] { line(0, 0, 10, 10); }},
                      FailingCall{"setfillstyle", [] { setfillstyle(SOLID_FILL, 4); }},
                      FailingCall{"bar", [] { bar(0, 0, 10, 10); }},
                      FailingCall{"settextstyle", [] { settextstyle(TRIPLEX_FONT, HORIZ_DIR, 2); }},
                      FailingCall{"outtextxy", [] { outtextxy(0, 0, "Crash!"); }},
                      FailingCall{"putpixel", [] { putpixel(1, 1, 14); }},
                      FailingCall{"getpixel", [] { (void)getpixel(1, 1); }},
                      FailingCall{"closegraph", [] { closegraph(); }}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
