// Records the race as it runs: its inputs as it draws its seed, then every
// key its passes read, then its outcome as it closes its screen. Every key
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
// Called by the backend as the race closes its screen: the replay with the
// race's outcome, or nullptr if no race was recorded. Recording stops.
const Replay* finishRaceRecording();
