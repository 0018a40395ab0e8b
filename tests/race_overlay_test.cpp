// The race window's overlay, painted over a copy of the surface as the window
// does: the surface never changes; nothing is painted outside the arena or on
// and around a start pixel, nothing cut off at the arena's edge, wherever the worms start and however long the
// names are; each worm's name shows near it in its colour; the countdown
// shows the last three seconds; a paused race shows its notice; --classic
// shows nothing.
#include "game/race_overlay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/options.h"
#include "race_fixture.h"

namespace {

struct Start {
    int x, y;
    uint16_t heading;
};

struct OverlayCase {
    const char* name;
    Start starts[wormCount];
    int nameLength = 0;  // players' names of this many letters; 0 keeps "Spieler 1" and "Spieler 2", -1 empty ones
};

void PrintTo(const OverlayCase& c, std::ostream* os) { *os << c.name; }
std::string caseName(const testing::TestParamInfo<OverlayCase>& info) { return info.param.name; }

uint32_t argb(uint8_t colour) { return 0xFF000000u | vgaPalette[colour]; }

class RaceOverlayTest : public RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        gameOptions.classic = false;
        showRaceOverlay(OverlayScene::none);
        openScreen();
        setcolor(white);
        line(0, 20, 639, 20);
        line(0, 21, 0, 479);
        line(1, 479, 639, 479);
        line(639, 21, 639, 479);
    }
    void TearDown() override {
        gameOptions.classic = false;
        showRaceOverlay(OverlayScene::none);
        RaceTest::TearDown();
    }

    // The window's picture of the surface, then the overlay over it; the surface must stay as it was.
    void paintOverlay() {
        std::memcpy(before_, surface.pixels, sizeof before_);
        picture_.resize(size_t(screenWidth) * screenHeight);
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x < screenWidth; ++x) picture_[size_t(y) * screenWidth + x] = argb(surface.pixels[y][x]);
        drawRaceOverlay(reinterpret_cast<uint8_t*>(picture_.data()), screenWidth * 4);
        EXPECT_EQ(std::memcmp(before_, surface.pixels, sizeof before_), 0) << "the overlay changed the surface";
    }
    bool painted(int x, int y) const { return picture_[size_t(y) * screenWidth + x] != argb(surface.pixels[y][x]); }
    uint32_t at(int x, int y) const { return picture_[size_t(y) * screenWidth + x]; }
    int paintedCount() const {
        int count = 0;
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x < screenWidth; ++x) count += painted(x, y);
        return count;
    }

    uint8_t before_[screenHeight][screenWidth];
    std::vector<uint32_t> picture_;
};

class StartOverlayTest : public RaceOverlayTest, public testing::WithParamInterface<OverlayCase> {};

