// The set-up the race unit tests share: platform hooks replaced by fakes, a
// scripted random stream, a fresh graphics screen, default settings and an
// empty worm table.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include "platform/backend.h"
#include "platform/graphics.h"
#include "race/arena.h"
#include "race/race.h"
#include "state/settings.h"

constexpr uint8_t black = colourFree;
constexpr uint8_t red = colourCrashBox;
constexpr uint8_t grey = colourLightGrey;
constexpr uint8_t white = colourBorder;

inline std::deque<uint16_t> randomValues;   // the values the next draws give; 0 once used up
inline std::vector<uint16_t> randomRanges;  // the range of every draw made

// The scripted draw: records the range asked for and gives the next scripted value.
inline uint16_t scriptedRandom(uint16_t n) {
    randomRanges.push_back(n);
    if (randomValues.empty()) return 0;
    const uint16_t v = randomValues.front();
    randomValues.pop_front();
    return v;
}

// Routes every draw through scriptedRandom, with no value scripted and no draw recorded yet.
inline void useScriptedRandom() {
    platform.scriptedRandom = scriptedRandom;
    randomValues.clear();
    randomRanges.clear();
}

// Opens the graphics screen by autodetection and clears it in its graphics mode.
inline void openScreen() {
    int driver = DETECT, mode = 0;
    initgraph(driver, mode, "");
    setgraphmode(mode);
}

// Every worm record back to its zero state.
inline void resetWorms() {
    for (WormIndex i = 1; i <= wormCount; ++i) worms[i] = Worm{};
}

// Sets worm i's heading and derives its direction vector from it.
inline void turnTo(WormIndex i, uint16_t heading) {
    worms[i].heading = heading;
    updateDirection(i);
}

// A race test: window, text and exit hooks faked, default settings, an empty
// worm table; afterwards an open screen is closed and the hooks are restored.
class RaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = platform;
        platform = nullBackend;
        platform.exitProgram = [](int) { std::abort(); };
        setDefaultSettings();
        resetWorms();
    }
    void TearDown() override {
        if (surface.open) closegraph();
        platform = saved_;
    }

    // Worm i at pixel (x, y) with `heading`, at speed level 10.
    static void place(WormIndex i, int x, int y, uint16_t heading) {
        Worm& w = worms[i];
        w.posX = Real48::fromInt(x);
        w.posY = Real48::fromInt(y);
        w.speedLevel = 10;
        turnTo(i, heading);
    }

private:
    PlatformBackend saved_{};
};
