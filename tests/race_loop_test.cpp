// One race: the setup of the arena and the worms, the passes, the end by
// crashes or by Escape, the winner and its announcement.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "platform/key_queue.h"
#include "race_fixture.h"

namespace {

// The hooks installed by the fixture capture nothing, so they hand what they observe to the tests
// through these globals. They outlive a single test, so SetUp empties every container before the
// next race.
std::vector<uint16_t> waitsSeen;      // every waitMillis
std::map<uint32_t, uint8_t> keyAtPass;  // a key typed as that pass begins
constexpr uint32_t passGuard = 5000;    // a race still running then is ended by Escape
std::vector<uint8_t> endPauseScreen;    // the surface as the twenty-second pause begins
std::vector<uint8_t> closingScreen;     // the surface as the screen is closed

// Copies the surface as one block, row after row, so pixel (x, y) lands at index y * screenWidth +
// x. A copy is needed because the tests look at the picture after runRace has returned, when the
// screen is already closed.
void snapshot(std::vector<uint8_t>& screen) {
    const uint8_t* first = &surface.pixels[0][0];
    screen.assign(first, first + screenWidth * screenHeight);
}

// All four bounds are inclusive and must lie on the screen. `screen` must hold a full snapshot: an
// empty one would be indexed out of range, which is why the tests assert that it is not empty
// first.
int pixelsOfColour(const std::vector<uint8_t>& screen, uint8_t colour, int left, int top, int right, int bottom) {
    int count = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) count += screen[size_t(y * screenWidth + x)] == colour;
    return count;
}

// Stands in for the real wait: it returns at once and only notes the length. The 20000 ms wait is
// the end pause, the moment when the winner's announcement is on the surface.
void recordPause(uint16_t millis) {
    waitsSeen.push_back(millis);
    if (millis == 20000) snapshot(endPauseScreen);
}

// Passes count from 1, and a key posted here is already there for the same pass to read: an Escape
// under keyAtPass[1] ends the race with passes at 1.
void beginRacePass(uint32_t pass) {
    if (auto key = keyAtPass.find(pass); key != keyAtPass.end()) postKey(plainKey(key->second));
    if (pass == passGuard) postKey(plainKey(keyEscape));
}

class RaceLoop : public RaceTest {
protected:
    // The base SetUp must run first, because it overwrites the whole platform table with
    // nullBackend and would wipe out hooks set before it. A race is expected never to block on a
    // key, so waitForKey aborts the test program instead of hanging it.
    void SetUp() override {
        RaceTest::SetUp();
        useScriptedRandom();
        platform.waitForKey = [] { std::abort(); };
        platform.pause = recordPause;
        platform.closeWindow = [] { snapshot(closingScreen); };
        platform.beginRacePass = beginRacePass;
        waitsSeen.clear();
        keyAtPass.clear();
        endPauseScreen.clear();
        closingScreen.clear();
        clearKeyQueue();
    }
    // The key queue is global too, so it is emptied once the base class has closed the screen and
    // put the hooks back; keys left by a failed test then reach no later one.
    void TearDown() override {
        RaceTest::TearDown();
        clearKeyQueue();
    }

    // Counts on the live surface, for tests that stop after setupRace. This member hides the free
    // function of the same name, so the fixture and its tests need the leading :: to reach the one
    // that takes a snapshot.
    static int pixelsOfColour(uint8_t colour, int left, int top, int right, int bottom) {
        std::vector<uint8_t> screen;
        snapshot(screen);
        return ::pixelsOfColour(screen, colour, left, top, right, bottom);
    }

