// Two lockstep cores over a simulated link: whatever the link does (delay,
// jitter, loss, duplicates, reordering, a partition), both sides queue the
// very same keys before every pass, every key typed on either side is queued
// once, in the order typed, and no side runs a pass before it has the other
// side's keys for it. Broken messages are refused.
#include <gtest/gtest.h>

#include "lockstep_link.h"

namespace {

struct LinkCase {
    const char* name;
    LinkConditions link;
    uint32_t delay;      // input delay in passes
    double guestLate;    // the guest's start pause ends later by this (ms)
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

class LockstepLink : public testing::TestWithParam<LinkCase> {};

// What both sides must queue before each pass: an Escape first if the guest
// ended the start pause by it, then the host's keys stamped for the pass, then
// the guest's, each in the order typed.
std::vector<std::vector<KeyStroke>> expectedQueues(const LockstepRace& race, uint32_t passes) {
    std::vector<std::vector<KeyStroke>> queues(passes);
    if (race.escapeFirst) queues[0].push_back(plainKey(keyEscape));
    for (const LockstepSide& side : race.side)
        for (const NetKey& key : side.typed)
            if (key.pass <= passes) queues[key.pass - 1].push_back(key.key);
    return queues;
}

void expectTheSameRace(const LockstepRace& race, uint32_t passes) {
    ASSERT_EQ(race.side[0].broken, "");
    ASSERT_EQ(race.side[1].broken, "");
    ASSERT_EQ(race.side[0].pass, passes + 1) << "the host did not finish";
    ASSERT_EQ(race.side[1].pass, passes + 1) << "the guest did not finish";
    const auto expected = expectedQueues(race, passes);
    for (const LockstepSide& side : race.side) {
        ASSERT_EQ(side.queued.size(), expected.size());
        for (size_t p = 0; p < expected.size(); ++p) ASSERT_EQ(side.queued[p], expected[p]) << "pass " << p + 1;
    }
    EXPECT_FALSE(race.side[0].lockstep.outOfStep);
    EXPECT_FALSE(race.side[1].lockstep.outOfStep);
}

TEST_P(LockstepLink, BothSidesQueueTheSameKeys) {
    const LinkCase& c = GetParam();
    LockstepRace race{};
    race.link = c.link;
    race.random.seed(7);
    race.typeChance = 0.3;
    const uint32_t passes = 30000;
    runLockstepRace(race, c.delay, passes, c.guestLate);
    expectTheSameRace(race, passes);
    EXPECT_GT(race.side[0].typed.size(), 100u);
    EXPECT_GT(race.side[1].typed.size(), 100u);
}

INSTANTIATE_TEST_SUITE_P(Links, LockstepLink, testing::Values(
    LinkCase{"Loopback", {0.2, 0.1, 0, 0, 0, 0, true}, 60, 0.2},
    LinkCase{"LossyLink", {30, 10, 5, 0, 0, 0, true}, 150, 30},
    LinkCase{"Reordering", {20, 20, 2, 0, 0, 0, false}, 150, 20},
    LinkCase{"Duplicates", {10, 5, 0, 20, 0, 0, false}, 100, 10},
    LinkCase{"Partition", {15, 5, 1, 0, 4000, 5500, true}, 120, 15},
    LinkCase{"DelayLongerThanTheInputDelay", {80, 30, 3, 0, 0, 0, true}, 30, 80}),
    [](const testing::TestParamInfo<LinkCase>& param) { return std::string(param.param.name); });

// Escape in the guest's start pause: both races read it first in pass 1.
TEST(Lockstep, EscapeInTheStartPauseIsReadFirstOnBothSides) {
    LockstepRace race{};
    race.link = {10, 2, 0, 0, 0, 0, true};
    race.random.seed(3);
    race.typeChance = 0.5;
    race.escapeFirst = true;
    runLockstepRace(race, 60, 50, 10);
    expectTheSameRace(race, 50);
    EXPECT_EQ(race.side[0].queued[0].front(), plainKey(keyEscape));
}

// A stall is never made up: after a partition the sides go on at the pace
// from then, and the stall is about as long as the partition.
TEST(Lockstep, APartitionStallsButNeverFastForwards) {
    LockstepRace race{};
    race.link = {15, 0, 0, 0, 4000, 5500, true};
    race.random.seed(5);
    race.typeChance = 0.2;
    runLockstepRace(race, 150, 30000, 15);
    expectTheSameRace(race, 30000);
    for (const LockstepSide& side : race.side) {
        EXPECT_GT(side.stalledMillis, 1400);
        EXPECT_LT(side.stalledMillis, 1700);
    }
}

// Fingerprints that differ make both sides out of step, after that pass.
TEST(Lockstep, DifferentFingerprintsAreOutOfStep) {
    LockstepRace race{};
    race.link = {5, 1, 0, 0, 0, 0, true};
    race.random.seed(9);
    race.typeChance = 0.1;
    race.divergeAfter = 6000;
    runLockstepRace(race, 60, 12000, 5);
    for (const LockstepSide& side : race.side) {
        EXPECT_TRUE(side.lockstep.outOfStep);
        EXPECT_EQ(side.lockstep.outOfStepPass, 6000u);
    }
}

// Messages that break the protocol are refused with a reason; old and
// repeated ones change nothing.
TEST(Lockstep, BrokenMessagesAreRefused) {
    Lockstep host{};
    lockstepStart(host, NetSide::host, 4, 60);
    lockstepPassBegins(host, 1);
    NetKeys fine{4, 0, 0, 60, 0, 0, false, {{5, plainKey('4'), false}}};
    std::string why;
    ASSERT_TRUE(lockstepReceive(host, fine, why)) << why;
    EXPECT_TRUE(lockstepReceive(host, fine, why)) << "a repeat";
    EXPECT_EQ(host.remoteWaiting.size(), 1u);

    struct Broken {
        const char* name;
        NetKeys message;
    };
    const Broken broken[] = {
        {"confirms keys never sent", {4, 61, 0, 60, 0, 0, false, {}}},
        {"passes leap", {4, 0, 0, 121, 0, 0, false, {}}},
        {"keys skipped", {4, 0, 70, 100, 0, 0, false, {}}},
        {"fingerprint off the grid", {4, 0, 0, 60, 1234, 5, false, {}}},
    };
    for (const Broken& b : broken) {
        Lockstep copy = host;
        EXPECT_FALSE(lockstepReceive(copy, b.message, why)) << b.name;
    }
    // Too many keys in one pass.
    NetKeys flood{4, 0, 60, 61, 0, 0, false, {}};
    for (int i = 0; i < 20; ++i) flood.keys.push_back({61, plainKey('6'), false});
    Lockstep copy = host;
    EXPECT_FALSE(lockstepReceive(copy, flood, why));
    // A message of another race is left alone.
    NetKeys other{5, 999, 999, 999, 0, 0, false, {}};
    EXPECT_TRUE(lockstepReceive(host, other, why));
    EXPECT_EQ(host.remoteFinal, 60u);
}

// The bytes: what is encoded reads back, and every cut or changed byte is
// either read as another well-formed message or refused, never more.
TEST(NetMessages, KeysRoundTripAndTruncationsAreRefused) {
    NetKeys keys{7, 100, 40, 130, 3000, 0xdeadbeef, true,
                 {{41, plainKey('a'), false}, {41, extendedKey(72), false}, {130, plainKey(keyEscape), false}}};
    const std::string bytes = encodeKeys(keys);
    NetMessage m{};
    std::string why;
    ASSERT_TRUE(decodeMessage(bytes, m, why)) << why;
    ASSERT_EQ(m.type, NetType::keys);
    EXPECT_EQ(m.keys.keys, keys.keys);
    EXPECT_EQ(m.keys.final, 130u);
    EXPECT_TRUE(m.keys.stalled);
    for (size_t cut = 0; cut < bytes.size(); ++cut) EXPECT_FALSE(decodeMessage(bytes.substr(0, cut), m, why)) << cut;
    EXPECT_FALSE(decodeMessage(bytes + "x", m, why));
}

TEST(NetMessages, StartRoundTripsAndRefusesWhatNoRaceCanRun) {
    NetStart start{};
    start.race = 3;
    start.begins.settings = {30, 6, 7, 5, 100, {0, 11, 14, 10, 12}, {"", "Jrg", std::string(255, 'x')}};
    for (int i = 1; i <= 4; ++i) {
        start.begins.lastBoostMark[i] = uint8_t(i);
        start.begins.lastBrakeMark[i] = uint8_t(10 + i);
        start.wins[i] = uint16_t(100 * i);
    }
    start.begins.seed = 0xFFFFFFFFFFFFFFFFull;
    start.inputDelay = 150;
    start.startPauseMillis = 9990;
    start.firstTo = 3;
    NetMessage m{};
    std::string why;
    ASSERT_TRUE(decodeMessage(encodeStart(start), m, why)) << why;
    EXPECT_EQ(m.start.begins.settings.playerName[2], start.begins.settings.playerName[2]);
    EXPECT_EQ(m.start.begins.seed, start.begins.seed);
    EXPECT_EQ(m.start.wins[4], 400);
    EXPECT_EQ(m.start.begins.lastBrakeMark[4], 14);
    EXPECT_FALSE(m.start.begins.builtinFont);
    EXPECT_TRUE(sameRace(m.start.begins.roster, defaultRoster));
    EXPECT_EQ(m.start.begins.roster.seat[2].driver, Driver::network) << "a person in a start is the other machine's";
    start.begins.builtinFont = true;
    start.begins.roster = {{{}, {Driver::computer, 2}, {Driver::keyboard, 1}, {Driver::computer, 1}, {Driver::keyboard, 2}}};
    ASSERT_TRUE(decodeMessage(encodeStart(start), m, why)) << why;
    EXPECT_TRUE(m.start.begins.builtinFont);
    EXPECT_TRUE(sameRace(m.start.begins.roster, start.begins.roster));
    // No race divides by zero, and none seats one player twice.
    NetStart wrong = start;
    wrong.begins.settings.reserveRate = 0;
    EXPECT_FALSE(decodeMessage(encodeStart(wrong), m, why));
    wrong = start;
    wrong.begins.roster.seat[4] = {Driver::keyboard, 1};
    EXPECT_FALSE(decodeMessage(encodeStart(wrong), m, why));
    wrong.begins.roster.seat[4] = {Driver::keyboard, 3};
    EXPECT_FALSE(decodeMessage(encodeStart(wrong), m, why));
}

}  // namespace
