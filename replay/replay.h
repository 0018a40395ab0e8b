// A replay: everything one race is a function of, and how it ended. The race
// reads nothing but the settings, the two gauge marks of every worm (they carry
// over from the race before), the seed of its random generator and the keys its
// passes read; given those, it runs the same again, pixel for pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "race/worms.h"
#include "state/settings.h"

// One key the race read: the code readKey returned and the pass that read it.
struct ReplayKey {
    uint32_t pass;  // 1 = the race's first pass
    uint8_t code;   // code page 437, or the 0 and the scan code of an extended key
};

struct Replay {
    GameSettings settings;                  // as the race ran with them
    uint8_t lastBoostMark[wormCount + 1];   // worm 1 to 4's boost mark as the race began (entry 0 unused)
    uint8_t lastBrakeMark[wormCount + 1];   // and its brake mark
    uint64_t seed;                          // what the race's seedRandom drew
    std::vector<ReplayKey> keys;            // every key the race read, in the order read, one pass each
    uint32_t passes;                        // the passes the race ran
    bool endedByEscape;                     // ended by Escape (or by closing the window), not by crashes
    uint8_t winner;                         // the winning WormIndex, 0 for none
    bool pictureKnown;                      // the end line gives the last picture's fingerprint
    uint32_t picture;                       // that fingerprint (surfaceHash)
    int endLineNumber;                      // where the end line stood in the file read, 0 if not read
};