    // Start draws for turn step 90 (heading draw 0 = up, 2 = down, 3 = left).
    // Players run up into the top border after 20 and 30 steps; the computers
    // run down into the bottom border after 179 and 219 steps, far from
    // everything until both players have crashed, after which they never evade.
    static void straightRace() {
        // The twelve values are x, y and heading for each worm in turn, with the start area
        // beginning at (20, 40). Worm 1 draws 80, 0, 0 and starts at (100, 40) heading up, 20
        // steps from the border at y = 20; worm 4 draws 580, 220, 2 and starts at (600, 260)
        // heading down, 219 steps from y = 479. Draws made later in the race find the script used
        // up and give 0.
        gameSettings.turnStep = 90;
        gameSettings.baseSpeed = 0;
        randomValues = {80, 0, 0, 180, 10, 0, 280, 260, 2, 580, 220, 2};
    }
    // All four crash in the first pass: each enters a pixel drawn by another.
    static void pileUp() {
        // The starts are (100, 42) up, (100, 41) up, (100, 40) down and (101, 40) left. Worm 1
        // steps onto worm 2's start pixel, worm 2 onto worm 3's, worm 3 onto worm 2's and worm 4
        // onto worm 3's, so each has a distance of 1 when it crashes.
        gameSettings.turnStep = 90;
        gameSettings.baseSpeed = 0;
        randomValues = {80, 2, 0, 80, 1, 0, 80, 0, 2, 81, 0, 3};
    }
};

TEST_F(RaceLoop, SetupDrawsBorderMarksAndStartPixels) {
    openScreen();
    // The smallest and the largest position draws put worms on the extreme corners of the start
    // area: 0, 0 gives (20, 40) and 599, 419 gives (619, 459).
    randomValues = {100, 200, 3, 0, 0, 0, 599, 419, 11, 599, 419, 11};
    setupRace();
    for (int x : {0, 1, 320, 638, 639}) {
        EXPECT_EQ(getpixel(x, 20), white) << x;
        EXPECT_EQ(getpixel(x, 479), white) << x;
        EXPECT_EQ(getpixel(x, 21), x == 0 || x == 639 ? white : black) << x;
    }
    for (int y : {21, 240, 478}) {
        EXPECT_EQ(getpixel(0, y), white);
        EXPECT_EQ(getpixel(639, y), white);
        EXPECT_EQ(getpixel(1, y), black);
        EXPECT_EQ(getpixel(638, y), black);
    }
    // One mark per worm, 150 pixels apart and two pixels high; the rows above and below must stay
    // black.
    for (int xc : {70, 220, 370, 520}) {
        EXPECT_EQ(getpixel(xc, 16), white);
        EXPECT_EQ(getpixel(xc, 17), white);
        EXPECT_EQ(getpixel(xc, 15), black);
        EXPECT_EQ(getpixel(xc, 18), black);
    }
    // Four marks of two pixels each make 8, so nothing else above the border may be white.
    EXPECT_EQ(pixelsOfColour(white, 0, 0, 639, 19), 8);
    EXPECT_EQ(getpixel(120, 240), gameSettings.wormColour[1]);
    EXPECT_EQ(getpixel(20, 40), gameSettings.wormColour[2]);
    // Worms 3 and 4 share a start pixel: the later one shows.
    EXPECT_EQ(getpixel(619, 459), gameSettings.wormColour[4]);
}

TEST_F(RaceLoop, SetupDrawsPositionThenHeadingPerWormInOrder) {
    openScreen();
    randomValues = {100, 200, 3, 0, 0, 0, 599, 419, 11, 5, 6, 7};
    setupRace();
    // The ranges pin the order of the draws as well as their limits: 600 for x, 420 for y, then
    // 360 / 30 = 12 headings at the default turn step.
    EXPECT_EQ(randomRanges, (std::vector<uint16_t>{600, 420, 12, 600, 420, 12, 600, 420, 12, 600, 420, 12}));
    const int posX[] = {120, 20, 619, 25}, posY[] = {240, 40, 459, 46};
    const uint16_t heading[] = {90, 0, 330, 210};
    for (WormIndex i = 1; i <= wormCount; ++i) {
        EXPECT_EQ(worms[i].posX.toDouble(), posX[i - 1]) << "worm " << i;
        EXPECT_EQ(worms[i].posY.toDouble(), posY[i - 1]) << "worm " << i;
        EXPECT_EQ(worms[i].heading, heading[i - 1]) << "worm " << i;
    }
    // Heading 90 points right and heading 0 points up, which is -1 because y grows downwards. The
    // comparison is exact, so these directions may carry no rounding error.
    EXPECT_EQ(worms[1].dirX.toDouble(), 1.0);
    EXPECT_EQ(worms[1].dirY.toDouble(), 0.0);
    EXPECT_EQ(worms[2].dirY.toDouble(), -1.0);
    EXPECT_EQ(waitsSeen, (std::vector<uint16_t>{10000}));
}

