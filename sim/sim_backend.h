// The simulator's backend: an in-memory console and surface, keys from the
// key script, no pacing and pauses that take no time.
#pragma once

#include <cstdint>
#include <string>

#include "sim/key_script.h"
#include "sim/random_stream.h"

struct SimOptions {
    std::string outFolder;       // --out
    KeyScript keys;              // --keys (no lines: no key is ever typed)
    bool scriptedRandom;         // --random given
    RandomStream random;         // --random
    uint64_t seed;               // --seed, default 1
    uint64_t maxPasses;          // --max-passes, default 20000000
    bool recordReplays;          // --record: every race also as race-N.qzr
};

// Exit statuses of the simulator's own stops.
constexpr int simScriptError = 2;
constexpr int simKeysUsedUp = 3;
constexpr int simRandomUsedUp = 4;
constexpr int simPassLimit = 5;
constexpr int simOutputFailed = 6;  // an output file could not be written

// Fills in the platform record for the simulator.
void useSimBackend(SimOptions options);
