// The race window's overlay, painted over a copy of the surface as the window
// does: the surface never changes; nothing is painted outside the arena or on
// and around a start pixel, nothing cut off at the arena's edge, wherever the worms start and however long the
// names are; each worm's name shows near it in its colour; the countdown
// shows the last three seconds; a paused race shows its notice; the key
// table never covers a start pixel, a marker or a name, over thousands of
// random starts; the players' arrows show their queued turns; the end pause
// shows the winner and the standings; a watched race shows no keys and a
// mark at double pace; --classic shows nothing.
#include "overlay/race_overlay.h"

#include <gtest/gtest.h>

#include "case_name.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <random>

#include "controls/key_file.h"
#include "scores/scores.h"
#include "overlay/start_overlay.h"
#include "platform/key_queue.h"
#include "platform/stroke_font.h"
#include "platform/texts.h"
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

uint32_t argb(uint8_t colour) { return 0xFF000000u | vgaPalette[colour]; }

class RaceOverlayTest : public RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        raceOverlay.classic = false;
        showRaceOverlay(OverlayScene::none);
        openScreen();
        setcolor(white);
        line(0, 20, 639, 20);
        line(0, 21, 0, 479);
        line(1, 479, 639, 479);
        line(639, 21, 639, 479);
    }
    void TearDown() override {
        raceOverlay.classic = false;
        showRaceOverlay(OverlayScene::none);
        setOverlayWatching(false, false);
        raceScores = {};
        clearKeyQueue();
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
    struct Moment {
        double millisLeft;
        int countdown;
    };
    uint32_t version = raceOverlay.version;
    int shown = -1;
    for (const Moment step : {Moment{10000, 0}, Moment{3000.5, 0}, Moment{3000, 3}, Moment{2001, 3}, Moment{2000, 2}, Moment{999, 1},
                            Moment{1, 1}, Moment{0, 0}}) {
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

// Where a start layout puts the table over a name or a marker, or out of the arena; "" if nowhere.
std::string layoutFault(const StartLayout& layout) {
    for (size_t b = 0; b < layout.blockBoxes.size(); ++b) {
        const Box& block = layout.blockBoxes[b];
        if (!inside(block, arenaInside))
            return "a table block leaves the arena: " + std::to_string(block.left) + "," + std::to_string(block.top) +
                   " to " + std::to_string(block.right) + "," + std::to_string(block.bottom);
        if (overlaps(block, layout.countdownPlace)) return "a table block covers the countdown";
        for (size_t o = 0; o < b; ++o)
            if (overlaps(block, layout.blockBoxes[o])) return "two table blocks overlap";
        for (WormIndex i = 1; i <= wormCount; ++i)
            for (const Point& p : layout.markers[i - 1])
                if (contains(grown(block, 1), p.x, p.y)) return "the table covers worm " + std::to_string(i) + "'s marker";
        for (size_t n = 0; n < layout.names.size(); ++n)
            if (overlaps(grown(block, 1), layout.names[n].ink))
                return "the table covers worm " + std::to_string(layout.named[n]) + "'s name";
    }
    return "";
}

// Thousands of random starts, spread and clustered, with the key table as
// small and as large as it gets (a controller for each player and a score):
// the table never covers a start's name or marker.
TEST_F(RaceOverlayTest, TheKeyTableCoversNoNameAndNoMarker) {
    ASSERT_TRUE(loadStrokeFont());
    std::mt19937 random(360);
    const auto below = [&](int n) { return int(random() % uint32_t(n)); };
    struct Variant {
        bool pads;
        bool score;
        int nameLength;
    };
    for (const Variant variant : {Variant{false, false, 0}, Variant{true, true, 0}, Variant{true, true, 40}}) {
        int starts = 0;
        int elsewhere = 0;
        raceOverlay.pads[1] = variant.pads ? "Xbox 360 Controller" : "";
        raceOverlay.pads[2] = variant.pads ? "Wireless Controller" : "";
        raceScores = {};
        if (variant.score) raceScores = {{0, 12, 3, 7, 0}, 15, 0};
        gameSettings.playerName[1] = variant.nameLength > 0 ? std::string(size_t(variant.nameLength), 'M') : "Spieler 1";
        for (int run = 0; run < 1500; ++run) {
            // One run in three clustered: every worm within a square of 60 pixels.
            const bool clustered = run % 3 == 0;
            const int cx = startLeft + below(startWidth - 60);
            const int cy = startTop + below(startHeight - 60);
            for (WormIndex i = 1; i <= wormCount; ++i) {
                const int x = clustered ? cx + below(60) : startLeft + below(startWidth);
                const int y = clustered ? cy + below(60) : startTop + below(startHeight);
                place(i, x, y, uint16_t(below(12) * 30));
            }
            for (WormIndex p = 1; p <= 2; ++p) raceOverlay.aimed[p] = worms[p].heading;
            const StartLayout layout = layOutStart();
            const std::string fault = layoutFault(layout);
            std::string boxes;
            for (const Box& b : layout.blockBoxes)
                boxes += " [" + std::to_string(b.left) + "," + std::to_string(b.top) + " " + std::to_string(b.right) +
                         "," + std::to_string(b.bottom) + "]";
            for (const PlacedRuns& n : layout.names)
                boxes += " name[" + std::to_string(n.ink.left) + "," + std::to_string(n.ink.top) + " " +
                         std::to_string(n.ink.right) + "," + std::to_string(n.ink.bottom) + "]";
            ASSERT_EQ(fault, "") << boxes << " pads " << variant.pads << " run " << run << " starts " << canvas.starts[0].x << "," << canvas.starts[0].y << " "
                                 << canvas.starts[1].x << "," << canvas.starts[1].y << " " << canvas.starts[2].x << ","
                                 << canvas.starts[2].y << " " << canvas.starts[3].x << "," << canvas.starts[3].y;
            ++starts;
            int lowest = 0;
            for (const Box& block : layout.blockBoxes) lowest = std::max(lowest, block.bottom);
            elsewhere += lowest < arenaInside.bottom - 3;
        }
        std::printf("random starts%s: %d, the table not at the bottom in %d\n",
                    variant.pads ? " (controllers, a score)" : "", starts, elsewhere);
    }
}

// Key files that bind several or long keys, in both languages: the table
// stays in the arena, off every start, name and marker; its cells never run
// into each other; and it shows every key in force (or how many more there are).
TEST_F(RaceOverlayTest, TheKeyTableFitsAnyKeyFileInEitherLanguage) {
    ASSERT_TRUE(loadStrokeFont());
    struct KeyFileCase {
        const char* name;
        const char* text;
    };
    const KeyFileCase files[] = {
        {"the defaults", ""},
        // The README's US keyboard.
        {"US", "player1.slower = Z\nplayer2.left = Keypad 4\nplayer2.left = Left\nplayer2.right = Keypad 6\n"
               "player2.right = Right\nplayer2.faster = Keypad 8\nplayer2.faster = Up\nplayer2.slower = Keypad 2\n"
               "player2.slower = Down\n"},
        {"two keys each",
         "player1.left = A\nplayer1.left = Q\nplayer1.right = D\nplayer1.right = E\nplayer1.faster = W\n"
         "player1.faster = R\nplayer1.slower = Y\nplayer1.slower = Z\nplayer1.shield = S\nplayer1.shield = X\n"
         "player2.left = Keypad 4\nplayer2.left = Left\nplayer2.right = Keypad 6\nplayer2.right = Right\n"
         "player2.faster = Keypad 8\nplayer2.faster = Up\nplayer2.slower = Keypad 2\nplayer2.slower = Down\n"
         "player2.shield = Keypad 5\nplayer2.shield = Right Ctrl\nwindow.end = Escape\nwindow.end = Backspace\n"
         "window.pause = P\nwindow.pause = Pause\nwindow.go = Return\nwindow.go = Space\nwindow.mute = M\n"
         "window.mute = F5\nwindow.fullscreen = F11\nwindow.fullscreen = F10\nwindow.screenshot = F12\n"
         "window.screenshot = F9\n"},
        {"long keys", "player1.left = Left Shift\nplayer1.left = Left Ctrl\nplayer1.left = Left Alt\n"
                      "player1.right = Right Shift\nplayer1.right = Right Ctrl\nplayer1.right = Right Alt\n"
                      "player1.shield = Keypad Enter\nplayer1.shield = PageDown\nplayer1.shield = PageUp\n"
                      "player1.shield = Home\nplayer1.shield = End\nplayer1.shield = Insert\n"
                      "player2.faster = Keypad *\nplayer2.faster = Keypad /\nplayer2.faster = Keypad +\n"},
    };
    std::mt19937 random(437);
    const auto below = [&](int n) { return int(random() % uint32_t(n)); };
    for (const KeyFileCase& file : files) {
        std::string message;
        ASSERT_TRUE(readKeyFile(file.text, keyBindings, message)) << file.name << ": " << message;
        for (const Language language : {Language::german, Language::english}) {
            useLanguage(language);
            for (int run = 0; run < 300; ++run) {
                raceOverlay.pads[1] = run % 2 == 0 ? "Xbox 360 Controller" : "";
                raceOverlay.pads[2] = run % 4 == 0 ? "Wireless Controller" : "";
                raceScores = {};
                if (run % 3 == 0) raceScores = {{0, 12, 3, 7, 0}, 15, 0};
                gameSettings.playerName[1] = run % 5 == 0 ? std::string(40, 'M') : "Spieler 1";
                const bool clustered = run % 3 == 0;
                const int cx = startLeft + below(startWidth - 60);
                const int cy = startTop + below(startHeight - 60);
                for (WormIndex i = 1; i <= wormCount; ++i)
                    place(i, clustered ? cx + below(60) : startLeft + below(startWidth),
                          clustered ? cy + below(60) : startTop + below(startHeight), uint16_t(below(12) * 30));
                for (WormIndex p = 1; p <= 2; ++p) raceOverlay.aimed[p] = worms[p].heading;
                const StartLayout layout = layOutStart();
                const std::string where = std::string(file.name) + (language == Language::english ? ", English" : ", German") +
                                          ", run " + std::to_string(run);
                std::string boxes;
                for (const Box& b : layout.blockBoxes)
                    boxes += " [" + std::to_string(b.left) + "," + std::to_string(b.top) + " " + std::to_string(b.right) + "," + std::to_string(b.bottom) + "]";
                for (const PlacedRuns& n : layout.names)
                    boxes += " name[" + std::to_string(n.ink.left) + "," + std::to_string(n.ink.top) + " " + std::to_string(n.ink.right) + "," + std::to_string(n.ink.bottom) + "]";
                ASSERT_EQ(layoutFault(layout), "") << where << boxes;
                std::string shown;
                for (const auto& block : layout.blocks) {
                    for (size_t a = 0; a < block.size(); ++a) {
                        for (const auto& part : block[a].runs) shown += part.text + "|";
                        for (size_t b = 0; b < a; ++b)
                            ASSERT_FALSE(overlaps(grown(block[a].ink, -1), block[b].ink))  // rows may touch where a "/" reaches down
                                << where << ": \"" << block[a].runs[0].text << "\" runs into \"" << block[b].runs[0].text << "\" " << block[a].ink.left << "," << block[a].ink.top << " " << block[a].ink.right << "," << block[a].ink.bottom << " / " << block[b].ink.left << "," << block[b].ink.top << " " << block[b].ink.right << "," << block[b].ink.bottom;
                    }
                }
                if (run % 5 != 0) {
                    ASSERT_NE(shown.find("Spieler 1|"), std::string::npos) << where << ": the name is cut in " << shown;
                }
                for (int action = 0; action < keyActionCount; ++action) {
                    if (KeyAction(action) == KeyAction::next) continue;  // the end pause's key
                    const std::vector<std::string> names = keyNamesOf(keyBindings, KeyAction(action));
                    bool counted = false;
                    for (const std::string& name : names) {
                        if (shown.find(name) != std::string::npos) continue;
                        // A pair of one prefix is written short: "Num 4/6".
                        const size_t space = name.rfind(' ');
                        if (space != std::string::npos && shown.find("/" + name.substr(space + 1)) != std::string::npos) continue;
                        counted = shown.find("+" + std::to_string(names.size() - 1)) != std::string::npos;
                        ASSERT_TRUE(counted) << where << ": key \"" << name << "\" not shown in " << shown;
                    }
                }
            }
        }
    }
    useLanguage(Language::german);
    keyBindings = {};
    raceOverlay.pads[1] = raceOverlay.pads[2] = "";
}

// The queued turns: each of a player's turn keys moves the arrow by the turn
// step, with the extended keys' codes as the race reads them; the worm table stays.
TEST_F(RaceOverlayTest, TheArrowsShowTheQueuedTurns) {
    gameSettings.turnStep = 30;
    place(1, 100, 100, 0);
    place(2, 500, 100, 350);
    place(3, 100, 400, 90);
    place(4, 500, 400, 180);
    for (const char key : {'d', 'd', '4', 'a', 'd', 'w', '6', '6', '6'}) postKey(plainKey(uint8_t(key)));
    postKey(extendedKey(72));
    showRaceOverlay(OverlayScene::start, 5000);
    EXPECT_EQ(raceOverlay.aimed[1], 60);
    EXPECT_EQ(raceOverlay.aimed[2], (350 - 30 + 90) % 360);
    EXPECT_EQ(worms[1].heading, 0) << "the worm table is untouched";
    EXPECT_EQ(queuedKeyCount(), 10) << "the keys are still queued";
    const uint32_t version = raceOverlay.version;
    postKey(plainKey('a'));
    showRaceOverlay(OverlayScene::start, 5000);
    EXPECT_EQ(raceOverlay.aimed[1], 30);
    EXPECT_NE(raceOverlay.version, version) << "a new turn is shown";
}

TEST_F(RaceOverlayTest, TheEndPauseShowsTheWinnerAndTheStandings) {
    place(1, 100, 100, 0);
    raceResult.winner = 2;
    raceScores = {{0, 1, 2, 0, 0}, 3, 0};
    showRaceOverlay(OverlayScene::end);
    paintOverlay();
    int winnerColour = 0;
    int outside = 0;
    for (int y = 0; y < screenHeight; ++y)
        for (int x = 0; x < screenWidth; ++x) {
            if (!painted(x, y)) continue;
            outside += !contains(arenaInside, x, y) || y < 240;
            winnerColour += at(x, y) == argb(wormColourOf(2));
        }
    EXPECT_EQ(outside, 0) << "the panel keeps below the race's announcement and inside the arena";
    EXPECT_GT(winnerColour, 300) << "\"Spieler 2 gewinnt!\" and the standings' name";
}

// Today's wins under the standings, as few or as many and as long as they
// come, in either language, with the match's line and the controllers' keys:
// the panel keeps inside the arena below the announcement, and the line shows
// only when there are wins today.
TEST_F(RaceOverlayTest, TheEndPauseShowsTodaysWinsWhereverTheyFit) {
    ASSERT_TRUE(loadStrokeFont());
    place(1, 100, 100, 0);
    raceResult.winner = 1;
    const auto greyPainted = [&] {
        int count = 0;
        for (int y = 0; y < screenHeight; ++y)
            for (int x = 0; x < screenWidth; ++x) count += painted(x, y) && at(x, y) == argb(colourLightGrey);
        return count;
    };
    std::vector<std::pair<std::string, int>> many;
    for (int n = 0; n < 12; ++n) many.emplace_back(std::string(n % 2 == 0 ? 40 : 3, char('A' + n)), 120 - n);
    const std::vector<std::pair<std::string, int>> lists[] = {{}, {{"Anna", 3}, {"Bert", 2}}, {{std::string(126, 'W'), 999}}, many};
    for (const Language language : {Language::german, Language::english}) {
        useLanguage(language);
        for (const bool full : {false, true}) {
            raceScores = full ? RaceScores{{0, 1, 2, 0, 0}, 3, 0} : RaceScores{};
            raceOverlay.pads[1] = full ? "Xbox 360 Controller" : "";
            int withoutLine = 0;
            for (const auto& list : lists) {
                raceOverlay.today = list;
                showRaceOverlay(OverlayScene::none);
                showRaceOverlay(OverlayScene::end);
                paintOverlay();
                int outside = 0;
                for (int y = 0; y < screenHeight; ++y)
                    for (int x = 0; x < screenWidth; ++x)
                        outside += painted(x, y) && (!contains(arenaInside, x, y) || y < 240);
                const std::string where = std::string(language == Language::english ? "English" : "German") +
                                          (full ? ", a match and a controller" : "") + ", " + std::to_string(list.size()) + " names";
                EXPECT_EQ(outside, 0) << where;
                if (list.empty()) withoutLine = greyPainted();
                else EXPECT_GT(greyPainted(), withoutLine + 100) << where << ": no line of today's wins";
            }
        }
    }
    useLanguage(Language::german);
    raceOverlay.today.clear();
    raceOverlay.pads[1].clear();
}

TEST_F(RaceOverlayTest, AWatchedRaceShowsNoKeysAndMarksTheDoublePace) {
    for (WormIndex i = 1; i <= wormCount; ++i) place(i, 100 + 100 * i, 200, 0);
    setOverlayWatching(true, false);
    raceScores = {{0, 1, 2, 0, 0}, 3, 0};
    EXPECT_TRUE(layOutStart().blocks.empty()) << "no key table and no score";
    EXPECT_EQ(layOutStart().names.size(), 4u);
    showRaceOverlay(OverlayScene::none);
    paintOverlay();
    EXPECT_EQ(paintedCount(), 0);
    setOverlayWatching(true, true);
    paintOverlay();
    int corner = 0;
    for (int y = 21; y < 60; ++y)
        for (int x = 580; x < 639; ++x) corner += painted(x, y);
    EXPECT_GT(corner, 40) << "the double pace's mark";
    EXPECT_EQ(paintedCount(), corner) << "nothing but the mark";
    showRaceOverlay(OverlayScene::end);
    paintOverlay();
    EXPECT_EQ(paintedCount(), corner) << "a watched race's end shows no standings";
}

TEST_F(RaceOverlayTest, ClassicShowsNothing) {
    raceOverlay.classic = true;
    place(1, 100, 100, 0);
    setOverlayWatching(true, true);
    for (const OverlayScene scene : {OverlayScene::start, OverlayScene::paused, OverlayScene::end}) {
        showRaceOverlay(scene, 2000);
        EXPECT_EQ(raceOverlay.scene, OverlayScene::none);
        paintOverlay();
        EXPECT_EQ(paintedCount(), 0);
    }
}

}  // namespace
