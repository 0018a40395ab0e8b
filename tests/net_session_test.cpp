// Network play's session, both sides in this process on the in-memory
// transport: the host's door (the right and a wrong code, another version,
// another font, a guest already in, a guest that says nothing), silence and
// leaving ending the session, breaks held and the guest back after them, a race's keys
// queued alike on both sides and the races out of step when they are not,
// and a whole race run again from each side's keys ending with the same
// picture and the same replay.
#include <gtest/gtest.h>

#include "net/memory_transport.h"
#include "net/session.h"
#include "net/session_steps.h"
#include "platform/backend.h"
#include "platform/key_queue.h"
#include "race/player_keys.h"
#include "race/race.h"
#include "replay/replay_format.h"
#include "replay/replay_recorder.h"
#include "replay/surface_hash.h"
#include "session_link.h"
#include "state/settings.h"

namespace {

SessionSide& host = sessionSides[0];
SessionSide& guest = sessionSides[1];

class Session : public testing::Test {
protected:
    void SetUp() override { reset({5, 0, 0, 0, 0, 1}); }
    void TearDown() override {
        for (SessionSide& side : sessionSides) netLeave(side.session);
    }
    static void reset(const MemoryLinkConditions& link) {
        memoryNetReset(link);
        for (SessionSide& side : sessionSides) side = SessionSide{};
        setDefaultSettings();
        std::string error;
        ASSERT_TRUE(netHostStart(host.session, sessionSetup<0>(0), sessionPort, error)) << error;
    }
    // The guest knocks with `code` and its font; the clock runs until its knocking ends.
    static void join(uint32_t code, NetFont font = NetFont::builtin) {
        std::string error;
        ASSERT_TRUE(netJoinStart(guest.session, sessionSetup<1>(1, font), memoryEndAddress(0), sessionPort, code, error))
            << error;
        for (int ms = 0; ms < 15000 && guest.session.joining; ++ms) runSides(1, random);
    }
    static inline std::mt19937 random{7};
};

std::vector<NetEventKind> kinds(const SessionSide& side) {
    std::vector<NetEventKind> out;
    for (const NetEvent& e : side.events) out.push_back(e.kind);
    return out;
}

TEST(SessionAlone, AGameOfOneMachineDrawsItsOwnSeedWithoutALink) {
    NetSession alone{};
    EXPECT_EQ(netRaceSeed(alone, 42, NetScore{}), 42u);
    EXPECT_FALSE(netInLockstep(alone));
    EXPECT_EQ(netWaitLeftMillis(alone), -1);
}

TEST_F(Session, TheRightCodeJoinsAndAWrongOneIsRefusedAndCountedOnTheHost) {
    join(host.session.code + 1);
    ASSERT_EQ(kinds(guest), std::vector{NetEventKind::refused});
    EXPECT_EQ(guest.events[0].refusal.why, NetRefusal::wrongCode);
    ASSERT_EQ(kinds(host), std::vector{NetEventKind::wrongCodes});
    EXPECT_EQ(host.session.latest.pass, 1u);
    EXPECT_EQ(host.session.latest.address, memoryEndAddress(1));
    netClose(guest.session);
    guest = SessionSide{};
    // The next try from that address is looked at a second after the wrong one.
    const double triedAt = memoryNetNow();
    join(host.session.code);
    ASSERT_EQ(kinds(guest), std::vector{NetEventKind::joined});
    EXPECT_GE(memoryNetNow() - triedAt, 1000 - 20);
    EXPECT_EQ(kinds(host), (std::vector{NetEventKind::wrongCodes, NetEventKind::guestJoined}));
    EXPECT_TRUE(netJoined(host.session));
    EXPECT_EQ(host.session.guestAddress, memoryEndAddress(1));
    EXPECT_EQ(netRole(guest.session), NetRole::guest);
}

TEST_F(Session, AGuestThatDrawsWithAnotherFontIsRefusedAndTheHostSaysSo) {
    join(host.session.code, NetFont::stroked);
    ASSERT_EQ(kinds(guest), std::vector{NetEventKind::refused});
    EXPECT_EQ(guest.events[0].refusal.why, NetRefusal::otherFont);
    EXPECT_EQ(guest.events[0].refusal.font, NetFont::builtin);
    ASSERT_EQ(kinds(host), std::vector{NetEventKind::otherFont});
    EXPECT_EQ(host.session.latest.font, NetFont::stroked);
    EXPECT_FALSE(netJoined(host.session));
}

TEST_F(Session, TheGuestsNameTravelsWithItsHelloAndTheStartCarriesItBack) {
    const std::string name = "\x8Eva M\x81ller";  // Äva Müller, code page 437
    guest.session.ownName = name;
    join(host.session.code);
    ASSERT_TRUE(netJoined(host.session));
    EXPECT_EQ(host.session.guestName, name);
    // The host's game calls player 2 by it for the race: its start carries it to the guest's race.
    gameSettings.playerName[2] = host.session.guestName;
    beginSideRace(host, 5);
    runSides(200, random);
    ASSERT_TRUE(guest.race.started);
    EXPECT_EQ(guest.session.start.begins.settings.playerName[2], name);
    EXPECT_EQ(guest.session.start.begins.settings.playerName[1], "Spieler 1");
}

// A hostile peer's hello whose name no settings editor takes: the host turns
// it away as a broken hello, keeps no name of it, and the friend still joins.
struct HostileName {
    const char* name;
    std::string text;  // the name
    int cut;           // bytes cut from the hello's end (a name longer than the length byte says: negative)
};

void PrintTo(const HostileName& h, std::ostream* os) { *os << h.name; }

class HostileNames : public Session, public testing::WithParamInterface<HostileName> {};

TEST_P(HostileNames, AreRefusedAsABrokenHello) {
    const HostileName& h = GetParam();
    const NetTransport& peer = memoryTransport(2);
    std::string error;
    ASSERT_TRUE(peer.connect(memoryEndAddress(0), sessionPort, netProtocolVersion, error));
    bool refused = false;
    NetRefuse answer{};
    for (int ms = 0; ms < 3000 && !refused; ++ms) {
        runSides(1, random);
        for (NetLinkEvent e{}; peer.receive(e);) {
            if (e.kind == NetLinkEvent::connected) {
                std::string bytes = encodeHello({netProtocolVersion, host.session.code, NetFont::builtin, 0, h.text});
                if (h.cut > 0) bytes.resize(bytes.size() - size_t(h.cut));
                if (h.cut < 0) bytes += std::string(size_t(-h.cut), 'x');
                peer.send(e.peer, bytes, true);
            }
            NetMessage m{};
            std::string why;
            if (e.kind == NetLinkEvent::received && decodeMessage(e.bytes, m, why) && m.type == NetType::refuse) {
                refused = true;
                answer = m.refuse;
            }
        }
    }
    ASSERT_TRUE(refused);
    EXPECT_EQ(answer.why, NetRefusal::brokenHello);
    EXPECT_FALSE(netJoined(host.session));
    EXPECT_TRUE(host.session.guestName.empty());
    guest.session.ownName = "Anna";
    join(host.session.code);
    EXPECT_TRUE(netJoined(host.session));
    EXPECT_EQ(host.session.guestName, "Anna");
}

INSTANTIATE_TEST_SUITE_P(
    Names, HostileNames,
    testing::Values(HostileName{"OneCharacterTooLong", std::string(typedNameLimit + 1, 'x'), 0},
                    HostileName{"TheLongestALengthByteSays", std::string(255, 'x'), 0},
                    HostileName{"AControlCode", "An\x07na", 0},
                    HostileName{"ALineEnd", "Anna\nBert", 0},
                    HostileName{"Delete", "Anna\x7F", 0},
                    HostileName{"CutShort", "Anna", 2},
                    HostileName{"LongerThanItSays", "Anna", -3}),
    [](const testing::TestParamInfo<HostileName>& c) { return std::string(c.param.name); });

// A peer of its own at end 2, knocking as another game would.
struct Knock {
    const char* name;
    uint32_t connectData;       // what it connects with (a game's protocol version)
    bool sendsHello;
    uint16_t helloProtocol;
    bool guestAlreadyIn;
    NetRefusal expected;
};

void PrintTo(const Knock& k, std::ostream* os) { *os << k.name; }

class Door : public Session, public testing::WithParamInterface<Knock> {};

TEST_P(Door, TurnsTheKnockerAwayWithTheReason) {
    const Knock& k = GetParam();
    if (k.guestAlreadyIn) {
        join(host.session.code);
        ASSERT_TRUE(netJoined(host.session));
    }
    const NetTransport& peer = memoryTransport(2);
    std::string error;
    ASSERT_TRUE(peer.connect(memoryEndAddress(0), sessionPort, k.connectData, error));
    bool refused = false;
    bool gone = false;
    NetRefuse answer{};
    for (int ms = 0; ms < 6000 && !gone; ++ms) {
        runSides(1, random);
        for (NetLinkEvent e{}; peer.receive(e);) {
            if (e.kind == NetLinkEvent::connected && k.sendsHello)
                peer.send(e.peer, encodeHello({k.helloProtocol, host.session.code, NetFont::builtin, 0}), true);
            NetMessage m{};
            std::string why;
            if (e.kind == NetLinkEvent::received && decodeMessage(e.bytes, m, why) && m.type == NetType::refuse) {
                refused = true;
                answer = m.refuse;
            }
            if (e.kind == NetLinkEvent::disconnected) gone = true;
        }
    }
    ASSERT_TRUE(refused);
    EXPECT_EQ(answer.why, k.expected);
    EXPECT_EQ(answer.protocol, netProtocolVersion);
    EXPECT_TRUE(gone) << "the host kept the refused peer";
    EXPECT_EQ(netJoined(host.session), k.guestAlreadyIn) << "the joined guest went with the knocker";
    EXPECT_FALSE(reported(host, NetEventKind::otherLost));
}

INSTANTIATE_TEST_SUITE_P(
    Knocks, Door,
    testing::Values(Knock{"AnotherVersionAtTheDoor", 9, true, 9, false, NetRefusal::otherVersion},
                    Knock{"AnotherVersionInTheHello", netProtocolVersion, true, 9, false, NetRefusal::otherVersion},
                    Knock{"AGuestAlreadyIn", netProtocolVersion, true, netProtocolVersion, true, NetRefusal::busy}),
    [](const testing::TestParamInfo<Knock>& c) { return std::string(c.param.name); });

TEST_F(Session, AKnockerThatSaysNothingIsSentAwayAndTheDoorOpensAgain) {
    const NetTransport& peer = memoryTransport(2);
    std::string error;
    ASSERT_TRUE(peer.connect(memoryEndAddress(0), sessionPort, netProtocolVersion, error));
    bool gone = false;
    double goneAt = 0;
    for (int ms = 0; ms < 7000 && !gone; ++ms) {
        runSides(1, random);
        for (NetLinkEvent e{}; peer.receive(e);)
            if (e.kind == NetLinkEvent::disconnected) {
                gone = true;
                goneAt = memoryNetNow();
            }
    }
    ASSERT_TRUE(gone);
    EXPECT_GT(goneAt, 1000);
    EXPECT_LT(goneAt, 1500);
    join(host.session.code);
    EXPECT_EQ(kinds(guest), std::vector{NetEventKind::joined});
}

// Strangers at the door, each at an address of its own (ends 2 and up): some
// connect and say nothing, some guess codes, each again as soon as it is
// sent away, as an attacker would.
struct Stranger {
    int end;
    bool guesses;        // says hello with a wrong code; else says nothing
    bool connected;
    uint32_t refusals;   // wrong codes it was told of
};

void knockAgain(Stranger& s) {
    std::string error;
    memoryTransport(s.end).connect(memoryEndAddress(0), sessionPort, netProtocolVersion, error);
    s.connected = false;
}

void tendStranger(Stranger& s, uint32_t wrongCode) {
    const NetTransport& t = memoryTransport(s.end);
    for (NetLinkEvent e{}; t.receive(e);) {
        if (e.kind == NetLinkEvent::connected) {
            s.connected = true;
            if (s.guesses) t.send(e.peer, encodeHello({netProtocolVersion, wrongCode, NetFont::builtin, 0}), true);
        }
        NetMessage m{};
        std::string why;
        if (e.kind == NetLinkEvent::received && decodeMessage(e.bytes, m, why) && m.type == NetType::refuse &&
            m.refuse.why == NetRefusal::wrongCode)
            ++s.refusals;
        if (e.kind == NetLinkEvent::disconnected) knockAgain(s);
    }
}

TEST_F(Session, StrangersKnockingGuessingAndHoldingTheDoorDoNotKeepTheFriendOut) {
    std::vector<Stranger> strangers;
    for (int end = 2; end < 22; ++end) strangers.push_back({end, end % 2 == 0, false, 0});
    for (Stranger& s : strangers) knockAgain(s);
    const uint32_t wrongCode = host.session.code == 999999 ? 100000 : host.session.code + 1;
    const auto run = [&](int millis) {
        for (int ms = 0; ms < millis; ++ms) {
            runSides(1, random);
            for (Stranger& s : strangers) tendStranger(s, wrongCode);
        }
    };
    run(5000);  // the strangers have the door to themselves for a while
    std::string error;
    ASSERT_TRUE(netJoinStart(guest.session, sessionSetup<1>(1), memoryEndAddress(0), sessionPort, host.session.code, error));
    const double knockedAt = memoryNetNow();
    for (int ms = 0; ms < 15000 && guest.session.joining; ++ms) run(1);
    ASSERT_EQ(kinds(guest), std::vector{NetEventKind::joined});
    // A connect and a hello, a few round trips of 5 ms: no waiting behind the strangers.
    EXPECT_LT(memoryNetNow() - knockedAt, 100);
    EXPECT_EQ(host.session.guestAddress, memoryEndAddress(1));
    // Each guessing address was slowed down on its own: a second after its
    // first wrong code, then two, four: in its 5 s at the door three guesses,
    // four at the most; then the friend is in and every knock is turned away
    // as busy, unread.
    run(2000);
    uint32_t guesses = 0;
    for (const Stranger& s : strangers) {
        if (!s.guesses) continue;
        EXPECT_GE(s.refusals, 2u) << memoryEndAddress(s.end);
        EXPECT_LE(s.refusals, 4u) << memoryEndAddress(s.end);
        guesses += s.refusals;
    }
    EXPECT_LE(guesses, uint32_t(netCodeChecksAtOnce + 5.1 * netCodeChecksPerSecond)) << "more codes checked than the door allows";
    // The host's menu names the last address that guessed wrong and its count.
    EXPECT_NE(host.session.latest.kind, NetEventKind::wrongCodes) << "the joined guest's news comes last";
    bool counted = false;
    for (const NetEvent& e : host.events)
        if (e.kind == NetEventKind::wrongCodes) {
            counted = true;
            EXPECT_NE(e.address, memoryEndAddress(1)) << "the friend's address was counted";
        }
    EXPECT_TRUE(counted);
    // The silent ones were sent away again and again, and the friend's race is not disturbed.
    EXPECT_TRUE(netJoined(host.session));
}

TEST_F(Session, AFriendGoesBeforeAddressesThatGuessedWrongWhenTheyKeepTheDoorBusy) {
    // More guessing addresses than the door checks codes a second in their
    // first minute (seven each): the checks are all taken, hellos queue.
    std::vector<Stranger> strangers;
    for (int end = 2; end < memoryEndCount; ++end) strangers.push_back({end, true, false, 0});
    ASSERT_GT(strangers.size() * 7, size_t(60 * netCodeChecksPerSecond));
    for (Stranger& s : strangers) knockAgain(s);
    const uint32_t wrongCode = host.session.code == 999999 ? 100000 : host.session.code + 1;
    const auto run = [&](int millis) {
        for (int ms = 0; ms < millis; ++ms) {
            runSides(1, random);
            for (Stranger& s : strangers) tendStranger(s, wrongCode);
        }
    };
    run(15000);  // every stranger has guessed wrong at least once
    for (const Stranger& s : strangers) ASSERT_GE(s.refusals, 1u) << memoryEndAddress(s.end);
    std::string error;
    ASSERT_TRUE(netJoinStart(guest.session, sessionSetup<1>(1), memoryEndAddress(0), sessionPort, host.session.code, error));
    const double knockedAt = memoryNetNow();
    for (int ms = 0; ms < 40000 && guest.session.joining; ++ms) run(1);
    ASSERT_EQ(kinds(guest), std::vector{NetEventKind::joined});
    // Its hello waits for the next code check, not behind the strangers' hellos.
    EXPECT_LT(memoryNetNow() - knockedAt, 300);
}

TEST_F(Session, ManyAddressesGuessTogetherNoFasterThanTheDoorChecks) {
    std::vector<Stranger> strangers;
    for (int end = 2; end < memoryEndCount; ++end) strangers.push_back({end, true, false, 0});
    for (Stranger& s : strangers) knockAgain(s);
    const uint32_t wrongCode = host.session.code == 999999 ? 100000 : host.session.code + 1;
    for (int ms = 0; ms < 2000; ++ms) {
        runSides(1, random);
        for (Stranger& s : strangers) tendStranger(s, wrongCode);
    }
    uint32_t guesses = 0;
    for (const Stranger& s : strangers) guesses += s.refusals;
    EXPECT_GE(guesses, uint32_t(netCodeChecksAtOnce + netCodeChecksPerSecond));  // the hellos wait their turn
    EXPECT_LE(guesses, uint32_t(netCodeChecksAtOnce + 2 * netCodeChecksPerSecond));
}

TEST_F(Session, AGuestThatBreaksTheProtocolIsDropped) {
    join(host.session.code);
    ASSERT_TRUE(netJoined(host.session));
    guest.session.setup.link.send(guest.session.host, encodeWelcome(1), true);
    runSides(100, random);
    EXPECT_EQ(kinds(host), (std::vector{NetEventKind::guestJoined, NetEventKind::otherBroke}));
    EXPECT_FALSE(netJoined(host.session));
    EXPECT_EQ(host.session.latest.kind, NetEventKind::otherBroke);
    // The host's dropping it ends the guest's side too.
    EXPECT_TRUE(reported(guest, NetEventKind::otherLost));
}

// On a link that loses a third of its datagrams, a guest's hello may come
// after the door has sent it away for saying nothing: it knocks again, and
// is let in.
TEST_F(Session, AGuestSentAwayBeforeItsHelloCameKnocksAgain) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        for (SessionSide& side : sessionSides) netLeave(side.session);
        reset({300, 0, 35, 0, 0, seed});
        join(host.session.code);
        ASSERT_FALSE(guest.events.empty()) << "seed " << seed;
        EXPECT_EQ(guest.events.front().kind, NetEventKind::joined) << "seed " << seed;
    }
}

