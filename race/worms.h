// The state every race operation shares: the worm table and the race result.
// Global for the whole run; setupRace resets it at the start of each race,
// except the two gauge marks, which carry over from race to race.
#pragma once

#include <cstdint>
#include <string>

#include "race/real48.h"

using WormIndex = int;  // 1 to 4; who drives which is the roster's (race/roster.h)
constexpr int wormCount = 4;

struct Worm {
    uint16_t heading;       // whole degrees, 0 = up, growing clockwise
    Real48 dirX;            // one step along x, from heading
    Real48 dirY;            // one step along y, from heading
    Real48 posX;            // position in pixels, x to the right
    Real48 posY;            // position in pixels, y downwards
    uint16_t speedLevel;    // 10 = neutral, lower = faster
    uint16_t tick;          // passes since the last step
    uint32_t distance;      // steps made in this race
    Real48 boostReserve;    // spent below level 10, at most 50
    Real48 brakeReserve;    // spent above level 10, at most 50
    uint8_t lastBoostMark;  // boost gauge mark drawn last
    uint8_t lastBrakeMark;  // brake gauge mark drawn last
    bool shieldOn;          // passes through trails
    uint16_t shieldUsed;    // shielded steps used in this race
    bool crashed;           // out of the race
};

// Index 0 is unused, so that worms[i] is worm i.
extern Worm worms[wormCount + 1];

struct RaceResult {
    uint8_t winner;         // winning WormIndex, 0 for none
    uint32_t bestDistance;  // greatest distance found by the winner search
};
extern RaceResult raceResult;

// How far the race has come, for whoever watches it (the simulator's outputs).
struct RaceProgress {
    uint32_t passes;      // race passes run in this race
    bool endedByEscape;   // the race ended by Escape rather than by crashes
};
extern RaceProgress raceProgress;

// A worm's colour: its entry of wormColour.
uint8_t wormColourOf(WormIndex i);
// A worm's name, as the winner's announcement writes it: a person's name
// from the settings, or "Computer 1" and "Computer 2".
std::string wormName(WormIndex i);
