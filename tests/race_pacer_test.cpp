// The race's pace on a simulated clock: passes run at racePassesPerSecond,
// frames come at the frame rate, and a stall does not fast-forward the race.
#include "game/race_pacer.h"

#include <gtest/gtest.h>

namespace {

// Runs passes on a clock where a pass takes no time and the caller sleeps
// exactly until the wake-up time; a stall of `stallMillis` happens as pass
// `stallPass` begins.
struct PacedRun {
    double now = 1000.0;
    uint32_t pass = 0;
    int frames = 0;
    RacePacer pacer{};

    explicit PacedRun(double frameMillis, double rate = 1.0) {
        pass = 1;
        startRacePacing(pacer, now, frameMillis, rate);
    }
    // Runs passes until the clock reaches `until`; returns the passes run.
    uint32_t runUntil(double until, uint32_t stallPass = 0, double stallMillis = 0) {
        const uint32_t first = pass;
        while (now < until) {
            if (pass == stallPass) now += stallMillis;
            double wakeAt = 0;
            if (racePassEndsFrame(pacer, pass, now, wakeAt)) {
                ++frames;
                if (wakeAt > now) now = wakeAt;
            }
            ++pass;
        }
        return pass - first;
    }
};

TEST(RacePacer, RunsThreeThousandPassesASecondInSixtyFrames) {
    for (double frame : {1000.0 / 60.0, 1000.0 / 50.0, 1000.0 / 30.0}) {
        PacedRun run(frame);
        const uint32_t passes = run.runUntil(run.now + 10000.0);
        EXPECT_NEAR(double(passes), 10 * racePassesPerSecond, racePassesPerSecond * frame / 1000.0 + 1) << frame;
        EXPECT_NEAR(run.frames, 10000.0 / frame, 1) << frame;
    }
}

TEST(RacePacer, AStallCatchesUpAtMostOneFrame) {
    const double frame = 1000.0 / 60.0;
    PacedRun run(frame);
    run.runUntil(run.now + 1000.0);
    // Five seconds lost as a pass begins: afterwards the race goes on at its
    // pace from then, not 15000 passes at once.
    const uint32_t stallPass = run.pass + 10;
    const double stallEnd = run.now + 5000.0;
    const uint32_t before = run.pass;
    run.runUntil(stallEnd + 1.0, stallPass, 5000.0);
    EXPECT_LE(double(run.pass - before), 10 + 3 * racePassesPerSecond * frame / 1000.0);
    const uint32_t after = run.runUntil(run.now + 1000.0);
    EXPECT_NEAR(double(after), racePassesPerSecond, racePassesPerSecond * frame / 1000.0 + 1);
}

TEST(RacePacer, APauseIsNotMadeUp) {
    const double frame = 1000.0 / 60.0;
    PacedRun run(frame);
    run.runUntil(run.now + 1000.0);
    // The race pauses for five seconds at the end of a frame, then goes on.
    double wakeAt = 0;
    while (!racePassEndsFrame(run.pacer, run.pass, run.now, wakeAt)) ++run.pass;
    ++run.pass;
    run.now += 5000.0;
    resumeRacePacing(run.pacer, run.now);
    // The first frame after it holds one frame's passes and ends a frame later.
    const double resumedAt = run.now;
    uint32_t passes = 0;
    while (!racePassEndsFrame(run.pacer, run.pass, run.now, wakeAt)) {
        ++run.pass;
        ++passes;
    }
    EXPECT_LE(double(passes), racePassesPerSecond * frame / 1000.0 + 1);
    EXPECT_DOUBLE_EQ(wakeAt, resumedAt + frame);
    run.now = wakeAt;
    ++run.pass;
    const uint32_t after = run.runUntil(run.now + 1000.0);
    EXPECT_NEAR(double(after), racePassesPerSecond, racePassesPerSecond * frame / 1000.0 + 1);
}

// The replay viewer's double pace is the pacer's rate: twice the passes in
// the same frames, and a stall (the viewer stopped for five seconds) shows
// at most one frame's passes at once, as in the game, not those five seconds.
TEST(RacePacer, DoublePaceRunsTwiceThePassesAndAStallDoesNotCatchUp) {
    const double frame = 1000.0 / 60.0;
    PacedRun run(frame, 2.0);
    const uint32_t passes = run.runUntil(run.now + 1000.0);
    EXPECT_NEAR(double(passes), 2 * racePassesPerSecond, 2 * racePassesPerSecond * frame / 1000.0 + 1);
    const uint32_t stallPass = run.pass + 10;
    const double stallEnd = run.now + 5000.0;
    const uint32_t before = run.pass;
    run.runUntil(stallEnd + 1.0, stallPass, 5000.0);
    EXPECT_LE(double(run.pass - before), 10 + 3 * 2 * racePassesPerSecond * frame / 1000.0);
    const uint32_t after = run.runUntil(run.now + 1000.0);
    EXPECT_NEAR(double(after), 2 * racePassesPerSecond, 2 * racePassesPerSecond * frame / 1000.0 + 1);
}

// Switching the pace in the middle of a race: from the next frame on the
// passes come at the new rate, and none are made up or lost at the switch.
TEST(RacePacer, TheRateSwitchesFromTheNextFrame) {
    const double frame = 1000.0 / 60.0;
    PacedRun run(frame);
    run.runUntil(run.now + 1000.0);
    setRacePacingRate(run.pacer, 2.0);
    const uint32_t doubled = run.runUntil(run.now + 1000.0);
    EXPECT_NEAR(double(doubled), 2 * racePassesPerSecond, 2 * racePassesPerSecond * frame / 1000.0 + 1);
    setRacePacingRate(run.pacer, 1.0);
    const uint32_t normal = run.runUntil(run.now + 1000.0);
    EXPECT_NEAR(double(normal), racePassesPerSecond, 2 * racePassesPerSecond * frame / 1000.0 + 1);
}

}  // namespace
