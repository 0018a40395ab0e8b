// What the race window's keys do at each stage of a race, by their roles:
// Escape ends the start pause and the race, Enter and space skip to its
// countdown; Escape, Enter and space end the end pause, "n" starts the next
// race from it; "p" and Pause pause a running race and let it go on, a paused
// race drops the rest but Escape; a controller's Start pauses and goes on and
// does what Enter does in the pauses, its south button is the next race from
// the end pause; "m" switches the sound at every stage; every other key goes
// to the key queue.
#include "game/race_stage_keys.h"

#include <gtest/gtest.h>

#include "case_name.h"

namespace {

using R = KeyRole;

constexpr WindowKey pauseKey{R::pause, false, {}, false};
constexpr WindowKey padStart{R::padStart, false, {}, false};
constexpr WindowKey key(KeyRole role, uint8_t code) { return {role, true, {false, code}, false}; }
constexpr WindowKey plain(uint8_t code) { return key(R::plain, code); }
constexpr WindowKey extended(uint8_t code) { return {R::plain, true, {true, code}, false}; }
constexpr WindowKey escapeKey = key(R::end, keyEscape);
constexpr WindowKey pKey = key(R::pause, 'p');
constexpr WindowKey enterKey = key(R::go, keyEnter);
constexpr WindowKey spaceKey = key(R::go, keySpace);
constexpr WindowKey nKey = key(R::next, 'n');
constexpr WindowKey mKey = key(R::mute, 'm');
constexpr WindowKey southKey = key(R::padSouth, 's');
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

class RaceStageKeysTest : public testing::TestWithParam<StageKeyCase> {};

TEST_P(RaceStageKeysTest, Effect) {
    EXPECT_EQ(int(windowKeyEffect(GetParam().stage, GetParam().key)), int(GetParam().effect));
}

using S = RaceStage;
using E = WindowKeyEffect;

INSTANTIATE_TEST_SUITE_P(Stages, RaceStageKeysTest, testing::Values(
    StageKeyCase{"StartEscapeEndsTheRace", S::startPause, escapeKey, E::endRace},
    // Keys typed in the start pause reach the first passes; so does "p".
    StageKeyCase{"StartSteeringKeyQueued", S::startPause, plain('s'), E::queue},
    StageKeyCase{"StartPQueued", S::startPause, pKey, E::queue},
    StageKeyCase{"StartPauseKeyDropped", S::startPause, pauseKey, E::drop},
    // Enter, space and a controller's Start skip to the countdown and never reach the race.
    StageKeyCase{"StartEnterSkips", S::startPause, enterKey, E::skipCountdown},
    StageKeyCase{"StartSpaceSkips", S::startPause, spaceKey, E::skipCountdown},
    StageKeyCase{"StartPadStartSkips", S::startPause, padStart, E::skipCountdown},
    StageKeyCase{"StartSouthIsTheShield", S::startPause, southKey, E::queue},
    StageKeyCase{"StartNQueued", S::startPause, nKey, E::queue},
    StageKeyCase{"RacingPPauses", S::racing, pKey, E::pause},
    StageKeyCase{"RacingPauseKeyPauses", S::racing, pauseKey, E::pause},
    StageKeyCase{"RacingPadStartPauses", S::racing, padStart, E::pause},
    StageKeyCase{"RacingEscapeQueued", S::racing, escapeKey, E::queue},
    StageKeyCase{"RacingSouthIsTheShield", S::racing, southKey, E::queue},
    StageKeyCase{"RacingEnterQueued", S::racing, enterKey, E::queue},
    // Held down, the pause keys act once: their repeats are dropped; a held turn repeats.
    StageKeyCase{"RacingHeldPDropped", S::racing, held(pKey), E::drop},
    StageKeyCase{"RacingHeldPauseKeyDropped", S::racing, held(pauseKey), E::drop},
    StageKeyCase{"RacingHeldSteeringKeyQueued", S::racing, held(plain('a')), E::queue},
    StageKeyCase{"PausedHeldPDropped", S::paused, held(pKey), E::drop},
    StageKeyCase{"StartHeldPQueued", S::startPause, held(pKey), E::queue},
    StageKeyCase{"RacingCapitalPQueued", S::racing, plain('P'), E::queue},
    // The scan code 112 of an extended key is no "p".
    StageKeyCase{"RacingExtendedCodeQueued", S::racing, extended('p'), E::queue},
    StageKeyCase{"PausedPResumes", S::paused, pKey, E::resume},
    StageKeyCase{"PausedPauseKeyResumes", S::paused, pauseKey, E::resume},
    StageKeyCase{"PausedPadStartResumes", S::paused, padStart, E::resume},
    StageKeyCase{"PausedEscapeEndsTheRace", S::paused, escapeKey, E::escape},
    StageKeyCase{"PausedSteeringKeyDropped", S::paused, plain('a'), E::drop},
    StageKeyCase{"PausedExtendedKeyDropped", S::paused, extended(72), E::drop},
    StageKeyCase{"PausedExtendedEscapeCodeDropped", S::paused, extended(keyEscape), E::drop},
    StageKeyCase{"EndEscapeEndsThePause", S::endPause, escapeKey, E::endPause},
    StageKeyCase{"EndEnterEndsThePause", S::endPause, enterKey, E::endPause},
    StageKeyCase{"EndSpaceEndsThePause", S::endPause, spaceKey, E::endPause},
    StageKeyCase{"EndPadStartEndsThePause", S::endPause, padStart, E::endPause},
    // "n" and the south button: the next race at once.
    StageKeyCase{"EndNIsTheNextRace", S::endPause, nKey, E::rematch},
    StageKeyCase{"EndSouthIsTheNextRace", S::endPause, southKey, E::rematch},
    StageKeyCase{"EndCapitalNQueued", S::endPause, plain('N'), E::queue},
    // Other keys are queued and dropped as the race closes.
    StageKeyCase{"EndMenuKeyQueued", S::endPause, plain('1'), E::queue},
    StageKeyCase{"EndPQueued", S::endPause, pKey, E::queue},
    StageKeyCase{"EndPauseKeyDropped", S::endPause, pauseKey, E::drop},
    // The window takes "m" at every stage, as it takes F11.
    StageKeyCase{"StartMSwitchesTheSound", S::startPause, mKey, E::switchSound},
    StageKeyCase{"RacingMSwitchesTheSound", S::racing, mKey, E::switchSound},
    StageKeyCase{"PausedMSwitchesTheSound", S::paused, mKey, E::switchSound},
    StageKeyCase{"EndMSwitchesTheSound", S::endPause, mKey, E::switchSound},
    StageKeyCase{"RacingCapitalMQueued", S::racing, plain('M'), E::queue}),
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
    StageKeyCase{"EndNDropped", S::endPause, nKey, E::drop},
    StageKeyCase{"StartEnterDropped", S::startPause, enterKey, E::drop},
    // Escape leaves at every stage, also while held.
    StageKeyCase{"StartEscapeLeaves", S::startPause, escapeKey, E::leave},
    StageKeyCase{"RacingEscapeLeaves", S::racing, escapeKey, E::leave},
    StageKeyCase{"PausedEscapeLeaves", S::paused, escapeKey, E::leave},
    StageKeyCase{"EndEscapeLeaves", S::endPause, escapeKey, E::leave},
    // The pause keys hold the race in its pauses too; held down they act once.
    StageKeyCase{"StartPHolds", S::startPause, pKey, E::pause},
    StageKeyCase{"RacingPauseKeyHolds", S::racing, pauseKey, E::pause},
    StageKeyCase{"RacingPadStartHolds", S::racing, padStart, E::pause},
    StageKeyCase{"EndPHolds", S::endPause, pKey, E::pause},
    StageKeyCase{"PausedPGoesOn", S::paused, pKey, E::resume},
    StageKeyCase{"RacingHeldPDropped", S::racing, held(pKey), E::drop},
    StageKeyCase{"RacingFSwitchesThePace", S::racing, plain('f'), E::switchPace},
    StageKeyCase{"StartFSwitchesThePace", S::startPause, plain('f'), E::switchPace},
    StageKeyCase{"RacingHeldFDropped", S::racing, held(plain('f')), E::drop},
    StageKeyCase{"RacingExtendedFDropped", S::racing, extended('f'), E::drop},
    StageKeyCase{"RacingMSwitchesTheSound", S::racing, mKey, E::switchSound},
    StageKeyCase{"EndEnterEndsThePause", S::endPause, enterKey, E::endPause},
    StageKeyCase{"EndSpaceEndsThePause", S::endPause, spaceKey, E::endPause},
    StageKeyCase{"EndPadStartEndsThePause", S::endPause, padStart, E::endPause},
    StageKeyCase{"RacingSpaceDropped", S::racing, spaceKey, E::drop}),
    caseName);

}  // namespace