TEST_F(Session, NoHostAtTheAddressMeansNoConnection) {
    std::string error;
    ASSERT_TRUE(netJoinStart(guest.session, sessionSetup<1>(1), memoryEndAddress(0), sessionPort + 1, 1234567, error));
    for (int ms = 0; ms < 15000 && guest.session.joining; ++ms) runSides(1, random);
    EXPECT_EQ(kinds(guest), std::vector{NetEventKind::noConnection});
    EXPECT_FALSE(netJoinStart(guest.session, sessionSetup<1>(1), "nowhere", sessionPort, 1234567, error));
}

TEST_F(Session, EitherSideLeavingEndsTheSessionOnTheOther) {
    join(host.session.code);
    netLeave(guest.session);
    runSides(100, random);
    EXPECT_EQ(kinds(host), (std::vector{NetEventKind::guestJoined, NetEventKind::otherLeft}));
    EXPECT_FALSE(netJoined(host.session));
    guest = SessionSide{};
    join(host.session.code);
    ASSERT_TRUE(netJoined(guest.session));
    netLeave(host.session);
    runSides(100, random);
    EXPECT_EQ(kinds(guest), (std::vector{NetEventKind::joined, NetEventKind::otherLeft, NetEventKind::endRace}));
    EXPECT_FALSE(netJoined(guest.session));
}