TEST_P(StartOverlayTest, KeepsToTheArenaAndOffTheStartPixels) {
    const OverlayCase& c = GetParam();
    if (c.nameLength != 0) {
        gameSettings.playerName[1] = std::string(size_t(std::max(c.nameLength, 0)), 'M');
        gameSettings.playerName[2] = std::string(size_t(std::max(c.nameLength, 0)), 'W');
    }
    for (WormIndex i = 1; i <= wormCount; ++i) {
        place(i, c.starts[i - 1].x, c.starts[i - 1].y, c.starts[i - 1].heading);
        putpixel(c.starts[i - 1].x, c.starts[i - 1].y, wormColourOf(i));
    }
    showRaceOverlay(OverlayScene::start, 2500);
    paintOverlay();
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) {
            if (!painted(x, y)) continue;
            // Inside the arena, and off its outermost pixels: nothing is cut off at its edge.
            ASSERT_TRUE(x >= 2 && x <= 637 && y >= 22 && y <= 477) << "painted at the arena's edge at " << x << ", " << y;
            for (const Start& s : c.starts)
                ASSERT_FALSE(std::abs(x - s.x) <= 1 && std::abs(y - s.y) <= 1)
                    << "painted on or beside the start pixel " << s.x << ", " << s.y;
        }
    // Name, ring and arrow: plenty of the worm's colour close to its start.
    for (WormIndex i = c.nameLength < 0 ? 3 : 1; i <= wormCount; ++i) {
        int near = 0;
        for (int y = std::max(c.starts[i - 1].y - 40, 0); y <= std::min(c.starts[i - 1].y + 40, 479); ++y)
            for (int x = std::max(c.starts[i - 1].x - 200, 0); x <= std::min(c.starts[i - 1].x + 200, 639); ++x)
                near += painted(x, y) && at(x, y) == argb(wormColourOf(i));
        EXPECT_GE(near, 60) << "worm " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, StartOverlayTest, testing::Values(
    OverlayCase{"Spread", {{100, 100, 90}, {500, 100, 180}, {100, 400, 0}, {500, 400, 270}}},
    // The extremes of the start area, heading out of it and into it.
    OverlayCase{"Corners", {{20, 40, 315}, {619, 40, 45}, {20, 459, 225}, {619, 459, 135}}},
    OverlayCase{"Edges", {{20, 250, 270}, {619, 250, 90}, {320, 40, 0}, {320, 459, 180}}},
    OverlayCase{"Clustered", {{300, 200, 0}, {305, 200, 90}, {300, 205, 180}, {305, 205, 270}}},
    OverlayCase{"OnePixel", {{400, 300, 30}, {400, 300, 60}, {400, 300, 90}, {400, 300, 120}}},
    // Where the key table would go: it moves to the top.
    OverlayCase{"AlongTheBottom", {{60, 455, 0}, {220, 450, 0}, {380, 459, 0}, {540, 445, 0}}},
    OverlayCase{"LongNames", {{100, 100, 90}, {500, 100, 180}, {620, 400, 0}, {30, 400, 270}}, 255},
    OverlayCase{"EmptyNames", {{100, 100, 90}, {500, 100, 180}, {620, 400, 0}, {30, 400, 270}}, -1}),
    caseName);

TEST_F(RaceOverlayTest, CountsDownTheLastThreeSeconds) {
    struct Step {
        double millisLeft;
        int countdown;
    };
    uint32_t version = raceOverlay.version;
    int shown = -1;
    for (const Step step : {Step{10000, 0}, Step{3000.5, 0}, Step{3000, 3}, Step{2001, 3}, Step{2000, 2}, Step{999, 1},
                            Step{1, 1}, Step{0, 0}}) {
        showRaceOverlay(OverlayScene::start, step.millisLeft);
        EXPECT_EQ(raceOverlay.countdown, step.countdown) << step.millisLeft;
        // A new version exactly when something else is to be shown.
        EXPECT_EQ(raceOverlay.version != version, shown != step.countdown) << step.millisLeft;
        version = raceOverlay.version;
        shown = step.countdown;
    }
}

TEST_F(RaceOverlayTest, ThePausedRaceShowsHowToGoOn) {
    for (int x = 1; x < 639; x += 3) putpixel(x, 240, 14);  // a trail through the middle
    showRaceOverlay(OverlayScene::paused);
    paintOverlay();
    int whiteInTheMiddle = 0;
    for (int y = 21; y <= 478; ++y)
        for (int x = 1; x <= 638; ++x) whiteInTheMiddle += painted(x, y) && at(x, y) == argb(white);
    EXPECT_GT(whiteInTheMiddle, 100);
    EXPECT_TRUE(painted(319, 240)) << "the trail under the notice is dimmed";
    EXPECT_FALSE(painted(1, 240)) << "the trail beside the notice is as it was";
    EXPECT_FALSE(painted(0, 20));
}

TEST_F(RaceOverlayTest, ClassicShowsNothing) {
    gameOptions.classic = true;
    place(1, 100, 100, 0);
    for (const OverlayScene scene : {OverlayScene::start, OverlayScene::paused}) {
        showRaceOverlay(scene, 2000);
        EXPECT_EQ(raceOverlay.scene, OverlayScene::none);
        paintOverlay();
        EXPECT_EQ(paintedCount(), 0);
    }
}

}  // namespace
