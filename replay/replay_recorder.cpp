// The race's recording, kept from the seed to the end of its passes.
#include "replay/replay_recorder.h"

#include "platform/graphics.h"
#include "replay/surface_hash.h"

namespace {

struct RaceRecording {
    bool recording;  // a race is being recorded
    Replay replay;   // what has been taken down so far
};

RaceRecording recording{};

}  // namespace

void startRaceRecording(uint64_t seed) {
    Replay& r = recording.replay;
    r = Replay{};
    r.start = captureRaceStart(seed);
    recording.recording = true;
}

void recordKeyRead(uint8_t code) {
    // The race reads keys only in its passes, counted from 1.
    if (!recording.recording || raceProgress.passes == 0) return;
    addReplayKey(recording.replay.keys, raceProgress.passes, code);
}

namespace {

const Replay* finish(uint32_t passes, RaceEnd end, uint8_t winner) {
    recording.recording = false;
    Replay& r = recording.replay;
    r.passes = passes;
    r.endedBy = end;
    r.winner = winner;
    r.start.builtinFont = !triplexTextStroked();
    r.pictureKnown = true;
    r.picture = surfaceHash();
    return &r;
}

}  // namespace

const Replay* finishRaceRecording() {
    if (!recording.recording) return nullptr;
    return finish(raceProgress.passes, raceProgress.endedByEscape ? RaceEnd::escape : RaceEnd::crashes,
                  raceResult.winner);
}

const Replay* finishCutShortRecording(RaceEnd end, uint32_t passes) {
    if (!recording.recording) return nullptr;
    if (passes == 0) {
        recording.recording = false;  // cut short in its start pause: nothing to play again
        return nullptr;
    }
    return finish(passes, end, 0);
}