// A guest whose race stands still while its session goes on talking: the
// host's Escape ends the host's race at once, and the guest's as soon as it
// hears of it; without an Escape the host waits 30 s for the pass's keys
// and then gives the guest up, though it was heard all along.
struct Freeze {
    const char* name;
    bool escapeOnHost;
};

void PrintTo(const Freeze& f, std::ostream* os) { *os << f.name; }

class FrozenGuest : public Session, public testing::WithParamInterface<Freeze> {};

TEST_P(FrozenGuest, IsEndedByTheHostsEscapeOrTakenForSilent) {
    join(host.session.code);
    beginSideRace(host, 5);
    runSides(11000, random);
    ASSERT_TRUE(guest.race.started && !host.race.ended);
    guest.frozen = true;
    runSides(1000, random);
    ASSERT_FALSE(host.race.ended) << "the host ran on without the guest's keys";
    if (GetParam().escapeOnHost) {
        netTypeKey(host.session, plainKey(keyEscape));
        const double typedAt = memoryNetNow();
        for (int ms = 0; ms < 2000 && !host.race.ended; ++ms) runSides(1, random);
        ASSERT_TRUE(host.race.ended);
        EXPECT_LT(memoryNetNow() - typedAt, 500);
        runSides(100, random);
        EXPECT_TRUE(reported(host, NetEventKind::endRace));
        EXPECT_TRUE(reported(guest, NetEventKind::endRace)) << "the guest did not hear of the Escape";
        guest.frozen = false;
        runSides(1000, random);
        for (SessionSide* side : {&host, &guest}) {
            EXPECT_TRUE(netJoined(side->session));
            EXPECT_FALSE(reported(*side, NetEventKind::endsDiffer));
            EXPECT_FALSE(reported(*side, NetEventKind::otherLost));
        }
        return;
    }
    runSides(27000, random);
    EXPECT_FALSE(reported(host, NetEventKind::otherLost));
    EXPECT_GT(netWaitLeftMillis(host.session), 0);
    runSides(3000, random);
    EXPECT_TRUE(reported(host, NetEventKind::otherLost));
    EXPECT_TRUE(host.race.ended);
}