// Every field is given a value that differs from its start state, so one that setupRace forgets
// shows up. The two last marks are the exception and must come through with 37 and 12 intact.
TEST_F(RaceLoop, SetupResetsTheWormsButKeepsTheGaugeMarks) {
    openScreen();
    for (WormIndex i = 1; i <= wormCount; ++i) {
        Worm& w = worms[i];
        w.crashed = w.shieldOn = true;
        w.shieldUsed = 5;
        w.tick = 9;
        w.distance = 77;
        w.speedLevel = 3;
        w.boostReserve = w.brakeReserve = Real48::fromInt(7);
        w.lastBoostMark = 37;
        w.lastBrakeMark = 12;
    }
    raceResult = {3, 99};
    raceProgress = {55, true};
    setupRace();
    for (WormIndex i = 1; i <= wormCount; ++i) {
        const Worm& w = worms[i];
        EXPECT_FALSE(w.crashed);
        EXPECT_FALSE(w.shieldOn);
        EXPECT_EQ(w.shieldUsed, 0);
        EXPECT_EQ(w.tick, 0);
        EXPECT_EQ(w.distance, 0u);
        EXPECT_EQ(w.speedLevel, 10);
        EXPECT_EQ(w.boostReserve.toDouble(), 0.0);
        EXPECT_EQ(w.brakeReserve.toDouble(), 0.0);
        EXPECT_EQ(w.lastBoostMark, 37);
        EXPECT_EQ(w.lastBrakeMark, 12);
    }
    EXPECT_EQ(raceResult.winner, 0);
    EXPECT_EQ(raceResult.bestDistance, 0u);
    EXPECT_EQ(raceProgress.passes, 0u);
    EXPECT_FALSE(raceProgress.endedByEscape);
}

struct HeadingCase {
    uint8_t turnStep;
    uint16_t range;         // of the heading draw
    uint16_t highestStart;  // the heading of the draw range - 1
};

// Without this, GoogleTest would print the parameter as raw bytes. It has to stay in the namespace
// of HeadingCase to be found.
void PrintTo(const HeadingCase& c, std::ostream* os) { *os << "step" << int(c.turnStep); }

class StartHeading : public RaceLoop, public ::testing::WithParamInterface<HeadingCase> {};

TEST_P(StartHeading, IsAMultipleOfTheTurnStepBelow360) {
    const HeadingCase& c = GetParam();
    gameSettings.turnStep = c.turnStep;
    openScreen();
    // Only worm 1 is scripted: position draws of 0, then the largest heading draw. The other
    // worms' draws find the script empty and give 0.
    randomValues = {0, 0, uint16_t(c.range - 1)};
    setupRace();
    // Index 2 is worm 1's heading draw, after its x and y.
    EXPECT_EQ(randomRanges[2], c.range);
    EXPECT_EQ(worms[1].heading, c.highestStart);
}

// The range is 360 / turnStep rounded down, and the heading is the draw times the step: step 7
// gives 51 headings, the last 50 * 7 = 350. Above 180 only heading 0 is left, and step 1 needs a
// range that no longer fits into 8 bits.
INSTANTIATE_TEST_SUITE_P(TurnSteps, StartHeading,
                         ::testing::Values(HeadingCase{30, 12, 330}, HeadingCase{7, 51, 350}, HeadingCase{180, 2, 180},
                                           HeadingCase{181, 1, 0}, HeadingCase{255, 1, 0}, HeadingCase{1, 360, 359},
                                           HeadingCase{120, 3, 240}));

