// A replay: everything one race is a function of, and how it ended. The race
// reads nothing but the settings, the two gauge marks of every worm (they carry
// over from the race before), the seed of its random generator and the keys its
// passes read; given those, it runs the same again, pixel for pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "race/race_start.h"
#include "race/worms.h"

// Keys read in passes that follow one another, one a pass.
struct ReplayKeyRun {
    uint32_t firstPass;  // the pass that read the run's first key, from 1
    uint32_t count;      // its keys, from 1
};

// Every key the race read, in the order read, one a pass: the codes, and
// their passes as runs, so that a key takes a byte however the file has it.
struct ReplayKeys {
    std::vector<uint8_t> codes;      // code page 437, or the 0 and the scan code of an extended key
    std::vector<ReplayKeyRun> runs;  // the passes of `codes`, in order
};

// How a race ended: by crashes, by Escape (or by closing the window), or cut
// short during its passes when the game itself was ended (a signal, Ctrl+C,
// the terminal closed; the display lost) or a network race lost the other
// machine, saved as it stood.
enum class RaceEnd : uint8_t { crashes, escape, signal, display, connection };

// The end line's word for it; the simulator's race-N.json says it the same way.
inline const char* raceEndName(RaceEnd end) {
    switch (end) {
        case RaceEnd::crashes: return "crashes";
        case RaceEnd::escape: return "escape";
        case RaceEnd::signal: return "signal";
        case RaceEnd::display: return "display";
        case RaceEnd::connection: return "connection";
    }
    return "crashes";
}

// A race cut short has no winner and no end of its own: it stops after its last pass.
inline bool raceCutShort(RaceEnd end) {
    return end == RaceEnd::signal || end == RaceEnd::display || end == RaceEnd::connection;
}

struct Replay {
    RaceStart start;                        // what the race began with
    ReplayKeys keys;                        // every key the race read
    uint32_t passes;                        // the passes the race ran
    RaceEnd endedBy;                        // how the race ended
    uint8_t winner;                         // the winning WormIndex, 0 for none
    bool pictureKnown;                      // the end line gives the last picture's fingerprint
    uint32_t picture;                       // that fingerprint (surfaceHash)
    int endLineNumber;                      // where the end line stood in the file read, 0 if not read
};

// The pass that read the last key, 0 before any.
inline uint32_t lastKeyPass(const ReplayKeys& keys) {
    return keys.runs.empty() ? 0 : keys.runs.back().firstPass + keys.runs.back().count - 1;
}

// Called by the recorder and the file's reader with each key in turn; `pass`
// comes after the last key's.
inline void addReplayKey(ReplayKeys& keys, uint32_t pass, uint8_t code) {
    if (!keys.runs.empty() && pass == uint64_t(lastKeyPass(keys)) + 1)
        ++keys.runs.back().count;
    else
        keys.runs.push_back({pass, 1});
    keys.codes.push_back(code);
}
