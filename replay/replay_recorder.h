// Records the race as it runs: its inputs as it draws its seed, then every
// key its passes read, then its outcome once its passes have ended. Every key
// the race reads passes through readKey; a backend that records hands
// recordKeyRead to the platform as its keyRead, so the choke point sees them.
#pragma once

#include <cstdint>

#include "replay/replay.h"

// Called by the backend's randomSeed as a race draws its seed: takes down the
// settings, the gauge marks the race starts from and the seed, and starts
// taking down keys.
void startRaceRecording(uint64_t seed);
// Called by readKey (through platform.keyRead) with every key it returns; kept
// with its pass while a race is recorded and has begun its passes.
void recordKeyRead(uint8_t code);
// Called by the backend once the race's passes have ended (the game: before
// the winner's pause, or as a race ended by Escape closes its screen): the
// replay with the race's outcome, or nullptr if no race is being recorded.
// Recording stops.
const Replay* finishRaceRecording();
// Called by the game as it is ended during a race (`end` a signal or the
// display lost) after `passes` whole passes: the replay as the race stands,
// with no winner and the picture of that moment; nullptr if no race is being
// recorded or none of its passes has run. Recording stops.
const Replay* finishCutShortRecording(RaceEnd end, uint32_t passes);
