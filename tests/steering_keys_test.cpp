// Keyboard steering of the two player worms.
#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/key_queue.h"
#include "race_fixture.h"

namespace {

// Posts keys to the queue, calls readSteeringKeys and compares the worms' heading, level and
// shield with what is expected. A call takes at most one code from the queue, stores it in
// lastKey, lets it act on the player worm it belongs to and then recomputes the directions of the
// four worms; with an empty queue it leaves the worms alone and sets lastKey to a space. Worms,
// settings, queue and lastKey are global, so the fixture resets worms, settings and queue before a
// test.
struct PlayerState {
    uint16_t heading;
    uint16_t speedLevel;
    bool shieldOn;
};

// Matches no limit: from here a turn, a speed change or a shield switch by a stray key would show.
constexpr PlayerState untouched{100, 10, false};

class SteeringKeys : public ::testing::Test {
protected:
    void SetUp() override {
        setDefaultSettings();
        clearKeyQueue();
        resetWorms();
        for (WormIndex i = 1; i <= wormCount; ++i) set(i, untouched);
    }
    // Keys still queued when a test ends must not reach whatever runs next.
    void TearDown() override { clearKeyQueue(); }

    static void set(WormIndex i, PlayerState s) {
        worms[i].speedLevel = s.speedLevel;
        worms[i].shieldOn = s.shieldOn;
        // Turning goes through turnTo, not a plain write to the heading, so that direction and
        // heading agree from the start.
        turnTo(i, s.heading);
    }
    static void expectState(WormIndex i, PlayerState s) {
        EXPECT_EQ(worms[i].heading, s.heading) << "worm " << i;
        EXPECT_EQ(worms[i].speedLevel, s.speedLevel) << "worm " << i;
        EXPECT_EQ(worms[i].shieldOn, s.shieldOn) << "worm " << i;
    }
    // Vectors that belong to no heading, to see whether a call recomputed them.
    static void scrambleDirections() {
        for (WormIndex i = 1; i <= wormCount; ++i) {
            worms[i].dirX = Real48(Extended(1) / Extended(8));
            worms[i].dirY = Real48(Extended(1) / Extended(8));
        }
    }
    // Meaningful only after scrambleDirections, whose 1/8 is exact in binary and can be compared
    // without a tolerance.
    static bool directionRecomputed(WormIndex i) { return worms[i].dirX.toDouble() != 0.125; }
};

struct KeyCase {
    uint8_t key;
    WormIndex worm;  // the player worm the key belongs to
    PlayerState before;
    PlayerState after;
    // Not simply the key: switching a shield on leaves a space here, switching it off leaves the
    // key.
    uint8_t lastKeyAfter;
};

// Names a case by key and starting state, as in a_h0_v10, since several rows share a key.
void PrintTo(const KeyCase& c, std::ostream* os) {
    if (c.key == keyEscape) *os << "Esc"; else *os << char(c.key);
    *os << "_h" << c.before.heading << "_v" << c.before.speedLevel << (c.before.shieldOn ? "_shield" : "");
}

class KeyTable : public SteeringKeys, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTable, ActsOnItsOwnWormOnly) {
    const KeyCase& c = GetParam();
    // Checks the other player's worm as well, so a key wired to both would fail.
    const WormIndex other = c.worm == 1 ? 2 : 1;
    set(c.worm, c.before);
    postKey(plainKey(c.key));
    readSteeringKeys();
    expectState(c.worm, c.after);
    expectState(other, untouched);
    EXPECT_EQ(lastKey, c.lastKeyAfter);
    // The key must be used up even when it has no effect.
    EXPECT_FALSE(keyWaiting());
}

// Headings wrap at 360: 0 - 30 gives 330, and 350 + 30 gives 20. Faster takes 2 off any level
// above 2, so 4 goes to 2 and 3 goes to 1, while 2 stays. Slower adds 2 only if the result is at
// most 20, so 18 goes to 20 but 19 stays. Capital letters and Esc change no worm, yet are still
// stored in lastKey.
INSTANTIATE_TEST_SUITE_P(
    Rows, KeyTable,
    ::testing::Values(
        KeyCase{'a', 1, {0, 10, false}, {330, 10, false}, 'a'}, KeyCase{'a', 1, {100, 10, false}, {70, 10, false}, 'a'},
        KeyCase{'d', 1, {350, 10, false}, {20, 10, false}, 'd'}, KeyCase{'d', 1, {100, 10, false}, {130, 10, false}, 'd'},
        KeyCase{'w', 1, {100, 4, false}, {100, 2, false}, 'w'}, KeyCase{'w', 1, {100, 2, false}, {100, 2, false}, 'w'},
        KeyCase{'w', 1, {100, 3, false}, {100, 1, false}, 'w'},
        KeyCase{'y', 1, {100, 18, false}, {100, 20, false}, 'y'}, KeyCase{'y', 1, {100, 20, false}, {100, 20, false}, 'y'},
        KeyCase{'y', 1, {100, 19, false}, {100, 19, false}, 'y'},
        KeyCase{'s', 1, {100, 10, false}, {100, 10, true}, ' '}, KeyCase{'s', 1, {100, 10, true}, {100, 10, false}, 's'},
        KeyCase{'4', 2, {0, 10, false}, {330, 10, false}, '4'}, KeyCase{'6', 2, {350, 10, false}, {20, 10, false}, '6'},
        KeyCase{'8', 2, {100, 4, false}, {100, 2, false}, '8'}, KeyCase{'8', 2, {100, 2, false}, {100, 2, false}, '8'},
        KeyCase{'2', 2, {100, 18, false}, {100, 20, false}, '2'}, KeyCase{'2', 2, {100, 20, false}, {100, 20, false}, '2'},
        KeyCase{'5', 2, {100, 10, false}, {100, 10, true}, ' '}, KeyCase{'5', 2, {100, 10, true}, {100, 10, false}, '5'},
        KeyCase{'A', 1, {100, 10, false}, {100, 10, false}, 'A'}, KeyCase{'S', 1, {100, 10, true}, {100, 10, true}, 'S'},
        KeyCase{'W', 1, {100, 10, false}, {100, 10, false}, 'W'},
        KeyCase{keyEscape, 1, {100, 10, false}, {100, 10, false}, keyEscape},
        KeyCase{keyEscape, 2, {100, 10, true}, {100, 10, true}, keyEscape}));

