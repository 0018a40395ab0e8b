// quirlzug-sim --replay FILE: the race of a replay, run headless and unpaced;
// it writes race-1.pix, race-1.png and race-1.json as for a key script, and
// with --gif the race as an animated GIF at the game's pace.
#pragma once

#include <cstdint>
#include <string>

struct SimReplayOptions {
    std::string replayFile;  // --replay
    std::string outFolder;   // --out
    std::string gifFile;     // --gif, "" for none
    uint32_t gifPasses;      // --gif-passes: race passes per frame, default 100
    int gifScale;            // --gif-scale: picture pixels per surface pixel, default 1
};

// Called by the simulator's main for --replay; ends the program: 0 with the
// files written (a race cut short by the game's end also says so on standard
// error), 2 (nothing written) for a file that is not a good replay or a race
// that does not end as the replay says, 6 if the GIF cannot be written.
[[noreturn]] void runSimReplay(const SimReplayOptions& options);