INSTANTIATE_TEST_SUITE_P(Freezes, FrozenGuest,
                         testing::Values(Freeze{"EscapeOnTheHost", true}, Freeze{"NoEscape", false}),
                         [](const testing::TestParamInfo<Freeze>& c) { return std::string(c.param.name); });

TEST_F(Session, AGuestsKeysForPlayerOneAreDroppedByTheHost) {
    join(host.session.code);
    beginSideRace(host, 5);
    runSides(10500, random);
    ASSERT_TRUE(netInLockstep(guest.session));
    // Stamped past the guest's own check, as a guest of another make would.
    for (uint8_t code : {uint8_t('a'), uint8_t('4'), uint8_t('d'), uint8_t('x')}) lockstepType(guest.session.lockstep, plainKey(code));
    runSides(5000, random);
    ASSERT_TRUE(host.race.ended);
    bool own = false;
    for (const auto& pass : host.race.queued)
        for (const KeyStroke& key : pass) {
            EXPECT_TRUE(key.code != 'a' && key.code != 'd' && key.code != 'x') << "the host queued the guest's " << key.code;
            own = own || key.code == '4';
        }
    EXPECT_TRUE(own) << "the guest's own key did not reach the host's race";
}

TEST_F(Session, AGuestThatSendsNoFingerprintsIsOutOfStep) {
    join(host.session.code);
    beginSideRace(host, 5);
    for (int ms = 0; ms < 16000 && !reported(host, NetEventKind::outOfStep); ++ms) {
        runSides(1, random);
        for (Fingerprint& print : guest.session.lockstep.own) print = {};
    }
    ASSERT_TRUE(reported(host, NetEventKind::outOfStep));
    EXPECT_EQ(host.session.latest.pass, 3000u);
    runSides(100, random);
    EXPECT_TRUE(reported(guest, NetEventKind::outOfStep)) << "the host did not tell the guest";
}