TEST_F(SteeringKeys, NoKeyWaitingChangesNothing) {
    scrambleDirections();
    // A value that no empty pass would leave, to prove that the call itself writes the space.
    lastKey = 'x';
    readSteeringKeys();
    EXPECT_EQ(lastKey, ' ');
    for (WormIndex i = 1; i <= wormCount; ++i) {
        EXPECT_FALSE(directionRecomputed(i)) << "worm " << i;
        EXPECT_EQ(worms[i].heading, untouched.heading);
    }
}

TEST_F(SteeringKeys, AnyKeyRecomputesAllFourDirections) {
    scrambleDirections();
    // A crashed worm is included in the recomputing, as is the case for worms that no key steers.
    worms[3].crashed = true;
    // A capital letter steers nobody, so the new directions come from the pass itself and not from
    // a turn.
    postKey(plainKey('A'));
    readSteeringKeys();
    for (WormIndex i = 1; i <= wormCount; ++i) EXPECT_TRUE(directionRecomputed(i)) << "worm " << i;
    EXPECT_EQ(worms[3].dirX.toDouble(), 1.0);
}

TEST_F(SteeringKeys, TurnAppliesTheTurnStepAndTheNewDirection) {
    gameSettings.turnStep = 255;
    set(1, {0, 10, false});
    postKey(plainKey('a'));
    readSteeringKeys();
    // 0 - 255 is negative and wraps to 105, so a step near the top of a byte must not be cut short
    // or wrap at 256.
    EXPECT_EQ(worms[1].heading, 105);
    EXPECT_EQ(worms[1].dirX.toDouble(), 1.0);
    // Past 90 the vertical part grows by 1/45 a degree while the horizontal part is still 1: 105 -
    // 90 = 15, hence 15 / 45.
    EXPECT_NEAR(worms[1].dirY.toDouble(), 15 / 45.0, 1e-11);
}

TEST_F(SteeringKeys, ShieldKeyTogglesAcrossPasses) {
    // Both presses are queued up front; they must act in separate passes, or they would cancel out
    // and the shield would seem untouched.
    postKey(plainKey('s'));
    postKey(plainKey('s'));
    readSteeringKeys();
    EXPECT_TRUE(worms[1].shieldOn);
    EXPECT_EQ(lastKey, ' ');
    readSteeringKeys();
    EXPECT_FALSE(worms[1].shieldOn);
    EXPECT_EQ(lastKey, 's');
}

TEST_F(SteeringKeys, KeysActOnCrashedWormsToo) {
    worms[2].crashed = true;
    postKey(plainKey('6'));
    readSteeringKeys();
    // Being crashed does not block the key: 100 + 30 = 130.
    EXPECT_EQ(worms[2].heading, 130);
}

TEST_F(SteeringKeys, TakesOneKeyPerPassInTypedOrder) {
    postKey(plainKey('d'));
    postKey(plainKey('6'));
    readSteeringKeys();
    EXPECT_EQ(worms[1].heading, 130);
    // The second key is still waiting, so player 2 has not turned yet.
    EXPECT_EQ(worms[2].heading, 100);
    readSteeringKeys();
    EXPECT_EQ(worms[2].heading, 130);
    EXPECT_EQ(lastKey, '6');
    readSteeringKeys();
    // A third pass finds the queue empty, and the space replaces the last key.
    EXPECT_EQ(lastKey, ' ');
}

TEST_F(SteeringKeys, ExtendedKeyTakesTwoPassesOneCodeEach) {
    postKey(extendedKey('4'));  // a scan code that happens to be player 2's left key
    readSteeringKeys();
    // An extended key arrives as a zero followed by its scan code. The zero uses up a pass of its
    // own and steers nobody.
    EXPECT_EQ(lastKey, 0);
    EXPECT_EQ(worms[2].heading, 100);
    readSteeringKeys();
    EXPECT_EQ(lastKey, '4');
    // The second code is read like a typed key, with no memory of the zero before it, so worm 2
    // turns left from 100 to 70.
    EXPECT_EQ(worms[2].heading, 70);
}

}  // namespace
