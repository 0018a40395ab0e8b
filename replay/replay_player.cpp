// The replay being played and how far its keys have come.
#include "replay/replay_player.h"

#include "platform/key_queue.h"
#include "replay/surface_hash.h"

namespace {

struct ReplayPlay {
    const Replay* replay;  // the replay being played
    size_t nextKey;        // the next of its keys to post
};

ReplayPlay play{};

std::string outcome(uint32_t passes, bool byEscape, uint8_t winner) {
    return std::to_string(passes) + " passes by " + (byEscape ? "escape" : "crashes") + ", winner " +
           std::to_string(winner);
}

}  // namespace

void startReplay(const Replay& replay) {
    play = {&replay, 0};
    gameSettings = replay.settings;
    for (WormIndex i = 1; i <= wormCount; ++i) {
        worms[i].lastBoostMark = replay.lastBoostMark[i];
        worms[i].lastBrakeMark = replay.lastBrakeMark[i];
    }
}

uint64_t replaySeed() { return play.replay->seed; }

void postReplayKeys(uint32_t pass) {
    const auto& keys = play.replay->keys;
    while (play.nextKey < keys.size() && keys[play.nextKey].pass <= pass) postKey(plainKey(keys[play.nextKey++].code));
}

bool replayEndedAsRecorded(std::string& why) {
    const Replay& r = *play.replay;
    if (raceProgress.passes != r.passes || raceProgress.endedByEscape != r.endedByEscape || raceResult.winner != r.winner) {
        why = "the race ended after " + outcome(raceProgress.passes, raceProgress.endedByEscape, raceResult.winner) +
              ", not after " + outcome(r.passes, r.endedByEscape, r.winner) + " as its end line says";
        return false;
    }
    if (r.pictureKnown && surfaceHash() != r.picture) {
        why = "the race ended with another picture than its end line says";
        return false;
    }
    return true;
}