// As a signal ends the guest's game in a race: it leaves, and the host
// hears of it at once, not after the wait for a silent side; both races
// hold the same keys as far as each went.
TEST_F(Session, AGuestLeavingInARaceEndsItOnTheHostAtOnce) {
    join(host.session.code);
    for (SessionSide* side : {&host, &guest}) {
        side->typeChance = 0.3;
        side->keysToType = {'a', 'd', '4', '6'};
    }
    beginSideRace(host, 5);
    runSides(11500, random);
    ASSERT_TRUE(netInLockstep(guest.session));
    netLeave(guest.session);
    guest.race.ended = true;
    runSides(100, random);
    EXPECT_TRUE(reported(host, NetEventKind::otherLeft));
    EXPECT_TRUE(reported(host, NetEventKind::endRace));
    EXPECT_TRUE(host.race.ended);
    const size_t common = std::min(host.race.queued.size(), guest.race.queued.size());
    ASSERT_GT(common, 1000u);
    for (size_t pass = 0; pass < common; ++pass) ASSERT_EQ(host.race.queued[pass], guest.race.queued[pass]) << pass;
}

TEST_F(Session, RacesWhoseFingerprintsDifferAreOutOfStepOnBothSides) {
    join(host.session.code);
    guest.printSkew = 1;
    guest.printSkewFrom = 6000;
    beginSideRace(host, 5);
    runSides(25000, random);
    for (SessionSide* side : {&host, &guest}) {
        ASSERT_TRUE(reported(*side, NetEventKind::outOfStep));
        EXPECT_TRUE(reported(*side, NetEventKind::endRace));
        EXPECT_FALSE(netInLockstep(side->session));
        EXPECT_TRUE(netJoined(side->session)) << "out of step, the sides stay joined";
    }
    EXPECT_EQ(host.session.latest.kind, NetEventKind::outOfStep);
    EXPECT_EQ(host.session.latest.pass, 6000u);
}

