// Plays a replay's race again: the race is given the replay's inputs and, at
// the start of each pass, the key that pass read, so runRace runs exactly as
// it ran when it was recorded. The key queue holds nothing else meanwhile.
#pragma once

#include <cstdint>
#include <string>

#include "replay/replay.h"

// Called by a player before runRace: the settings, gauge marks and font of the
// replay, its keys from the first. The replay must outlive the race.
void startReplay(const Replay& replay);
// Called by the player's randomSeed: the seed the race drew.
uint64_t replaySeed();
// Called by the player's beginRacePass: posts the key (or keys, if the pass
// reads more) that `pass` read when the race was recorded.
void postReplayKeys(uint32_t pass);
// Called as the race closes its screen: whether it ended as the replay says;
// if not, `why` tells how it ended instead.
bool replayEndedAsRecorded(std::string& why);