TEST_F(RaceLoop, RaceEndsWhenAllHaveCrashedAndTheMostStepsWin) {
    straightRace();
    runRace();
    EXPECT_FALSE(raceProgress.endedByEscape);
    // The race lasts as long as its last worm, so the pass count equals worm 4's distance; the
    // step that crashes counts too.
    EXPECT_EQ(raceProgress.passes, 219u);
    const uint32_t distance[] = {20, 30, 179, 219};
    for (WormIndex i = 1; i <= wormCount; ++i) {
        EXPECT_TRUE(worms[i].crashed);
        EXPECT_EQ(worms[i].distance, distance[i - 1]) << "worm " << i;
        // One speed update per pass up to the crash, none after it.
        EXPECT_NEAR(worms[i].boostReserve.toDouble(), distance[i - 1] / 1400.0, 1e-9) << "worm " << i;
    }
    EXPECT_EQ(raceResult.winner, 4);
    EXPECT_EQ(raceResult.bestDistance, 219u);
    EXPECT_EQ(waitsSeen, (std::vector<uint16_t>{10000, 20000}));
    EXPECT_EQ(lastKey, ' ');
    EXPECT_FALSE(surface.open);
}

TEST_F(RaceLoop, WinnerIsAnnouncedInItsColourBeforeTheEndPause) {
    straightRace();
    runRace();
    // Stops here if the end pause never came, since counting in an empty snapshot would read out
    // of range.
    ASSERT_FALSE(endPauseScreen.empty());
    // "Computer 2" from (230, 200); worm 4's trail runs down x = 600.
    EXPECT_GT(::pixelsOfColour(endPauseScreen, gameSettings.wormColour[4], 230, 200, 590, 299), 0);
    EXPECT_EQ(::pixelsOfColour(endPauseScreen, gameSettings.wormColour[4], 0, 190, 229, 299), 0);
}

TEST_F(RaceLoop, TieGoesToTheLowestIndex) {
    pileUp();
    runRace();
    ASSERT_FALSE(endPauseScreen.empty());
    // The pile-up lies around (100, 41), well above these rows, so worm 1's colour can only come
    // from the announcement, whose text starts at x = 250.
    EXPECT_GT(::pixelsOfColour(endPauseScreen, gameSettings.wormColour[1], 250, 200, 639, 299), 0);
    EXPECT_EQ(::pixelsOfColour(endPauseScreen, gameSettings.wormColour[1], 0, 190, 249, 299), 0);
    EXPECT_EQ(raceProgress.passes, 1u);
    for (WormIndex i = 1; i <= wormCount; ++i) EXPECT_EQ(worms[i].distance, 1u) << "worm " << i;
    EXPECT_EQ(raceResult.winner, 1);
    EXPECT_EQ(waitsSeen, (std::vector<uint16_t>{10000, 20000}));
}

// Escape takes effect at the end of a pass, not in the middle: all four worms still make their
// step. Nobody is declared the winner, and the end pause is left out.
TEST_F(RaceLoop, EscapeInTheFirstPassStillStepsEveryWorm) {
    straightRace();
    keyAtPass[1] = keyEscape;
    runRace();
    EXPECT_TRUE(raceProgress.endedByEscape);
    EXPECT_EQ(raceProgress.passes, 1u);
    for (WormIndex i = 1; i <= wormCount; ++i) EXPECT_EQ(worms[i].distance, 1u) << "worm " << i;
    EXPECT_EQ(raceResult.winner, 0);
    EXPECT_EQ(waitsSeen, (std::vector<uint16_t>{10000}));
    EXPECT_EQ(lastKey, ' ');
    EXPECT_FALSE(surface.open);
}