TEST_F(Session, HoldsAndAnEscapeInTheStartPauseReachTheOtherSide) {
    join(host.session.code);
    beginSideRace(host, 5);
    runSides(200, random);
    ASSERT_TRUE(netInLockstep(guest.session));
    netSkipCountdown(guest.session);
    netGoOn(guest.session);
    netEscapeInStartPause(guest.session);
    // The Escape ends the guest's start pause at once, and the host's with it.
    guest.race.passesFrom = guest.race.nextPassAt = memoryNetNow();
    runSides(100, random);
    EXPECT_EQ(kinds(host), (std::vector{NetEventKind::guestJoined, NetEventKind::skipCountdown, NetEventKind::goOn,
                                        NetEventKind::cutStart}));
}

// Pauses are stamped for a pass: both races hold before the same passes,
// and two pauses pressed at once name the same player on both sides.
TEST_F(Session, PausesHoldBothRacesBeforeTheSamePass) {
    reset({30, 10, 0, 0, 0, 9});
    join(host.session.code);
    beginSideRace(host, 5);
    runSides(10800, random);
    ASSERT_TRUE(netInLockstep(guest.session));
    netHold(guest.session);
    runSides(300, random);
    netHold(host.session);
    netHold(guest.session);
    runSides(300, random);
    ASSERT_EQ(host.race.holds.size(), 2u);
    EXPECT_EQ(host.race.holds, guest.race.holds);
    EXPECT_EQ(host.race.holds[0].second, 2);
    EXPECT_EQ(host.race.holds[1].second, 1) << "two pauses at once name the host's player";
}

// The race a side's start and queued keys make, run for real on the null
// backend as the game runs it: the keys of each pass posted as it begins.
struct RealRace {
    uint32_t picture;
    std::string replay;
};

const std::vector<std::vector<KeyStroke>>* passKeys = nullptr;
uint64_t raceSeed = 0;
std::string savedReplay;

void saveOnce() {
    if (const Replay* r = finishRaceRecording()) savedReplay = replayText(*r);
}

RealRace runRealRace(const NetStart& start, const std::vector<std::vector<KeyStroke>>& keys) {
    const PlatformBackend saved = platform;
    platform = nullBackend;
    platform.randomSeed = [] {
        startRaceRecording(raceSeed);
        return raceSeed;
    };
    platform.keyRead = recordKeyRead;
    platform.beginRacePass = [](uint32_t pass) {
        if (pass <= passKeys->size())
            for (const KeyStroke& key : (*passKeys)[pass - 1]) postKey(key);
    };
    platform.pause = [](uint16_t millis) {
        if (millis == 20000) saveOnce();
    };
    platform.closeWindow = saveOnce;
    passKeys = &keys;
    raceSeed = start.begins.seed;
    savedReplay.clear();
    applyRaceStart(start.begins);
    clearKeyQueue();
    runRace();
    platform = saved;
    Replay replay{};
    ReplayError error{};
    EXPECT_TRUE(readReplay(savedReplay, replay, error));
    return {replay.picture, savedReplay};
}

