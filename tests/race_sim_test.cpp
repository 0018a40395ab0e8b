// Whole races through the simulator, with small injected random streams and
// key scripts: the rules that depend on the order of operations.
#include <gtest/gtest.h>

#include <map>

#include "race/arena.h"
#include "sim_run.h"

namespace {

// A worm's start as setupRace draws it: pixel (x, y) and heading (turn step 30).
struct WormStart {
    int x, y, heading;
};

// The setup draws for four starts, then `passes` passes in which the computer
// worms see nothing ahead and do not wander (two draws of 0 each).
std::string stream(const std::vector<WormStart>& starts, int passes, const std::string& extra = "") {
    std::string text;
    for (const WormStart& s : starts)
        text += std::to_string(s.x - 20) + " " + std::to_string(s.y - 40) + " " + std::to_string(s.heading / 30) + "\n";
    text += extra;
    for (int p = 0; p < passes; ++p) text += "0 0\n";
    return text;
}

// Four worms far apart, all heading right.
const std::vector<WormStart> calm = {{100, 100, 90}, {100, 200, 90}, {100, 300, 90}, {100, 400, 90}};

// The colour at (x, y) in race-N.pix (files read once per run and race).
int pixel(const SimRun& run, int race, int x, int y) {
    static std::string folder;
    static std::map<int, std::string> screens;
    if (folder != run.folder) {
        folder = run.folder;
        screens.clear();
    }
    std::string& pix = screens[race];
    if (pix.empty()) pix = run.file("race-" + std::to_string(race) + ".pix");
    return uint8_t(pix.at(size_t(y * 640 + x)));
}

// One field of worm `worm` (1 to 4) in race-N.json.
nlohmann::json field(const SimRun& run, int race, int worm, const std::string& name) {
    return run.race(race).at("worms").at(size_t(worm - 1)).at(name);
}

// One field of the race itself in race-N.json.
nlohmann::json result(const SimRun& run, int race, const std::string& name) { return run.race(race).at(name); }

TEST(RaceSim, TwoWormsEnteringOnePixelTheLowerIndexTakesIt) {
    // Worm 1 heads right from (100, 100), worm 2 left from (102, 100): both step
    // into (101, 100) in pass 30; worm 1 is stepped first.
    const SimRun run = runSim("1\n@30 \\e\n3\n", stream({{100, 100, 90}, {102, 100, 270}, {100, 300, 90}, {100, 400, 90}}, 30));
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(result(run, 1, "endedBy"), "escape");
    EXPECT_EQ(field(run, 1, 1, "crashed"), false);
    EXPECT_EQ(field(run, 1, 2, "crashed"), true);
    EXPECT_EQ(field(run, 1, 2, "distance"), 1);
    EXPECT_EQ(pixel(run, 1, 101, 100), 14);  // drawn over in the crashing worm's colour
    EXPECT_EQ(pixel(run, 1, 100, 100), 11);
    // Worm 2's crash box and label; worm 1's slot untouched.
    EXPECT_EQ(pixel(run, 1, 170, 0), 4);
    EXPECT_EQ(pixel(run, 1, 310, 18), 4);
    EXPECT_EQ(pixel(run, 1, 311, 18), 0);
    EXPECT_EQ(pixel(run, 1, 20, 0), 0);
}

TEST(RaceSim, EscapeInThePassOfTheLastCrashEndsWithoutAWinner) {
    // The computers crash into each other's start pixels by pass 60; the
    // players head up from row 100 and both hit the border in pass 2400.
    const std::vector<WormStart> starts = {{100, 100, 0}, {200, 100, 0}, {300, 300, 90}, {302, 300, 270}};
    const SimRun crashes = runSim("1\n3\n", stream(starts, 2400));
    ASSERT_EQ(crashes.status, 0) << crashes.stderrText;
    EXPECT_EQ(result(crashes, 1, "endedBy"), "crashes");
    EXPECT_EQ(result(crashes, 1, "passes"), 2400);
    // A tie of 80 steps: the lower index wins, announced in its colour.
    EXPECT_EQ(field(crashes, 1, 1, "distance"), 80);
    EXPECT_EQ(field(crashes, 1, 2, "distance"), 80);
    EXPECT_EQ(field(crashes, 1, 3, "distance"), 2);
    EXPECT_EQ(field(crashes, 1, 4, "distance"), 1);
    EXPECT_EQ(result(crashes, 1, "winner"), 1);
    EXPECT_EQ(result(crashes, 1, "bestDistance"), 80);
    int announced = 0;
    for (int y = 200; y < 264; ++y)
        for (int x = 250; x < 640; ++x) announced += pixel(crashes, 1, x, y) == 11;
    EXPECT_GT(announced, 100);

    const SimRun escaped = runSim("1\n@2400 \\e\n3\n", stream(starts, 2400));
    ASSERT_EQ(escaped.status, 0) << escaped.stderrText;
    EXPECT_EQ(result(escaped, 1, "endedBy"), "escape");
    EXPECT_EQ(result(escaped, 1, "passes"), 2400);
    for (int w = 1; w <= 4; ++w) EXPECT_EQ(field(escaped, 1, w, "crashed"), true);
    EXPECT_EQ(result(escaped, 1, "winner"), 0);
    for (int y = 200; y < 264; ++y)
        for (int x = 250; x < 640; ++x) ASSERT_NE(pixel(escaped, 1, x, y), 11) << x << "," << y;
}

TEST(RaceSim, ShieldBudgetRunsOut) {
    // Budget 3: worm 1 shields in pass 1 and passes through worm 2's start
    // pixel on its second step; its fourth step is unshielded again.
    const SimRun run = runSim("2\n5\n3\\r\n0\n1\n@1 s\n@120 \\e\n3\n",
                              stream({{100, 100, 90}, {102, 100, 180}, {100, 300, 90}, {100, 400, 90}}, 120));
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(field(run, 1, 1, "crashed"), false);
    EXPECT_EQ(field(run, 1, 1, "shieldUsed"), 3);
    EXPECT_EQ(field(run, 1, 1, "shieldOn"), false);
    EXPECT_EQ(field(run, 1, 1, "distance"), 4);
    EXPECT_EQ(pixel(run, 1, 101, 100), 3);  // the dark colour under the shield
    EXPECT_EQ(pixel(run, 1, 102, 100), 3);  // through worm 2's start pixel
    EXPECT_EQ(pixel(run, 1, 103, 100), 3);
    EXPECT_EQ(pixel(run, 1, 104, 100), 11);
}

TEST(RaceSim, GaugeMarksCarryOverIntoTheNextRace) {
    // Reserve rate 1: after 1000 passes at level 10 both reserves are just
    // under 5. The next race's first pass draws every centre column.
    const std::string random = stream(calm, 1000) + stream(calm, 1);
    const SimRun run = runSim("2\n3\n1\\r\n0\n1\n@1000 \\e\n1\n@1 \\e\n3\n", random);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    const int colours[] = {0, 11, 14, 10, 12};
    for (int w = 1; w <= 4; ++w) {
        const int x0 = gaugeCentre(w);
        EXPECT_EQ(field(run, 1, w, "boostReserve"), 4.9999999997380655);
        EXPECT_EQ(field(run, 1, w, "lastBoostMark"), 4);
        EXPECT_EQ(field(run, 1, w, "lastBrakeMark"), 4);
        EXPECT_EQ(field(run, 2, w, "lastBoostMark"), 0);
        EXPECT_EQ(field(run, 2, w, "lastBrakeMark"), 0);
        for (int y = 10; y <= 15; ++y) {
            EXPECT_EQ(pixel(run, 1, x0 + 4, y), colours[w]) << "race 1's boost gauge ends at mark 4";
            EXPECT_EQ(pixel(run, 1, x0 + 5, y), 0);
            EXPECT_EQ(pixel(run, 1, x0 - 4, y), colours[w]) << "race 1's brake gauge ends at mark 4";
            EXPECT_EQ(pixel(run, 1, x0 - 5, y), 0);
            EXPECT_EQ(pixel(run, 2, x0, y), colours[w]) << "race 2 draws the centre column";
            EXPECT_EQ(pixel(run, 2, x0 + 1, y), 0);
            EXPECT_EQ(pixel(run, 2, x0 - 1, y), 0);
        }
        EXPECT_EQ(pixel(run, 2, x0, 16), 15);  // the centre marks below
    }
}

TEST(RaceSim, CrashedComputerWormStillDrawsItsRandomNumbers) {
    // Worm 3 crashes into worm 4's start pixel in pass 30. In pass 40 the
    // stream has a wander for the first draw (30, then roll 70: turn right):
    // it belongs to the crashed worm 3, not to worm 4.
    const std::vector<WormStart> starts = {{100, 100, 90}, {100, 200, 90}, {300, 300, 90}, {301, 300, 90}};
    std::string random = stream(starts, 39) + "30 70 0\n";
    for (int p = 41; p <= 50; ++p) random += "0 0\n";
    const SimRun run = runSim("1\n@50 \\e\n3\n", random);
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(field(run, 1, 3, "crashed"), true);
    EXPECT_EQ(field(run, 1, 3, "heading"), 120);
    EXPECT_EQ(field(run, 1, 4, "heading"), 90);
    EXPECT_EQ(field(run, 1, 4, "crashed"), false);
}

TEST(RaceSim, StopsWhenTheRandomStreamOrThePassLimitRunsOut) {
    const SimRun dry = runSim("1\n3\n", stream(calm, 5));
    EXPECT_EQ(dry.status, 4);
    EXPECT_EQ(result(dry, 1, "endedBy"), "stopped");
    EXPECT_EQ(result(dry, 1, "passes"), 6);

    const SimRun limited = runSim("1\n3\n", stream(calm, 100), "--max-passes 10");
    EXPECT_EQ(limited.status, 5);
    EXPECT_EQ(result(limited, 1, "endedBy"), "stopped");
    EXPECT_EQ(result(limited, 1, "passes"), 10);
    EXPECT_EQ(limited.lastScreen()[6], "   1. Starte Spiel");  // the menu stays on the text screen
}

TEST(RaceSim, AtLinesOfARaceThatEndsEarlierAreDropped) {
    // The race ends by Escape in pass 5; the "@9" line goes with it, and the
    // menu's next key is the "2" of the following line.
    const SimRun run = runSim("1\n@5 \\e\n@9 d\n2\n0\n3\n", stream(calm, 5));
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(result(run, 1, "passes"), 5);
    EXPECT_EQ(field(run, 1, 1, "heading"), 90);
    EXPECT_EQ(run.screens[2][0], "Grundeinstellungen:");
}

TEST(RaceSim, KeysTypedAtOnceAreReadOnePerPass) {
    // "dd" and Escape typed before pass 1: worm 1 turns right in passes 1 and
    // 2, and the race ends in pass 3.
    const SimRun run = runSim("1\n@1 dd\\e\n3\n", stream(calm, 3));
    ASSERT_EQ(run.status, 0) << run.stderrText;
    EXPECT_EQ(field(run, 1, 1, "heading"), 150);
    EXPECT_EQ(result(run, 1, "passes"), 3);
}

TEST(RaceSim, KeysLeftWhenTheRaceEndsAreDropped) {
    // The Escape that ends the race is blanked; the keys typed after it go
    // with the race, and the menu waits for a fresh key.
    const SimRun quit = runSim("1\n@1 \\e\\e1\n", stream(calm, 1));
    EXPECT_EQ(quit.status, 3) << quit.stderrText;  // the menu waits, the script is used up
    EXPECT_EQ(quit.lastScreen()[6], "   1. Starte Spiel");
    EXPECT_EQ(quit.race(2), nullptr);

    // A race ended by crashes in pass 2400, which reads the "x": "2", "8" and
    // the steering keys behind it would open the settings editor and become
    // player 1's name, the Escape clear it.
    const std::vector<WormStart> starts = {{100, 100, 0}, {200, 100, 0}, {300, 300, 90}, {302, 300, 270}};
    const SimRun crashes = runSim("1\n@2400 x28adws\\e\n3\n", stream(starts, 2400));
    ASSERT_EQ(crashes.status, 0) << crashes.stderrText;
    EXPECT_EQ(result(crashes, 1, "endedBy"), "crashes");
    EXPECT_EQ(result(crashes, 1, "passes"), 2400);
    ASSERT_EQ(crashes.screens.size(), 3u);  // the menu, the menu after the race, the farewell
    EXPECT_EQ(crashes.screens[1], crashes.screens[0]);
    EXPECT_EQ(crashes.lastScreen()[1], "   Vielen Dank, daß sie QUIRLZUG 360°");
}

TEST(RaceSim, TheSameSeedGivesTheSameRace) {
    const SimRun a = runSim("1\n1\n3\n", "", "--seed 42");
    const SimRun b = runSim("1\n1\n3\n", "", "--seed 42");
    const SimRun c = runSim("1\n1\n3\n", "", "--seed 43");
    ASSERT_EQ(a.status, 0);
    EXPECT_EQ(a.file("race-2.json"), b.file("race-2.json"));
    EXPECT_EQ(a.file("race-2.pix"), b.file("race-2.pix"));
    EXPECT_NE(a.file("race-2.json"), c.file("race-2.json"));
    // Every race seeds afresh: with one seed both races are the same.
    EXPECT_EQ(a.file("race-1.pix"), a.file("race-2.pix"));
}

}  // namespace