TEST_F(RaceLoop, EscapeInThePassOfTheLastCrashEndsWithoutAWinner) {
    pileUp();
    keyAtPass[1] = keyEscape;
    runRace();
    // Escape outranks the crashes of the same pass, so there is no end pause to take a picture in;
    // the picture from the closing of the screen is searched instead. The rows from 100 down leave
    // out the pile-up's own pixels.
    ASSERT_FALSE(closingScreen.empty());
    for (WormIndex i = 1; i <= wormCount; ++i)
        EXPECT_EQ(::pixelsOfColour(closingScreen, gameSettings.wormColour[i], 0, 100, 639, 478), 0) << "announced";
    EXPECT_TRUE(raceProgress.endedByEscape);
    for (WormIndex i = 1; i <= wormCount; ++i) EXPECT_TRUE(worms[i].crashed);
    EXPECT_EQ(raceResult.winner, 0);
    EXPECT_EQ(waitsSeen, (std::vector<uint16_t>{10000}));
    EXPECT_EQ(lastKey, ' ');
}

TEST_F(RaceLoop, KeysTypedInTheStartPauseArriveOnePerPass) {
    straightRace();
    // Replaces the fixture's hook but still calls recordPause, so the waits go on being recorded.
    // Pass 1 reads the 'y' and pass 2 the Escape, hence two passes.
    platform.pause = [](uint16_t millis) {
        recordPause(millis);
        if (millis == 10000) {
            postKey(plainKey('y'));
            postKey(plainKey(keyEscape));
        }
    };
    runRace();
    EXPECT_EQ(raceProgress.passes, 2u);
    EXPECT_TRUE(raceProgress.endedByEscape);
    EXPECT_EQ(worms[1].speedLevel, 10);  // slower in pass 1, undone by the empty brake reserve
    EXPECT_EQ(worms[1].distance, 2u);
}

TEST_F(RaceLoop, KeysStillQueuedWhenTheScreenClosesAreDropped) {
    // Typed while the winner is shown: "2" would open the settings editor.
    // The last pass reads the lead code of an arrow key: its second code waits.
    straightRace();
    platform.pause = [](uint16_t millis) {
        recordPause(millis);
        if (millis == 20000) {
            postKey(plainKey('2'));
            postKey(extendedKey(72));
        }
    };
    // This takes the place of the fixture's hook, so neither keyAtPass nor the passGuard Escape
    // works for the rest of this test. Pass 219 is the one in which worm 4 crashes.
    platform.beginRacePass = [](uint32_t pass) {
        if (pass == 219) postKey(extendedKey(80));
    };
    runRace();
    EXPECT_EQ(raceProgress.passes, 219u);
    EXPECT_EQ(waitsSeen, (std::vector<uint16_t>{10000, 20000}));
    EXPECT_FALSE(keyQueued());

    // Keys typed behind the Escape that ends a race.
    straightRace();
    // The first race used up the random script and left its own hooks in place, so the second
    // needs both set anew. waitsSeen is not cleared between the two, so it is checked only after
    // the first race.
    platform.pause = recordPause;
    // Pass 2 reads the first Escape and ends the race; the second Escape and the '1' are still
    // queued then and must not survive it.
    platform.beginRacePass = [](uint32_t pass) {
        if (pass != 2) return;
        postKey(plainKey(keyEscape));
        postKey(plainKey(keyEscape));
        postKey(plainKey('1'));
    };
    runRace();
    EXPECT_TRUE(raceProgress.endedByEscape);
    EXPECT_EQ(raceProgress.passes, 2u);
    EXPECT_FALSE(keyQueued());
    EXPECT_EQ(lastKey, ' ');
}

// The 'A' is read in the only pass, and the race still ends through the crashes. lastKey is back
// to a space afterwards, just as after an Escape.
TEST_F(RaceLoop, OtherKeysDoNotEndTheRace) {
    pileUp();
    keyAtPass[1] = 'A';
    runRace();
    EXPECT_FALSE(raceProgress.endedByEscape);
    EXPECT_EQ(lastKey, ' ');
}

}  // namespace
