// Everything a race is a function of besides the keys its passes read: the
// settings, the gauge marks carried over from the race before, the seed its
// generator draws, the font its text is drawn in, and who drives which worm.
// A replay keeps one and the network's start message carries one; whoever
// runs a race again (a replay, the other machine) applies it first.
#pragma once

#include <cstdint>

#include "race/roster.h"
#include "race/worms.h"
#include "state/settings.h"

struct RaceStart {
    GameSettings settings;                 // as the race runs with them
    uint8_t lastBoostMark[wormCount + 1];  // worm 1 to 4's boost mark as the race begins (entry 0 unused)
    uint8_t lastBrakeMark[wormCount + 1];  // and its brake mark
    uint64_t seed;                         // what the race's seedRandom drew
    bool builtinFont;                      // the race draws its text in the built-in font (no stroked font file)
    Roster roster = defaultRoster;         // who drives which worm
};

// The start pause: how long the arena is shown before the first pass.
constexpr int startPauseMillis = 10000;

// Called as a race is seeded (by the recorder, the network's host): the
// settings, marks and roster in force now, with the seed drawn. The font is
// known once the race has drawn its text (triplexTextStroked): the recorder
// sets it as the race closes.
RaceStart captureRaceStart(uint64_t seed);
// Called before a race runs again from its start (a replay, a network
// guest): puts its settings, marks, font and roster in force. The persons'
// seats keep whether they are at this keyboard or over the network.
void applyRaceStart(const RaceStart& start);