struct RaceCase {
    const char* name;
    MemoryLinkConditions link;
};

void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.name; }

class WholeRace : public Session, public testing::WithParamInterface<RaceCase> {};

TEST_P(WholeRace, EndsTheSameOnBothSides) {
    reset(GetParam().link);
    gameSettings.baseSpeed = 40;
    gameSettings.playerName[1] = "Anna";
    join(host.session.code);
    ASSERT_TRUE(netJoined(guest.session));
    const PlayerKeys& one = playerKeys[1];
    const PlayerKeys& two = playerKeys[2];
    host.keysToType = {one.left, one.right, one.faster, one.shield, two.left, '7'};
    guest.keysToType = {one.left, one.right, two.slower, two.right, 'x'};
    host.typeChance = guest.typeChance = 0.4;
    // The gauge marks carried over from the host's race before.
    NetStart hostStart{};
    hostStart.begins.settings = gameSettings;
    hostStart.begins.builtinFont = true;  // both sides draw with the built-in font (sessionSetup's)
    for (WormIndex i = 1; i <= wormCount; ++i) {
        worms[i].lastBoostMark = hostStart.begins.lastBoostMark[i] = uint8_t(20 + 5 * i);
        worms[i].lastBrakeMark = hostStart.begins.lastBrakeMark[i] = uint8_t(60 - 3 * i);
    }
    beginSideRace(host, 0x1234567890ull);
    runSides(40000, random);
    ASSERT_TRUE(host.race.ended && guest.race.ended);
    ASSERT_EQ(host.race.pass, sessionRacePasses + 1) << "the host's race was ended by the session";
    ASSERT_EQ(guest.race.pass, sessionRacePasses + 1);
    EXPECT_EQ(guest.race.seed, host.race.seed);
    EXPECT_EQ(host.race.queued, guest.race.queued);
    for (SessionSide* side : {&host, &guest}) {
        EXPECT_FALSE(reported(*side, NetEventKind::outOfStep));
        EXPECT_FALSE(reported(*side, NetEventKind::endsDiffer));
        EXPECT_FALSE(reported(*side, NetEventKind::endRace));
    }
    // The guest's keys are player 2's; the host's player 2 keys and the guest's other keys never reach the race.
    // Player 2's left comes only from the guest's player 1 left: the host's own is dropped.
    size_t hostKeys = 0, guestKeys = 0, mapped = 0;
    for (const auto& pass : host.race.queued)
        for (const KeyStroke& key : pass) {
            EXPECT_NE(key.code, uint8_t('x'));
            if (key.code == two.left) ++mapped;
            if (key.code == one.left || key.code == one.right || key.code == one.faster || key.code == one.shield) ++hostKeys;
            if (key.code == two.left || key.code == two.right || key.code == two.slower) ++guestKeys;
        }
    EXPECT_GT(hostKeys, 20u);
    EXPECT_GT(guestKeys, 20u);
    EXPECT_GT(mapped, 5u);

    const NetStart start = guest.session.start;
    EXPECT_EQ(start.begins.settings.baseSpeed, 40);
    EXPECT_EQ(start.wins[2], 2);
    EXPECT_EQ(start.firstTo, 3);
    hostStart.begins.seed = host.race.seed;
    const RealRace onHost = runRealRace(hostStart, host.race.queued);
    const RealRace onGuest = runRealRace(start, guest.race.queued);
    EXPECT_EQ(onHost.picture, onGuest.picture);
    EXPECT_EQ(onHost.replay, onGuest.replay);
    EXPECT_NE(onHost.replay.find("\n@"), std::string::npos) << "no key reached the race:\n" << onHost.replay;
}

INSTANTIATE_TEST_SUITE_P(Links, WholeRace,
                         testing::Values(RaceCase{"Near", {2, 0, 0, 0, 0, 3}},
                                         RaceCase{"FarAndJittery", {60, 20, 0, 0, 0, 4}},
                                         RaceCase{"Lossy", {25, 5, 8, 0, 0, 5}}),
                         [](const testing::TestParamInfo<RaceCase>& c) { return std::string(c.param.name); });

// A break of the wire, between races or during one, or the guest's address
// changed under its link: up to 30 s the session holds it on both sides and
// says how long it still waits (the guest knocks again by itself once its
// link is gone), and the race goes on where it stood with the same keys on
// both sides; a longer one ends it on both, and the guest may wait for the
// host again. Between races, the host starts its next race in the break.
struct Break {
    const char* name;
    double millis;    // how long nothing gets through (0: the guest's address changes instead)
    bool inRace;
    bool held;
    bool relinked;    // the guest's link was gone, and it knocked again
};

