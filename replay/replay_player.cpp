// The replay being played and how far its keys have come.
#include "replay/replay_player.h"

#include "platform/graphics.h"
#include "platform/key_queue.h"
#include "replay/surface_hash.h"

namespace {

struct ReplayPlay {
    const Replay* replay;  // the replay being played
    size_t nextKey;        // the next of its keys to post
    size_t run;            // the run it is in
    uint32_t nextPass;     // the pass that read it
};

ReplayPlay play{};

std::string outcome(uint32_t passes, bool byEscape, uint8_t winner) {
    return std::to_string(passes) + " passes by " + (byEscape ? "escape" : "crashes") + ", winner " +
           std::to_string(winner);
}

}  // namespace

void startReplay(const Replay& replay) {
    play = {&replay, 0, 0, replay.keys.runs.empty() ? 0 : replay.keys.runs[0].firstPass};
    gameSettings = replay.settings;
    drawTriplexInBuiltinFont(replay.builtinFont);
    for (WormIndex i = 1; i <= wormCount; ++i) {
        worms[i].lastBoostMark = replay.lastBoostMark[i];
        worms[i].lastBrakeMark = replay.lastBrakeMark[i];
    }
}

uint64_t replaySeed() { return play.replay->seed; }

void postReplayKeys(uint32_t pass) {
    const ReplayKeys& keys = play.replay->keys;
    while (play.nextKey < keys.codes.size() && play.nextPass <= pass) {
        postKey(plainKey(keys.codes[play.nextKey++]));
        const ReplayKeyRun& run = keys.runs[play.run];
        if (play.nextPass - run.firstPass + 1 < run.count) {
            ++play.nextPass;
        } else if (++play.run < keys.runs.size()) {
            play.nextPass = keys.runs[play.run].firstPass;
        }
    }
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
