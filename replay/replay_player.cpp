// The replay being played and how far its keys have come; the headless run
// that checks a replay before it is shown.
#include "replay/replay_player.h"

#include "platform/graphics.h"
#include "platform/backend.h"
#include "platform/key_queue.h"
#include "race/race.h"
#include "replay/surface_hash.h"

namespace {

struct ReplayPlay {
    const Replay* replay;  // the replay being played
    size_t nextKey;        // the next of its keys to post
    size_t run;            // the run it is in
    uint32_t nextPass;     // the pass that read it
    uint32_t stoppedAt;    // the pass beyond the end the race stopped before, 0 while it runs
};

ReplayPlay play{};

std::string outcome(uint32_t passes, RaceEnd end, uint8_t winner) {
    return std::to_string(passes) + " passes by " + raceEndName(end) + ", winner " + std::to_string(winner);
}

bool pictureAsRecorded(std::string& why) {
    if (!play.replay->pictureKnown || surfaceHash() == play.replay->picture) return true;
    why = "the race ended with another picture than its end line says";
    return false;
}

// The headless run of replayRunsAsRecorded: its verdict, taken once.
struct HeadlessCheck {
    bool decided;     // the race has ended or stopped
    bool good;        // as the replay says
    std::string why;  // otherwise, how it ended instead
};

HeadlessCheck check{};

void decide() {
    if (check.decided) return;
    check.decided = true;
    check.good = replayEndedAsRecorded(check.why);
}

uint64_t checkSeed() { return replaySeed(); }

void checkBeginPass(uint32_t pass) {
    if (!check.decided && replayStopsBefore(pass)) {
        decide();
        // What the race does beyond its end no longer counts: end it here.
        postEscapeFirst();
        return;
    }
    postReplayKeys(pass);
}

}  // namespace

void startReplay(const Replay& replay) {
    play = {&replay, 0, 0, replay.keys.runs.empty() ? 0 : replay.keys.runs[0].firstPass, 0};
    applyRaceStart(replay.start);
}

uint64_t replaySeed() { return play.replay->start.seed; }

bool replayStopsBefore(uint32_t pass) {
    if (pass <= play.replay->passes) return false;
    play.stoppedAt = pass;
    return true;
}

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
    if (play.stoppedAt != 0) {
        if (raceCutShort(r.endedBy)) return pictureAsRecorded(why);
        why = "the race goes on past pass " + std::to_string(r.passes) + ", where this line ends it";
        return false;
    }
    const RaceEnd end = raceProgress.endedByEscape ? RaceEnd::escape : RaceEnd::crashes;
    if (raceProgress.passes != r.passes || end != r.endedBy || raceResult.winner != r.winner) {
        why = "the race ended after " + outcome(raceProgress.passes, end, raceResult.winner) + ", not after " +
              outcome(r.passes, r.endedBy, r.winner) + " as its end line says";
        return false;
    }
    return pictureAsRecorded(why);
}

bool replayRunsAsRecorded(const Replay& replay, std::string& why) {
    const PlatformBackend before = platform;
    platform = nullBackend;
    platform.randomSeed = checkSeed;
    platform.beginRacePass = checkBeginPass;
    platform.closeWindow = decide;
    check = {};
    startReplay(replay);
    runRace();
    platform = before;
    why = check.why;
    return check.good;
}
