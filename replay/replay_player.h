// Plays a replay's race again: the race is given the replay's inputs and, at
// the start of each pass, the key that pass read, so runRace runs exactly as
// it ran when it was recorded. The key queue holds nothing else meanwhile. A
// race that was cut short stops before the first pass it did not run.
#pragma once

#include <cstdint>
#include <string>

#include "replay/replay.h"

// Called by a player before runRace: the settings, gauge marks and font of the
// replay, its keys from the first. The replay must outlive the race.
void startReplay(const Replay& replay);
// Called by the player's randomSeed: the seed the race drew.
uint64_t replaySeed();
// Called by the player's beginRacePass before postReplayKeys: true when
// `pass` lies beyond the replay's last pass, so the race must not run it. A
// race cut short (by=signal or display) stops there as it stood; any other has
// gone on past its end. replayEndedAsRecorded then tells which.
bool replayStopsBefore(uint32_t pass);
// Called by the player's beginRacePass: posts the key (or keys, if the pass
// reads more) that `pass` read when the race was recorded.
void postReplayKeys(uint32_t pass);
// Called as the race closes its screen, or as it stops before a pass beyond
// the replay's last: whether it ended as the replay says; if not, `why` tells
// how it ended instead.
bool replayEndedAsRecorded(std::string& why);
// Called by the replay viewer before it opens its window: runs the replay's
// race on the null backend, unpaced (a fraction of a second), and checks its
// end as replayEndedAsRecorded does. The platform record is left as it was.
bool replayRunsAsRecorded(const Replay& replay, std::string& why);