void PrintTo(const Break& b, std::ostream* os) { *os << b.name; }

class WireBreak : public Session, public testing::WithParamInterface<Break> {};

TEST_P(WireBreak, IsHeldOrEndsTheSessionOnBothSides) {
    const Break& b = GetParam();
    join(host.session.code);
    ASSERT_TRUE(netJoined(guest.session));
    for (SessionSide* side : {&host, &guest}) {
        side->typeChance = 0.3;
        side->keysToType = {'a', 'd', 'w', '4', '6'};
    }
    if (b.inRace) {
        beginSideRace(host, 99);
        runSides(11000, random);
        ASSERT_TRUE(guest.race.started);
        ASSERT_FALSE(host.race.ended);
    }
    const double from = memoryNetNow();
    if (b.millis > 0) {
        memoryNetBreak(from, from + b.millis);
        runSides(b.millis / 2, random);
        // Both sides wait, and say how long they still will.
        for (SessionSide* side : {&host, &guest}) {
            EXPECT_TRUE(netJoined(side->session));
            EXPECT_NEAR(netWaitLeftMillis(side->session), 30000 - b.millis / 2, 1000);
        }
        if (!b.inRace) beginSideRace(host, 77);
        runSides(b.millis / 2 + 3000, random);
    } else {
        memoryNetMoveEnd(1);
        runSides(3000, random);
    }
    EXPECT_EQ(reported(guest, NetEventKind::otherBack), b.relinked);
    EXPECT_EQ(reported(host, NetEventKind::otherBack), b.relinked);
    if (b.held) {
        EXPECT_TRUE(netJoined(host.session) && netJoined(guest.session));
        EXPECT_FALSE(reported(host, NetEventKind::otherLost));
        EXPECT_FALSE(reported(guest, NetEventKind::otherLost));
        EXPECT_EQ(host.session.guestAddress, memoryEndAddress(1));
        if (!b.inRace && b.millis == 0) beginSideRace(host, 77);
        runSides(15000, random);
        EXPECT_EQ(netWaitLeftMillis(host.session), -1);
        ASSERT_TRUE(host.race.ended && guest.race.ended);
        EXPECT_EQ(host.race.pass, sessionRacePasses + 1);
        EXPECT_EQ(guest.race.pass, sessionRacePasses + 1);
        EXPECT_EQ(host.race.queued, guest.race.queued);
        EXPECT_FALSE(reported(host, NetEventKind::endsDiffer));
        EXPECT_FALSE(reported(host, NetEventKind::endRace));
        // Run for real, each side's keys make the same replay.
        const NetStart start = guest.session.start;
        NetStart hostStart = start;
        hostStart.begins.settings = gameSettings;
        hostStart.begins.seed = host.race.seed;
        EXPECT_EQ(runRealRace(hostStart, host.race.queued).replay, runRealRace(start, guest.race.queued).replay);
        return;
    }
    // Each race holds the same keys as far as it went.
    const size_t common = std::min(host.race.queued.size(), guest.race.queued.size());
    for (size_t pass = 0; pass < common; ++pass) ASSERT_EQ(host.race.queued[pass], guest.race.queued[pass]) << pass;
    for (SessionSide* side : {&host, &guest}) {
        ASSERT_TRUE(reported(*side, NetEventKind::otherLost));
        EXPECT_FALSE(netJoined(side->session));
        EXPECT_FALSE(netInLockstep(side->session));
        EXPECT_TRUE(reported(*side, NetEventKind::endRace));
    }
    // The guest waits for the host again, and is let in as a new guest.
    netJoinAgain(guest.session);
    runSides(3000, random);
    EXPECT_TRUE(netJoined(guest.session));
    EXPECT_TRUE(netJoined(host.session));
    EXPECT_EQ(kinds(host).back(), NetEventKind::guestJoined);
}

INSTANTIATE_TEST_SUITE_P(Breaks, WireBreak,
                         testing::Values(Break{"FiveSecondsBetweenRaces", 5000, false, true, false},
                                         Break{"FiveSecondsInARace", 5000, true, true, false},
                                         Break{"TwentySecondsBetweenRaces", 20000, false, true, true},
                                         Break{"TwentySecondsInARace", 20000, true, true, true},
                                         Break{"FortySecondsBetweenRaces", 40000, false, false, false},
                                         Break{"FortySecondsInARace", 40000, true, false, false},
                                         Break{"ANewAddressBetweenRaces", 0, false, true, true},
                                         Break{"ANewAddressInARace", 0, true, true, true}),
                         [](const testing::TestParamInfo<Break>& c) { return std::string(c.param.name); });

}  // namespace
