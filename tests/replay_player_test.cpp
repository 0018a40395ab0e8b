// The headless run that checks a replay before the viewer shows it: a golden
// race passes; one whose end line says otherwise, or that goes on past its
// end, is refused with the reason; a race cut short stops after its last pass.
#include "replay/replay_player.h"

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "replay/replay_format.h"

namespace {

Replay golden(const char* name) {
    Replay replay;
    std::string message;
    EXPECT_TRUE(readReplayFile(std::string(QUIRLZUG_GOLDEN_DIR) + "/" + name, replay, message)) << message;
    return replay;
}

// The replay cut after `passes`, its later keys dropped, as the game saves it.
Replay cutAfter(Replay replay, uint32_t passes, RaceEnd end) {
    ReplayKeys kept;
    size_t k = 0;
    for (const ReplayKeyRun& run : replay.keys.runs)
        for (uint32_t n = 0; n < run.count; ++n, ++k)
            if (run.firstPass + n <= passes) addReplayKey(kept, run.firstPass + n, replay.keys.codes[k]);
    replay.keys = kept;
    replay.passes = passes;
    replay.endedBy = end;
    replay.winner = 0;
    replay.pictureKnown = false;
    return replay;
}

struct CheckCase {
    const char* name;
    Replay (*replay)();
    bool good;
    const char* why;  // a part of the reason
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class HeadlessCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(HeadlessCheck, TellsWhetherTheRaceEndsAsItsEndLineSays) {
    const Replay replay = GetParam().replay();
    platform.showText = nullptr;  // marks the record: it must come back as it was
    std::string why;
    EXPECT_EQ(replayRunsAsRecorded(replay, why), GetParam().good) << why;
    EXPECT_NE(why.find(GetParam().why), std::string::npos) << why;
    EXPECT_EQ(platform.showText, nullptr);
    platform = nullBackend;
}

INSTANTIATE_TEST_SUITE_P(Replays, HeadlessCheck, testing::Values(
    CheckCase{"ByCrashes", [] { return golden("player-one-wins.qzr"); }, true, ""},
    CheckCase{"ByEscape", [] { return golden("speed-keys-escape.qzr"); }, true, ""},
    CheckCase{"OtherWinner", [] { Replay r = golden("player-one-wins.qzr"); r.winner = 2; return r; }, false,
              "the race ended after 13980 passes by crashes, winner 1, not after 13980 passes by crashes, winner 2"},
    CheckCase{"OtherPicture", [] { Replay r = golden("player-one-wins.qzr"); r.picture ^= 1; return r; }, false,
              "another picture"},
    CheckCase{"GoesOnPastItsEnd", [] { return cutAfter(golden("player-one-wins.qzr"), 5000, RaceEnd::crashes); }, false,
              "the race goes on past pass 5000"},
    CheckCase{"CutShortBySignal", [] { return cutAfter(golden("player-one-wins.qzr"), 5000, RaceEnd::signal); }, true, ""},
    CheckCase{"CutShortAtItsFirstPass", [] { return cutAfter(golden("speed-keys-escape.qzr"), 1, RaceEnd::display); },
              true, ""},
    CheckCase{"CutShortAfterItsEnd", [] { return cutAfter(golden("player-one-wins.qzr"), 14000, RaceEnd::signal); },
              false, "the race ended after 13980 passes by crashes, winner 1, not after 14000 passes by signal"}));

}  // namespace
