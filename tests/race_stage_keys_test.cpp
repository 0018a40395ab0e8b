// What the race window's keys do at each stage of a race: Escape ends the
// start pause and the race, Escape, Enter and space end the end pause, "p"
// and Pause pause a running race and let it go on, a paused race drops the
// rest but Escape; every other key goes to the key queue.
#include "game/race_stage_keys.h"

#include <gtest/gtest.h>

namespace {

constexpr WindowKey pauseKey{true, {}, false};
constexpr WindowKey plain(uint8_t code) { return {false, {false, code}, false}; }
constexpr WindowKey extended(uint8_t code) { return {false, {true, code}, false}; }
constexpr WindowKey held(WindowKey key) {
    key.repeat = true;
    return key;
}

struct StageKeyCase {
    const char* name;
    RaceStage stage;
    WindowKey key;
    WindowKeyEffect effect;
};

void PrintTo(const StageKeyCase& c, std::ostream* os) { *os << c.name; }
std::string caseName(const testing::TestParamInfo<StageKeyCase>& info) { return info.param.name; }

class RaceStageKeysTest : public testing::TestWithParam<StageKeyCase> {};

TEST_P(RaceStageKeysTest, Effect) {
    EXPECT_EQ(int(windowKeyEffect(GetParam().stage, GetParam().key)), int(GetParam().effect));
}

using S = RaceStage;
using E = WindowKeyEffect;

INSTANTIATE_TEST_SUITE_P(Stages, RaceStageKeysTest, testing::Values(
    StageKeyCase{"StartEscapeEndsTheRace", S::startPause, plain(keyEscape), E::endRace},
    // Keys typed in the start pause reach the first passes; so do "p", Enter and space.
    StageKeyCase{"StartSteeringKeyQueued", S::startPause, plain('s'), E::queue},
    StageKeyCase{"StartPQueued", S::startPause, plain('p'), E::queue},
    StageKeyCase{"StartEnterQueued", S::startPause, plain(keyEnter), E::queue},
    StageKeyCase{"StartPauseKeyDropped", S::startPause, pauseKey, E::drop},
    StageKeyCase{"RacingPPauses", S::racing, plain('p'), E::pause},
    StageKeyCase{"RacingPauseKeyPauses", S::racing, pauseKey, E::pause},
    StageKeyCase{"RacingEscapeQueued", S::racing, plain(keyEscape), E::queue},
    // Held down, the pause keys act once: their repeats are dropped; other keys repeat as ever.
    StageKeyCase{"RacingHeldPDropped", S::racing, held(plain('p')), E::drop},
    StageKeyCase{"RacingHeldPauseKeyDropped", S::racing, held(pauseKey), E::drop},
    StageKeyCase{"RacingHeldSteeringKeyQueued", S::racing, held(plain('a')), E::queue},
    StageKeyCase{"PausedHeldPDropped", S::paused, held(plain('p')), E::drop},
    StageKeyCase{"StartHeldPQueued", S::startPause, held(plain('p')), E::queue},
    StageKeyCase{"RacingCapitalPQueued", S::racing, plain('P'), E::queue},
    // The scan code 112 of an extended key is no "p".
    StageKeyCase{"RacingExtendedCodeQueued", S::racing, extended('p'), E::queue},
    StageKeyCase{"PausedPResumes", S::paused, plain('p'), E::resume},
    StageKeyCase{"PausedPauseKeyResumes", S::paused, pauseKey, E::resume},
    StageKeyCase{"PausedEscapeEndsTheRace", S::paused, plain(keyEscape), E::escape},
    StageKeyCase{"PausedSteeringKeyDropped", S::paused, plain('a'), E::drop},
    StageKeyCase{"PausedExtendedKeyDropped", S::paused, extended(72), E::drop},
    StageKeyCase{"PausedExtendedEscapeCodeDropped", S::paused, extended(keyEscape), E::drop},
    StageKeyCase{"EndEscapeEndsThePause", S::endPause, plain(keyEscape), E::endPause},
    StageKeyCase{"EndEnterEndsThePause", S::endPause, plain(keyEnter), E::endPause},
    StageKeyCase{"EndSpaceEndsThePause", S::endPause, plain(keySpace), E::endPause},
    // Other keys wait for the menu, as they always did.
    StageKeyCase{"EndMenuKeyQueued", S::endPause, plain('1'), E::queue},
    StageKeyCase{"EndPQueued", S::endPause, plain('p'), E::queue},
    StageKeyCase{"EndPauseKeyDropped", S::endPause, pauseKey, E::drop}),
    caseName);

// A watched race (the replay viewer): no key reaches the race at any stage.
class WatchedStageKeysTest : public testing::TestWithParam<StageKeyCase> {};

TEST_P(WatchedStageKeysTest, Effect) {
    EXPECT_EQ(int(watchedKeyEffect(GetParam().stage, GetParam().key)), int(GetParam().effect));
}

INSTANTIATE_TEST_SUITE_P(Stages, WatchedStageKeysTest, testing::Values(
    StageKeyCase{"StartSteeringKeyDropped", S::startPause, plain('s'), E::drop},
    StageKeyCase{"RacingSteeringKeyDropped", S::racing, plain('a'), E::drop},
    StageKeyCase{"RacingExtendedKeyDropped", S::racing, extended(72), E::drop},
    StageKeyCase{"EndMenuKeyDropped", S::endPause, plain('1'), E::drop},
    // Escape leaves at every stage, also while held.
    StageKeyCase{"StartEscapeLeaves", S::startPause, plain(keyEscape), E::leave},
    StageKeyCase{"RacingEscapeLeaves", S::racing, plain(keyEscape), E::leave},
    StageKeyCase{"PausedEscapeLeaves", S::paused, plain(keyEscape), E::leave},
    StageKeyCase{"EndEscapeLeaves", S::endPause, plain(keyEscape), E::leave},
    // The pause keys hold the race in its pauses too; held down they act once.
    StageKeyCase{"StartPHolds", S::startPause, plain('p'), E::pause},
    StageKeyCase{"RacingPauseKeyHolds", S::racing, pauseKey, E::pause},
    StageKeyCase{"EndPHolds", S::endPause, plain('p'), E::pause},
    StageKeyCase{"PausedPGoesOn", S::paused, plain('p'), E::resume},
    StageKeyCase{"RacingHeldPDropped", S::racing, held(plain('p')), E::drop},
    StageKeyCase{"RacingFSwitchesThePace", S::racing, plain('f'), E::switchPace},
    StageKeyCase{"StartFSwitchesThePace", S::startPause, plain('f'), E::switchPace},
    StageKeyCase{"RacingHeldFDropped", S::racing, held(plain('f')), E::drop},
    StageKeyCase{"RacingExtendedFDropped", S::racing, extended('f'), E::drop},
    StageKeyCase{"EndEnterEndsThePause", S::endPause, plain(keyEnter), E::endPause},
    StageKeyCase{"EndSpaceEndsThePause", S::endPause, plain(keySpace), E::endPause},
    StageKeyCase{"RacingSpaceDropped", S::racing, plain(keySpace), E::drop}),
    caseName);

}  // namespace
